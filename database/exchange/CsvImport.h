#pragma once

#include <string>

#include "core/ImportedBooks.h"

namespace folianto {

class ReadProgress;

// The books of a CSV or TSV file to import, read whole before anything is changed. The layout
// comes from the header row (CsvLayout); the rows are read by CsvReader.
namespace csvImport {

// Reads the file at path. Throws TransferFailure ("PATH:LINE: reason") when it cannot be
// read, is not text, holds a quoted value that never closes, has no header row naming a
// title column, or is a site's export with a row of more or fewer values than its header
// names; std::bad_alloc when memory runs out. When progress is given, the reading tells it
// how far it has come and stops with ReadProgress::Cancelled once it is cancelled.
ImportedBooks readFile(const std::string& path, ReadProgress* progress = nullptr);
// The same over bytes already read; name is what the messages call them.
ImportedBooks read(const std::string& name, const std::string& content,
                   ReadProgress* progress = nullptr);

} // namespace csvImport

}  // namespace folianto
