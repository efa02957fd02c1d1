#include "gui/CommandLine.h"

#include <cstdio>
#include <memory>

#include <glib.h>
#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

namespace {

// What stopped the parse. It tells a wanted stop from a real error, as GLib reports both as a
// failed parse.
enum class Request { none, help, version };

// The parse stops at --help or --version: the toolkit is not started for them, and what
// follows them on the command line is not looked at.
gboolean stopFor(Request request, gpointer data, GError** error) {
    *static_cast<Request*>(data) = request;
    // This text is not printed: the constructor looks at the request before it looks at the failed
    // parse.
    g_set_error_literal(error, G_OPTION_ERROR, G_OPTION_ERROR_FAILED, "");
    return FALSE;
}

gboolean onHelp(const gchar*, const gchar*, gpointer data, GError** error) {
    return stopFor(Request::help, data, error);
}

gboolean onVersion(const gchar*, const gchar*, gpointer data, GError** error) {
    return stopFor(Request::version, data, error);
}

// N_ only marks the text for translation. The constant keeps the English, and GLib looks up the
// translation when it makes the help, where this stands above the options.
const char* const summary =
    N_("Keeps a catalogue of books (title, author, genre and a note) in one window: list it,\n"
       "add and delete books, search it with regular expressions.\n"
       "\n"
       "The catalogue is the file books.txt in the current folder. It is read at start,\n"
       "created empty when it is missing, and saved after every book added and at the end.");

struct ContextFree {
    void operator()(GOptionContext* context) const {
        g_option_context_free(context);
    }
};

// Lets a unique_ptr own the error. It does not call this for a null pointer, so a parse without an
// error is fine.
struct ErrorFree {
    void operator()(GError* error) const {
        g_error_free(error);
    }
};

} // namespace

CommandLine::CommandLine(int& argc, char**& argv) {
    Request request = Request::none;
    // GLib takes a callback as an untyped pointer.
    const GOptionEntry entries[] = {{"help", 'h', G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
                                     reinterpret_cast<gpointer>(&onHelp),
                                     N_("Show the options and what the program does"), nullptr},
                                    {"version", 0, G_OPTION_FLAG_NO_ARG, G_OPTION_ARG_CALLBACK,
                                     reinterpret_cast<gpointer>(&onVersion), N_("Show the version"),
                                     nullptr},
                                    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    std::unique_ptr<GOptionContext, ContextFree> context(g_option_context_new(nullptr));
    GOptionGroup* own = g_option_group_new("folianto", _("Folianto's options"),
                                           _("Folianto's options"), &request, nullptr);
    // GLib translates the options' descriptions and the summary through these domains.
    g_option_group_set_translation_domain(own, GETTEXT_PACKAGE);
    g_option_group_add_entries(own, entries);
    g_option_context_set_main_group(context.get(), own);
    g_option_context_add_group(context.get(), gtk_get_option_group(FALSE));
    // The help is this program's own, with every group in it.
    g_option_context_set_help_enabled(context.get(), FALSE);
    g_option_context_set_translation_domain(context.get(), GETTEXT_PACKAGE);
    g_option_context_set_summary(context.get(), summary);

    GError* failure = nullptr;
    const bool parsed = g_option_context_parse(context.get(), &argc, &argv, &failure);
    const std::unique_ptr<GError, ErrorFree> error(failure);
    if (request == Request::help) {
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
    // The initial -1 survives only if no branch of the constructor set a status. That includes a
    // valid --import or --export, so importFile and exportFile must be looked at before a window
    // is opened.
    return status < 0;
}

int CommandLine::exitStatus() const {
    // Meaningful only when proceeds() is false; until then it is -1.
    return status;
}
