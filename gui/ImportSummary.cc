#include "gui/ImportSummary.h"

#include <vector>

#include <glib/gi18n-lib.h>

#include "core/BookSet.h"
#include "core/ImportedBooks.h"
#include "gui/MessageText.h"

namespace folianto {

namespace {

// How many titles a summary names after a count.
constexpr std::size_t namedTitles = 3;

// The first few of titles, without one named twice, in quotes and joined as a list
// ("“Dune”, “Emma” and “Zazie”"); complete tells whether it holds all of them.
std::string someOf(const std::vector<std::string>& titles, bool& complete) {
    std::vector<std::string> quoted;
    std::vector<const std::string*> seen;
    complete = true;
    for (const std::string& title : titles) {
        bool again = false;
        for (const std::string* earlier : seen)
            again = again || *earlier == title;
        if (again)
            continue;
        if (quoted.size() == namedTitles) {
            complete = false;
            break;
        }
        seen.push_back(&title);
        quoted.push_back(quotedTitle(title));
    }
    if (quoted.empty())
        return "";
    std::string list = quoted[0];
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i)
        // TRANSLATORS: two titles of a list of titles, not its last two ("“Dune”, “Emma”").
        list = messageText::printed(_("%s, %s"), list.c_str(), quoted[i].c_str());
    if (quoted.size() > 1)
        // TRANSLATORS: the last two titles of a list of titles ("“Dune” and “Emma”").
        list = messageText::printed(_("%s and %s"), list.c_str(), quoted.back().c_str());
    return list;
}

// The first few titles of books, in title order.
std::vector<std::string> firstTitles(const BookSet& books) {
    std::vector<std::string> titles;
    for (const Book& book : books) {
        if (titles.size() == namedTitles)
            break;
        titles.push_back(book.at(Book::keys()[Book::title]));
    }
    return titles;
}

// A count of titles left out, followed by the first few of them; more holds whether titles
// holds only the first few.
std::string withTitles(const std::string& count, const std::vector<std::string>& titles,
                       bool more) {
    bool complete = true;
    const std::string list = someOf(titles, complete);
    if (list.empty())
        return count;
    if (more || !complete)
        // TRANSLATORS: in the summary of an import, a count of titles left out and the first
        // few of them: "46 titles repeated in the file, among them “Dune” and “Emma”".
        return messageText::printed(_("%s, among them %s"), count.c_str(), list.c_str());
    // TRANSLATORS: in the summary of an import, a count of titles left out and all of them:
    // "2 already present (“Dune” and “Emma”)".
    return messageText::printed(_("%s (%s)"), count.c_str(), list.c_str());
}

} // namespace

std::string quotedTitle(const std::string& title) {
    // TRANSLATORS: a book's title in quotes, in the summary of an import and in the lines that
    // name the titles it left out.
    return messageText::printed(_("“%s”"), title.c_str());
}

std::string importSummary(const ImportedBooks& file, const std::string& name, std::size_t added) {
    const unsigned long books = added;
    const unsigned long repeated = file.repeated;
    // The file's titles that the catalogue held already; a title twice in the file is told
    // apart.
    const unsigned long present = file.rows - repeated - added;
    const unsigned long joined = file.joined;
    const unsigned long blank = file.blankRows;
    // The counts that are not zero, each in its words.
    std::vector<std::string> counts;
    if (present > 0) {
        const char* format =
            // TRANSLATORS: in the summary of an import, how many of the file's books the catalogue
            // held already.
            g_dngettext(GETTEXT_PACKAGE, "%lu already present", "%lu already present", present);
        counts.push_back(withTitles(messageText::printed(format, present), firstTitles(file.books),
                                    file.books.size() > namedTitles));
    }
    if (joined > 0) {
        const char* format =
            // TRANSLATORS: in the summary of an import, how many values of the file held line
            // breaks, which the catalogue cannot keep.
            g_dngettext(GETTEXT_PACKAGE, "%lu value with line breaks joined into one line",
                        "%lu values with line breaks joined into one line", joined);
        counts.push_back(messageText::printed(format, joined));
    }
    if (repeated > 0) {
        // TRANSLATORS: in the summary of an import: how many rows repeated the title of an
        // earlier row of the file, of which the first row's book was taken.
        const char* format = g_dngettext(GETTEXT_PACKAGE, "%lu title repeated in the file",
                                         "%lu titles repeated in the file", repeated);
        counts.push_back(
            withTitles(messageText::printed(format, repeated), file.repeatedTitles, false));
    }
    if (blank > 0) {
        const char* format =
            // TRANSLATORS: in the summary of an import: how many rows held only empty values
            // (";;;"), which make no book.
            g_dngettext(GETTEXT_PACKAGE, "%lu blank row skipped", "%lu blank rows skipped", blank);
        counts.push_back(messageText::printed(format, blank));
    }
    const char* const layout = _(file.layout);
    if (counts.empty()) {
        // TRANSLATORS: the summary of an import with nothing more to say: how many books went
        // in, the file's name and the layout its header row gave (such as "Goodreads export").
        const char* format = g_dngettext(GETTEXT_PACKAGE, "Imported %lu book from %s (%s).",
                                         "Imported %lu books from %s (%s).", books);
        return messageText::printed(format, books, name.c_str(), layout);
    }
    if (counts.size() == 1) {
        // TRANSLATORS: the summary of an import: how many books went in, the file's name, the
        // layout its header row gave (such as "Goodreads export"), then one count, such as "2
        // already present" or "1 value with line breaks joined into one line". Write %1$lu,
        // %2$s... to put them in another order.
        const char* format = g_dngettext(GETTEXT_PACKAGE, "Imported %lu book from %s (%s): %s.",
                                         "Imported %lu books from %s (%s): %s.", books);
        return messageText::printed(format, books, name.c_str(), layout, counts[0].c_str());
    }
    // The counts after the first, in the order above.
    std::string rest = counts[1];
    for (std::size_t count = 2; count < counts.size(); ++count)
        rest += ", " + counts[count];
    // TRANSLATORS: the summary of an import: how many books went in, the file's name, the
    // layout its header row gave (such as "Goodreads export"), then one count ("2 already
    // present") and, after it, the others, joined by ", " ("1 value with line breaks joined
    // into one line, 1 title repeated in the file"). Write %1$lu, %2$s... to put them in
    // another order.
    const char* format = g_dngettext(GETTEXT_PACKAGE, "Imported %lu book from %s (%s): %s, %s.",
                                     "Imported %lu books from %s (%s): %s, %s.", books);
    return messageText::printed(format, books, name.c_str(), layout, counts[0].c_str(),
                                rest.c_str());
}

}  // namespace folianto
