#pragma once

#include <string_view>

#include <gtest/gtest.h>

namespace folianto {

// A GoogleTest predicate-formatter for byte-exact comparisons, such as a file's content
// against what it should hold:
//   EXPECT_PRED_FORMAT2(sameBytes, file(), "Emma\nJane Austen\nNovel\n1815\n");
// On failure it prints both sizes, the first offset at which they differ, and the bytes
// around that offset on each side, escaped (\n, \xNN), so that a long file's difference shows.
::testing::AssertionResult sameBytes(const char* actualExpression, const char* expectedExpression,
                                     std::string_view actual, std::string_view expected);

}  // namespace folianto
