#pragma once

#include <gtest/gtest.h>

#include "tests/support/CatalogueFile.h"

namespace folianto {

// A test over one catalogue file, books.txt, in a fresh directory of its own.
class CatalogueFileTest : public ::testing::Test, protected CatalogueFile {};

}  // namespace folianto
