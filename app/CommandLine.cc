/*
 * Parses the command line once, in the constructor, and keeps the outcome for the accessors.
 * GLib's parser fills local variables through option entries and callbacks. The constructor then
 * copies the values into the members and runs a chain of checks whose first match decides the exit
 * status. A status still at -1 after the chain means that the program goes on, either to its
 * window or to an import or export. Any other value means that the run ends, with its output
 * already printed.
 */
#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

#include "core/TransferMessages.h"
#include "database/exchange/CsvExport.h"

namespace folianto {

namespace {

// Written by the callbacks through the option group's user data and read after the parse. It tells
// a parse stopped on purpose from one that failed.
enum class Request { none, help, version };

// The parse stops at --help or --version. GTK is not started for them, and what follows
// them on the command line is not looked at.
gboolean stopFor(Request request, gpointer data, GError** error) {
    *static_cast<Request*>(data) = request;
    // A callback that returns FALSE ends GLib's parse as an error, so one is set. Its empty text
    // is not printed, because the constructor looks at the request before it looks at parse
    // failures.
    g_set_error_literal(error, G_OPTION_ERROR, G_OPTION_ERROR_FAILED, "");
    return FALSE;
}

gboolean onHelp(const gchar*, const gchar*, gpointer data, GError** error) {
    return stopFor(Request::help, data, error);
}

gboolean onVersion(const gchar*, const gchar*, gpointer data, GError** error) {
    return stopFor(Request::version, data, error);
}

// N_ only marks the text for the translators. GLib translates it when the help is built; a call to
// _() here would run before main has set the locale.
const char* const summary =
    N_("Keeps a catalogue of books (title, author, genre and a note) in one window: list it,\n"
       "add and delete books, search it with regular expressions.\n"
       "\n"
       "The catalogue is the file books.txt in the current folder. It is read at start,\n"
       "created empty when it is missing, and saved after every book added and at the end.");

const char* const transferDescription =
    // TRANSLATORS: the help's end. FILE and NAME are the words that the options' lines use
    // for their values; keep the lines about as long as the English ones, and the commands,
    // the column names and the file names as they are.
    N_("Moving books in and out:\n"
       "  folianto --import FILE    merges the books of a CSV or TSV file into books.txt\n"
       "  folianto --export FILE    writes the catalogue as CSV (- for standard output)\n"
       "  folianto --export FILE --format goodreads   in the Goodreads export's layout\n"
       "\n"
       "An import recognises the layout from the header row. Which column goes where\n"
       "(title; author; genre; note):\n"
       "  Goodreads export: Title; Author; the first of Bookshelves other than read,\n"
       "    to-read, currently-reading and the Exclusive Shelf; \"ISBN <ISBN13>, <year>,\n"
       "    <Exclusive Shelf>, read <Date Read>, <My Rating> stars, <My Review>,\n"
       "    private notes: <Private Notes>\" (left out: the shelf read, the rating 0)\n"
       "  StoryGraph export: Title; Authors; the first of Tags, else of Moods;\n"
       "    \"ISBN <ISBN/UID>, <Read Status>, read <Last Date Read>, <Star Rating> stars,\n"
       "    <Review>\"\n"
       "  Hardcover export: Title; Author; the first of Genres, else of Tags;\n"
       "    \"ISBN <ISBN 13>, <Status>, read <Date Finished>, <Rating> stars, <Review>\"\n"
       "  BookWyrm export: title; author_text; a shelf of the reader's own;\n"
       "    \"ISBN <isbn_13>, <shelf_name>, read <finish_date>, <rating> stars,\n"
       "    <review_name>, <review_content>\"\n"
       "  Calibre CSV catalogue: title; authors; the first of tags;\n"
       "    \"ISBN <isbn>, <publisher>, <pubdate>, series <series> <series_index>,\n"
       "    <comments>\"\n"
       "  LibraryThing export (tab-separated): Title; Primary Author; the first of Tags;\n"
       "    \"ISBN <ISBN>, <Date>, <Review>, <Comment>\"\n"
       "  any other header: title or book; author or authors; genre; misc or notes\n"
       "    (Folianto's own export: title,author,genre,misc)\n"
       "Reviews, comments and notes written in HTML arrive as plain text. A title\n"
       "already in the catalogue keeps its book. A file that cannot be read, or a\n"
       "site's export with a row of more or fewer values than its header names, is\n"
       "refused whole, with its line, and nothing changes.\n"
       "\n"
       "Examples, one per layout:\n"
       "  folianto --import goodreads_library_export.csv\n"
       "  folianto --import storygraph_export.csv\n"
       "  folianto --import hardcover_export.csv\n"
       "  folianto --import bookwyrm-export.csv\n"
       "  folianto --import calibre_catalog.csv\n"
       "  folianto --import LibraryThing_export.tsv\n"
       "  folianto --import spreadsheet.csv      (a header such as Title;Author;Genre;Notes)\n"
       "  folianto --import backup.csv           (an earlier folianto --export backup.csv)\n"
       "  folianto --export backup.csv\n"
       "  folianto --export - --format goodreads > for-another-site.csv");

// Whether the command line asks for an import or an export. GTK's options
// (gtk_get_option_group) are not read then, and GTK is not started.
bool transfers(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // After a bare "--" nothing is an option, so "folianto -- --import" is no transfer.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char* option : {"--import", "--export"}) {
            std::size_t size = std::strlen(option);
            // Accepts "--import" and "--import=a.csv" but not "--important": all three agree in
            // the first 8 characters, and the character at index 8 is the terminator, '=' or 'a'.
            // Reading that index stays inside the string, since the 8 characters before it have
            // matched.
            if (std::strncmp(argv[i], option, size) == 0 &&
                (argv[i][size] == '\0' || argv[i][size] == '='))
                return true;
        }
    }
    return false;
}

