#include <gtest/gtest.h>

#include <string>

#include "tests/support/SameBytes.h"

namespace folianto {

namespace {

struct Difference {
    std::string actual;
    std::string expected;
    // What the failure message must hold.
    std::string shown;
};

void PrintTo(const Difference& c, std::ostream* out) {
    *out << "the message holding " << ::testing::PrintToString(c.shown);
}

class SameBytesTest : public ::testing::TestWithParam<Difference> {};

TEST_P(SameBytesTest, FailureShowsTheFirstDifferingOffsetAndTheBytesAroundIt) {
    const auto& c = GetParam();
    const auto result = sameBytes("actual", "expected", c.actual, c.expected);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(c.shown), std::string::npos) << result.message();
}

const std::string longPrefix(100, 'a');

INSTANTIATE_TEST_SUITE_P(
    Differences, SameBytesTest,
    ::testing::Values(Difference{"Emma\nJane Austen\n", "Emma\nJane Austin\n",
                                 "(17 bytes) differ first at offset 14:\n"
                                 "  actual: \"Emma\\nJane Austen\\n\"\n"
                                 "  expected: \"Emma\\nJane Austin\\n\""},
                      // Only the bytes around the difference are shown, however long the texts.
                      Difference{longPrefix + "x" + longPrefix, longPrefix + "y" + longPrefix,
                                 "offset 100:\n  actual: …\"" + std::string(24, 'a') + "x" +
                                     std::string(23, 'a') + "\"…"},
                      // One text is the start of the other: they differ where the shorter ends.
                      Difference{"Dune\n", "Dune\nFrank Herbert\n",
                                 "(5 bytes) and expected (19 bytes) differ first at offset 5:\n"
                                 "  actual: \"Dune\\n\"\n"},
                      // Bytes that are not printable ASCII are escaped.
                      Difference{"caf\xc3\xa9\r\n", "caf\xc3\xa9\n", "\"caf\\xc3\\xa9\\x0d\\n\""}));

TEST(SameBytes, SameTextsPass) {
    EXPECT_TRUE(sameBytes("a", "b", std::string("x\0y", 3), std::string("x\0y", 3)));
    EXPECT_FALSE(sameBytes("a", "b", std::string("x\0y", 3), std::string("x\0z", 3)));
}

} // namespace

}  // namespace folianto
