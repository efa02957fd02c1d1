#pragma once

#include <cstddef>
#include <string>

#include "database/CatalogueReader.h"

class CommandLine;
class ImportedBooks;

// `folianto --import FILE` and `folianto --export FILE [--format goodreads]`: books moved into
// or out of "books.txt" in the current folder, with no window and no display. An import is one
// save of the catalogue, merged with what another program saved, all or nothing.
class TransferCommand {
public:
    // Runs what the command line asks for and returns the exit status: 0 with the summary on
    // standard output, 1 with "folianto: FILE:LINE: reason" on standard error, both in the
    // user's language.
    static int run(const CommandLine& commandLine);

    // "Imported N books from NAME (LAYOUT): N already present, N values with line breaks
    // joined into one line.", for an import of which added books went in, in the user's
    // language; a count of zero is left out, and with both "Imported N books from NAME
    // (LAYOUT).".
    static std::string importSummary(const ImportedBooks& file, const std::string& name,
                                     std::size_t added);

private:
    static int importBooks(const std::string& path);
    static int exportBooks(const std::string& path, const std::string& format);
    // Names on standard error what of books.txt the export left out.
    static void tellLeftOut(const CatalogueReader::Untaken& untaken);
};
