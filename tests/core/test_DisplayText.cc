// The texts handed to the toolkit: valid UTF-8 whatever bytes a catalogue value holds.
#include <gtest/gtest.h>

#include <glib.h>

#include <random>
#include <string>

#include "core/DisplayText.h"
#include "tests/support/CaseName.h"

namespace folianto {

namespace {

const std::string fffd = "\xEF\xBF\xBD";

// The toolkit's own repair, which the window's must equal: a text drawn, measured or read by
// assistive technology is the same text.
std::string toolkitRepair(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

// A catalogue value's bytes and the text that the window shows of them.
struct Bytes {
    const char* name;
    std::string text, repaired;
};

class BytesTest : public ::testing::TestWithParam<Bytes> {};

TEST_P(BytesTest, EachByteOutsideAWholeCharacterBecomesOneReplacementCharacter) {
    const Bytes& c = GetParam();
    EXPECT_EQ(repairedText(c.text), c.repaired) << c.name;
    EXPECT_EQ(repairedText(c.text), toolkitRepair(c.text)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BytesTest,
    ::testing::Values(
        Bytes{"ASCII", "Dune", "Dune"},
        Bytes{"empty", "", ""},
        Bytes{"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x9A",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\x9A"},
        Bytes{"a lone continuation byte",
         "a\x80"
         "b",
         "a" + fffd + "b"},
        Bytes{"a cut-off character at the end", "ab\xC3", "ab" + fffd},
        Bytes{"a cut-off three-byte character", "\xE2\x82x", fffd + fffd + "x"},
        Bytes{"an overlong slash", "\xC0\xAF", fffd + fffd},
        Bytes{"an overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd},
        Bytes{"a surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        Bytes{"past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        Bytes{"bytes that never occur", "\xFF\xFE", fffd + fffd},
        Bytes{"NUL", std::string("a\0b", 3), "a" + fffd + "b"},
        Bytes{"the highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}),
    CaseName());

TEST(DisplayTextTest, RepairsAsTheToolkitDoesAnyBytes) {
    // Bytes drawn mostly from the ones that start, continue or break characters.
    std::mt19937 random(20261222);
    const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                         0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 12, '\0');
        for (auto& byte : text)
            byte = static_cast<char>(random() % 4 ? interesting[random() % sizeof interesting]
                                                  : random() % 256);
        ASSERT_EQ(repairedText(text), toolkitRepair(text)) << testing::PrintToString(text);
    }
}

TEST(DisplayTextTest, AVeryLongTextIsDrawnFromItsStartCutBetweenCharacters) {
    const std::string ellipsis = "\u2026";
    EXPECT_EQ(drawnText(std::string(drawnTextBytes, 'x')), std::string(drawnTextBytes, 'x'));
    EXPECT_EQ(drawnText(std::string(drawnTextBytes + 1, 'x')),
              std::string(drawnTextBytes, 'x') + ellipsis);
    // A two-byte character across the cut is left out whole.
    const std::string across = std::string(drawnTextBytes - 1, 'x') + "\xC3\xA9" + "tail";
    EXPECT_EQ(drawnText(across), std::string(drawnTextBytes - 1, 'x') + ellipsis);
    // Bytes that are not UTF-8 are repaired in the part drawn.
    EXPECT_EQ(drawnText("\xFF" + std::string(drawnTextBytes, 'x')),
              fffd + std::string(drawnTextBytes - 1, 'x') + ellipsis);
    EXPECT_EQ(drawnText("ab\xC3"), "ab" + fffd);
}

// A cell draws one line: what would end a line in a text layout is a space there, whereas a
// field shows the value as it is.
TEST(DisplayTextTest, ACellDrawsItsTextOnOneLine) {
    const std::string value = "a\rb\r\nc\vd\fe\u0085f\u2028g\u2029h\tend\r";
    EXPECT_EQ(drawnText(value), "a b  c d e f g h\tend ");
    EXPECT_EQ(shownText(value), value);
    // A break cut off by the drawn length, or broken into bytes that are no UTF-8, ends none.
    EXPECT_EQ(drawnText(std::string(drawnTextBytes - 1, 'x') + "\u2028"),
              std::string(drawnTextBytes - 1, 'x') + "\u2026");
    EXPECT_EQ(drawnText("\xE2\x80"), fffd + fffd);
}

} // namespace

}  // namespace folianto
