/*
 * Writes the given content to the catalogue file, opens a database on it and reads the file back
 * from disk.
 */
#include "tests/support/CatalogueFileTest.h"

std::unique_ptr<TextDatabase> CatalogueFileTest::open(const std::string& content,
                                                      SystemCalls& calls) {
    writeFile(path, content);
    return std::make_unique<TextDatabase>(path, calls);
}

std::string CatalogueFileTest::file() const {
    return readFile(path);
}
