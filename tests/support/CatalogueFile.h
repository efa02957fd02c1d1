#pragma once

#include <memory>
#include <string>

#include "database/file/SystemCalls.h"
#include "database/TextDatabase.h"
#include "tests/support/TempDir.h"

namespace folianto {

// One catalogue file, books.txt, in a fresh directory of its own. A fixture takes it in as a
// base: CatalogueFileTest for plain tests, a table's fixture beside ::testing::TestWithParam,
// and ProgramTest, whose program runs in that directory.
class CatalogueFile {
protected:
    TempDir dir;
    const std::string path = dir.file("books.txt");

    // books.txt written with the given content, and a database opened on it over the given
    // system calls.
    std::unique_ptr<TextDatabase> open(const std::string& content,
                                       SystemCalls& calls = SystemCalls::real());

    // What books.txt holds now.
    std::string file() const;
};

}  // namespace folianto
