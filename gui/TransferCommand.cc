/*
 * Carries out an import or an export named on the command line against books.txt in the current
 * directory, and turns the outcome into an exit status. Both paths start in run, whose handlers
 * turn an exception into one line on standard error and status 1. An import reads its file, then
 * opens the catalogue and adds the books; an export reads the catalogue into a set and writes that
 * to a file or to standard output.
 */
#include "gui/TransferCommand.h"

#include <iostream>
#include <exception>
#include <new>

#include "core/Database.h"
#include "core/TransferMessages.h"
#include "database/CsvExport.h"
#include "database/CsvImport.h"
#include "database/CsvReader.h"
#include "database/SystemCalls.h"
#include "database/TextDatabase.h"
#include "gui/CommandLine.h"

namespace {

const std::string catalogueFile = "books.txt";

int failure(const std::string& text) {
    std::cerr << "folianto: " << text << std::endl;
    return 1;
}

} // namespace

int TransferCommand::run(const CommandLine& commandLine) {
    try {
        // An export is assumed when no import file is named, so one of the two has to be asked for
        // before this is called.
        if (!commandLine.importFile().empty())
            return importBooks(commandLine.importFile());
        return exportBooks(commandLine.exportFile(), commandLine.exportFormat());
    } catch (const CsvReader::Error& error) {
        return failure(error.what());
    } catch (const Database::Error& error) {
        return failure(catalogueFile + ": " + error.what());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception, so this handler has to stand before the general one,
        // which would take it otherwise.
        return failure(catalogueFile + ": out of memory; nothing was changed");
    } catch (const std::exception& error) {
        return failure(catalogueFile + ": " + error.what() + "; nothing was changed");
    }
}

std::string TransferCommand::importSummary(const CsvImport& file, const std::string& name,
                                           std::size_t added) {
    // What was read but not added counts as already present: 10 rows with 7 added give 3.
    return transferMessages::importedStart + std::to_string(added) +
           transferMessages::importedBooksFrom + name + " (" + file.layout() +
           "): " + std::to_string(file.rows() - added) + transferMessages::alreadyPresent +
           std::to_string(file.joined()) + transferMessages::joinedValues;
}

int TransferCommand::importBooks(const std::string& path) {
    // The whole file is read before the catalogue is opened: a file refused changes nothing.
    CsvImport file(path);
    TextDatabase database(catalogueFile);
    // The import's save is the one save of this run.
    database.leaveFileAtEnd();
    std::size_t added = database.addAll(file.books());
    std::cout << importSummary(file, path, added) << std::endl;
    // std::endl has flushed by now, so a failed write shows in the stream. The books have been
    // added by then: status 1 here concerns the summary alone.
    return std::cout ? 0 : failure(transferMessages::cannotWrite);
}

int TransferCommand::exportBooks(const std::string& path, const std::string& formatName) {
    CsvExport::Format format = CsvExport::Format::folianto;
    CsvExport::formatNamed(formatName, format);
    const BookSet books = TextDatabase::readCatalogue(catalogueFile);
    // With "-" the CSV itself goes to standard output, so no summary is printed there: it would
    // end up among the rows.
    if (path == "-") {
        CsvExport::write(books, format, std::cout);
        // Flushed before the test, since buffered text could otherwise fail to be written after
        // status 0 was chosen.
        std::cout.flush();
        if (!std::cout)
            return failure(std::string("standard output: ") + transferMessages::cannotWrite);
        return 0;
    }
    CsvExport::writeFile(books, format, path, catalogueFile, SystemCalls::real());
    std::cout << transferMessages::exportedStart << books.size()
              << transferMessages::exportedBooksTo << path << "." << std::endl;
    return 0;
}
