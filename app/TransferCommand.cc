#include "app/TransferCommand.h"

#include <exception>
#include <iostream>
#include <new>

#include <glib/gi18n-lib.h>

#include "app/CommandLine.h"
#include "core/CatalogueFailure.h"
#include "core/Controller.h"
#include "core/Database.h"
#include "core/TransferFailure.h"
#include "database/exchange/CsvExport.h"
#include "database/exchange/CsvImport.h"
#include "database/file/SystemCalls.h"
#include "database/TextDatabase.h"
#include "gui/ImportSummary.h"
#include "gui/MessageText.h"

namespace folianto {

namespace {

int failure(const std::string& text) {
    std::cerr << "folianto: " << text << std::endl;
    return 1;
}

// Where the summary or the export could not be written.
std::string standardOutputFailure() {
    return _("standard output: cannot be written");
}

// Names on standard error what of books.txt the export left out.
void tellLeftOut(const CatalogueReader::Untaken& untaken) {
    // The export holds the catalogue as the window would list it; what of the file that is
    // not, is said here.
    auto tell = [](const char* format, unsigned long count) {
        std::cerr << "folianto: " << Controller::catalogueFile() << ": "
                  << messageText::printed(format, count) << std::endl;
    };
    if (untaken.repeated > 0)
        // TRANSLATORS: after an export, on standard error: how many records of books.txt
        // were not exported because an earlier record has the same title (the first one was).
        tell(g_dngettext(GETTEXT_PACKAGE,
                         "%lu record left out: its title is an earlier record's, which was "
                         "exported",
                         "%lu records left out: their titles are earlier records', which were "
                         "exported",
                         untaken.repeated),
             untaken.repeated);
    if (untaken.cutOffLines > 0)
        // TRANSLATORS: after an export, on standard error: the lines at the end of books.txt
        // that make no whole book (four lines), which were not exported.
        tell(g_dngettext(GETTEXT_PACKAGE,
                         "the last %lu line left out: it is a record cut off at the end of the "
                         "file",
                         "the last %lu lines left out: they are a record cut off at the end of "
                         "the file",
                         untaken.cutOffLines),
             untaken.cutOffLines);
}

// Names on standard error every title that the import left out, as the summary names only
// the first few: those the catalogue held already (the books that stay in file.books),
// then the rows that repeated an earlier row's title.
void tellLeftOut(const ImportedBooks& file, const std::string& path) {
    // TRANSLATORS: after an import, on standard error, after "folianto: FILE: ": a title in
    // quotes that was not imported as the catalogue holds it already.
    const char* const held = _("%s left out: the catalogue holds this title already");
    // TRANSLATORS: after an import, on standard error, after "folianto: FILE: ": a title in
    // quotes whose row was not imported as an earlier row of the file has that title.
    const char* const repeated = _("%s left out: an earlier row of the file has this title");
    auto tell = [&path](const char* format, const std::string& title) {
        std::cerr << "folianto: " << path << ": "
                  << messageText::printed(format, quotedTitle(title).c_str()) << '\n';
    };
    for (const Book& book : file.books)
        tell(held, book.at(Book::keys()[Book::title]));
    for (const std::string& title : file.repeatedTitles)
        tell(repeated, title);
    std::cerr.flush();
}

int importBooks(const std::string& path) {
    // The whole file is read before the catalogue is opened: a file refused changes nothing.
    ImportedBooks file = csvImport::readFile(path);
    TextDatabase database(Controller::catalogueFile());
    // The import's save is the one save of this run.
    database.leaveFileAtEnd();
    std::size_t added = database.addAll(file.books);
    std::cout << importSummary(file, path, added) << std::endl;
    if (!std::cout)
        return failure(standardOutputFailure());
    tellLeftOut(file, path);
    return 0;
}

int exportBooks(const std::string& path, const std::string& format) {
    CatalogueReader::Untaken untaken;
    const BookSet books = TextDatabase::readCatalogue(Controller::catalogueFile(), &untaken);
    if (path == "-") {
        csvExport::write(books, format, std::cout);
        std::cout.flush();
        if (!std::cout)
            return failure(standardOutputFailure());
        tellLeftOut(untaken);
        return 0;
    }
    csvExport::writeFile(books, format, path, Controller::catalogueFile(), SystemCalls::real());
    const unsigned long count = books.size();
    // TRANSLATORS: the summary of an export to a file: how many books, the file's name.
    const char* const summaryFormat = g_dngettext(GETTEXT_PACKAGE, "Exported %lu book to %s.",
                                                  "Exported %lu books to %s.", count);
    std::cout << messageText::printed(summaryFormat, count, path.c_str()) << std::endl;
    tellLeftOut(untaken);
    return 0;
}

} // namespace

int transferCommand::run(const CommandLine& commandLine) {
    try {
        if (!commandLine.importFile().empty())
            return importBooks(commandLine.importFile());
        return exportBooks(commandLine.exportFile(), commandLine.exportFormat());
    } catch (const TransferFailure& error) {
        return failure(messageText::ofTransferFailure(error));
    } catch (const CatalogueFailure& error) {
        // A planted link names the link; any other failure is the catalogue file's.
        if (error.kind() == CatalogueFailure::Kind::plantedLink)
            return failure(messageText::ofCatalogueFailure(error));
        return failure(Controller::catalogueFile() + ": " + messageText::ofCatalogueFailure(error));
    } catch (const Database::Error& error) {
        // Of no kind known here: its own message, as it stands.
        return failure(Controller::catalogueFile() + ": " + error.what());
    } catch (const std::bad_alloc& error) {
        return failure(Controller::catalogueFile() + ": " + messageText::ofFailure(error));
    } catch (const std::exception& error) {
        // TRANSLATORS: the system's description of an error that ended an import or an export.
        return failure(Controller::catalogueFile() + ": " +
                       messageText::printed(_("%s; nothing was changed"), error.what()));
    }
}

}  // namespace folianto