// Frees the context on every way out of the constructor, an exception included. The groups added
// to the context are freed with it.
struct ContextFree {
    void operator()(GOptionContext* context) const {
        g_option_context_free(context);
    }
};

// g_error_free does not take null. A unique_ptr skips its deleter when it holds null, so a parse
// without an error is fine.
struct ErrorFree {
    void operator()(GError* error) const {
        g_error_free(error);
    }
};

} // namespace

CommandLine::CommandLine(int& argc, char**& argv) {
    Request request = Request::none;
    // GLib stores newly allocated strings in these three. Null after the parse means that the
    // option was not given, which is different from an option given with an empty value.
    gchar* importArgument = nullptr;
    gchar* exportArgument = nullptr;
    gchar* formatArgument = nullptr;
    // GLib takes a callback as an untyped pointer.
    const GOptionEntry entries[] = {{"help", 'h', G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
                                     reinterpret_cast<gpointer>(&onHelp),
                                     N_("Show the options and what the program does"), nullptr},
                                    {"version", 0, G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
                                     reinterpret_cast<gpointer>(&onVersion), N_("Show the version"),
                                     nullptr},
                                    {"import", 0, 0, G_OPTION_ARG_FILENAME, &importArgument,
                                     N_("Merge the books of a CSV or TSV file into books.txt, "
                                        "with no window"),
                                     // TRANSLATORS: the value of --import and --export.
                                     N_("FILE")},
                                    {"export", 0, 0, G_OPTION_ARG_FILENAME, &exportArgument,
                                     N_("Write the catalogue as CSV to FILE (- for standard "
                                        "output), with no window"),
                                     N_("FILE")},
                                    {"format", 0, 0, G_OPTION_ARG_STRING, &formatArgument,
                                     N_("The layout of --export: folianto (the default) or "
                                        "goodreads"),
                                     // TRANSLATORS: the value of --format.
                                     N_("NAME")},
                                    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    // Worked out before the parse, which takes the options it recognises out of argv.
    const bool transferring = transfers(argc, argv);
    std::unique_ptr<GOptionContext, ContextFree> context(g_option_context_new(nullptr));
    // The address of request is the data pointer that GLib hands to onHelp and onVersion.
    GOptionGroup* own = g_option_group_new("folianto", _("Folianto's options"),
                                           _("Folianto's options"), &request, nullptr);
    // GLib translates the options' descriptions and the summary through these domains.
    g_option_group_set_translation_domain(own, GETTEXT_PACKAGE);
    g_option_group_add_entries(own, entries);
    // The context owns the group from here on, so nothing in this function frees it.
    g_option_context_set_main_group(context.get(), own);
    // FALSE keeps GTK from opening the display during the parse. In a transfer GTK's options are
    // unknown ones: "--import a.csv --display :1" is refused with status 2.
    if (!transferring)
        g_option_context_add_group(context.get(), gtk_get_option_group(FALSE));
    g_option_context_set_description(context.get(), transferDescription);
    // The help is this program's own, with every group in it.
    g_option_context_set_help_enabled(context.get(), FALSE);
    g_option_context_set_translation_domain(context.get(), GETTEXT_PACKAGE);
    g_option_context_set_summary(context.get(), summary);

    GError* failure = nullptr;
    const bool parsed = g_option_context_parse(context.get(), &argc, &argv, &failure);
    const std::unique_ptr<GError, ErrorFree> error(failure);
    // Remembered here because format has a default and cannot itself show whether the option was
    // given.
    const bool formatGiven = formatArgument != nullptr;
    // An empty value is a mistake (a variable left unset in a script), never "no file".
    const char* emptyOption = importArgument && !*importArgument   ? "--import"
                              : exportArgument && !*exportArgument ? "--export"
                                                                   : nullptr;
    // Copies each value into its member and frees GLib's string. An option not given leaves its
    // member alone, so format stays "folianto".
    for (auto [argument, value] : {std::pair{importArgument, &importing},
                                   std::pair{exportArgument, &exporting},
                                   std::pair{formatArgument, &format}})
        if (argument) {
            *value = argument;
            g_free(argument);
        }
    // Help and version come before the test of parsed, because their callbacks make the parse
    // fail. Tested later, --help would end as an error with status 2.
    if (request == Request::help) {
        // FALSE asks for the help of all groups, not of the main one alone.
        const std::unique_ptr<gchar, decltype(&g_free)> help(
            g_option_context_get_help(context.get(), FALSE, nullptr), &g_free);
        std::fputs(help.get(), stdout);
        status = 0;
    } else if (request == Request::version) {
        std::fputs("folianto " FOLIANTO_VERSION "\n", stdout);
        status = 0;
    } else if (!parsed) {
        std::fprintf(stderr, _("folianto: %s (folianto --help lists the options)\n"),
                     error ? error->message : _("the command line cannot be read"));
        // Status 2 marks a command line that is refused, here and in the branches below.
        status = 2;
    } else if (emptyOption) {
        // Must come before the checks on the members. "--import=" leaves importing empty, which
        // from here on would look like no import at all and let the window open.
        std::fputs("folianto: ", stderr);
        std::fprintf(stderr, _(transferMessages::emptyFileName), emptyOption);
        std::fputs("\n", stderr);
        status = 2;
    } else if (!importing.empty() && !exporting.empty()) {
        std::fprintf(stderr, "folianto: %s\n", _(transferMessages::importAndExport));
        status = 2;
    } else if (formatGiven && exporting.empty()) {
        // Also refuses --format together with --import, since exporting is empty then.
        std::fprintf(stderr, "folianto: %s\n", _(transferMessages::formatWithoutExport));
        status = 2;
    } else if (!csvExport::formatNamed(format)) {
        // The default name goes through this check too. When it passes, no branch has set status,
        // and it stays negative.
        std::fputs("folianto: ", stderr);
        std::fprintf(stderr, _(transferMessages::unknownFormat), format.c_str());
        std::fputs("\n", stderr);
        status = 2;
    }
    // The help or the version that could not be written (a full disk, a closed pipe) is a
    // failure, not a success.
    if (status == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fputs(_("folianto: cannot write to standard output\n"), stderr);
        status = 1;
    }
}

bool CommandLine::proceeds() const {
    // Also true for an import or an export, so the caller has to look at importFile() and
    // exportFile() before it opens a window.
    return status < 0;
}

int CommandLine::exitStatus() const {
    // Meaningful only when proceeds() is false; otherwise it is the initial -1, which is no exit
    // status.
    return status;
}

const std::string& CommandLine::importFile() const {
    // When proceeds() is true, at most one of this and exportFile() is non-empty, as the
    // constructor refuses the two together.
    return importing;
}

const std::string& CommandLine::exportFile() const {
    return exporting;
}

const std::string& CommandLine::exportFormat() const {
    // When proceeds() is true, csvExport::formatNamed has accepted this name.
    return format;
}

}  // namespace folianto
