#pragma once

#include <string>

#include "core/ImportReader.h"

namespace folianto {

// The import's reader of CSV and TSV files: each file read whole by CsvImport, which tells
// its layout from its header row.
class CsvImportReader : public ImportReader {
public:
    ImportedBooks read(const std::string& path, ReadProgress* progress) const override;
};

} // namespace folianto
