#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "database/SystemCalls.h"
#include "database/TextDatabase.h"
#include "tests/support/TempDir.h"

// A test over one catalogue file, books.txt, in a fresh directory of its own.
class CatalogueFileTest : public ::testing::Test {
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
