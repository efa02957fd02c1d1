/*
 * Passes the path and progress straight to csvImport::readFile, whose exceptions reach the caller
 * unchanged.
 */
#include "database/exchange/CsvImportReader.h"

#include "database/exchange/CsvImport.h"

namespace folianto {

ImportedBooks CsvImportReader::read(const std::string& path, ReadProgress* progress) const {
    return csvImport::readFile(path, progress);
}

} // namespace folianto
