/*
 * Writes a test's catalogue file, opens a database on it and reads the file back.
 */
#include "tests/support/CatalogueFile.h"

namespace folianto {

std::unique_ptr<TextDatabase> CatalogueFile::open(const std::string& content, SystemCalls& calls) {
    // Written first, so the database finds this content when it is constructed.
    writeFile(path, content);
    return std::make_unique<TextDatabase>(path, calls);
}

std::string CatalogueFile::file() const {
    return readFile(path);
}

}  // namespace folianto
