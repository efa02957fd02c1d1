#pragma once

#include <string>

#include "core/ImportedBooks.h"

namespace folianto {

class ReadProgress;

// Reads the books of a file to import, as the controller sees it. The catalogue has no part
// in it: the import's books go in later, through Database::addAll.
class ImportReader {
public:
    ImportReader() = default;
    virtual ~ImportReader();
    ImportReader(const ImportReader&) = delete;
    ImportReader& operator=(const ImportReader&) = delete;

    // The books of a CSV or TSV file to import, read whole. Throws TransferFailure
    // ("PATH:LINE: reason") when the file cannot be imported, and ReadProgress::Cancelled once
    // progress, when given, is cancelled. Holds nothing between calls, so that it may run in
    // a thread of its own beside the catalogue's calls.
    virtual ImportedBooks read(const std::string& path, ReadProgress* progress) const = 0;
};

} // namespace folianto
