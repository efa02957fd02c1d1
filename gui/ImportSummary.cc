#include "gui/ImportSummary.h"

#include <vector>

#include <glib/gi18n-lib.h>

#include "core/ImportedBooks.h"
#include "gui/MessageText.h"

namespace folianto {

namespace {

} // namespace

std::string importSummary(const ImportedBooks& file, const std::string& name, std::size_t added) {
    const unsigned long books = added;
    const unsigned long repeated = file.repeated();
    // The file's titles that the catalogue held already; a title twice in the file is told
    // apart.
    const unsigned long present = file.rows() - repeated - added;
    const unsigned long joined = file.joined();
    const unsigned long blank = file.blankRows();
    // The counts that are not zero, each in its words.
    std::vector<std::string> counts;
    if (present > 0)
        // TRANSLATORS: in the summary of an import, how many of the file's books the catalogue
        // held already.
        counts.push_back(messageText::printed(
            g_dngettext(GETTEXT_PACKAGE, "%lu already present", "%lu already present", present),
            present));
    if (joined > 0)
        // TRANSLATORS: in the summary of an import, how many values of the file held line
        // breaks, which the catalogue cannot keep.
        counts.push_back(
            messageText::printed(g_dngettext(GETTEXT_PACKAGE, "%lu value with line breaks joined into one line",
                                "%lu values with line breaks joined into one line", joined),
                    joined));
    if (repeated > 0)
        // TRANSLATORS: in the summary of an import: how many rows repeated the title of an
        // earlier row of the file, of which the first row's book was taken.
        counts.push_back(messageText::printed(g_dngettext(GETTEXT_PACKAGE, "%lu title repeated in the file",
                                             "%lu titles repeated in the file", repeated),
                                 repeated));
    if (blank > 0)
        // TRANSLATORS: in the summary of an import: how many rows held only empty values
        // (";;;"), which make no book.
        counts.push_back(messageText::printed(
            g_dngettext(GETTEXT_PACKAGE, "%lu blank row skipped", "%lu blank rows skipped", blank),
            blank));
    const char* const layout = _(file.layout());
    if (counts.empty())
        // TRANSLATORS: the summary of an import with nothing more to say: how many books went
        // in, the file's name and the layout its header row gave (such as "Goodreads export").
        return messageText::printed(g_dngettext(GETTEXT_PACKAGE, "Imported %lu book from %s (%s).",
                                   "Imported %lu books from %s (%s).", books),
                       books, name.c_str(), layout);
    if (counts.size() == 1)
        // TRANSLATORS: the summary of an import: how many books went in, the file's name, the
        // layout its header row gave (such as "Goodreads export"), then one count, such as "2
        // already present" or "1 value with line breaks joined into one line". Write %1$lu,
        // %2$s... to put them in another order.
        return messageText::printed(g_dngettext(GETTEXT_PACKAGE, "Imported %lu book from %s (%s): %s.",
                                   "Imported %lu books from %s (%s): %s.", books),
                       books, name.c_str(), layout, counts[0].c_str());
    // The counts after the first, in the order above.
    std::string rest = counts[1];
    for (std::size_t count = 2; count < counts.size(); ++count)
        rest += ", " + counts[count];
    // TRANSLATORS: the summary of an import: how many books went in, the file's name, the
    // layout its header row gave (such as "Goodreads export"), then one count ("2 already
    // present") and, after it, the others, joined by ", " ("1 value with line breaks joined
    // into one line, 1 title repeated in the file"). Write %1$lu, %2$s... to put them in
    // another order.
    return messageText::printed(g_dngettext(GETTEXT_PACKAGE, "Imported %lu book from %s (%s): %s, %s.",
                               "Imported %lu books from %s (%s): %s, %s.", books),
                   books, name.c_str(), layout, counts[0].c_str(), rest.c_str());
}

}  // namespace folianto
