#pragma once

#include <cstddef>
#include <string>

#include "core/BookSet.h"

// The books of a CSV or TSV file to import, read whole before anything is changed. The layout
// comes from the header row (CsvLayout); the rows are read by CsvReader.
class CsvImport {
public:
    // Reads the file at path. Throws TransferFailure ("PATH:LINE: reason") when it cannot be
    // read, is not text, holds a quoted value that never closes, has no header row naming a
    // title column, or is a site's export with a row of more or fewer values than its header
    // names; std::bad_alloc when memory runs out.
    explicit CsvImport(const std::string& path);
    // The same over bytes already read; name is what the messages call them.
    CsvImport(const std::string& name, const std::string& content);

    // The file's books in title order; of two rows with one title the first.
    BookSet& books();
    // How many rows of books the file holds (the header and blank rows left out).
    std::size_t rows() const;
    // How many rows repeated a title of an earlier row.
    std::size_t repeated() const;
    // How many rows held no value but empty ones (a spreadsheet's ";;;"), which make no book.
    std::size_t blankRows() const;
    // How many values held line breaks, each of which became a blank.
    std::size_t joined() const;
    const char* layout() const;

private:
    void read(const std::string& name, const std::string& content);

    BookSet found;
    std::size_t rowCount = 0;
    std::size_t repeats = 0;
    std::size_t blanks = 0;
    std::size_t joins = 0;
    const char* layoutName = "";
};
