/*
 * Compares two byte strings and, when they differ, builds a failure message from the same window
 * of offsets on both sides, so that the two excerpts line up. An ellipsis stands outside the
 * quotes where bytes were left out.
 */
#include "tests/support/SameBytes.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace folianto {

namespace {

// How many bytes are shown on each side of the first difference.
constexpr std::size_t around = 24;

// The bytes from start to end, printable ASCII as it is and the rest escaped, quoted.
std::string shown(std::string_view bytes, std::size_t start, std::size_t end) {
    std::string text = start > 0 ? "…\"" : "\"";
    for (std::size_t i = start; i < end && i < bytes.size(); ++i) {
        // Unsigned, so that a byte such as 0xc3 prints as two hex digits; a negative char would be
        // widened to ffffffc3.
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\n')
            text += "\\n";
        else if (byte == '\t')
            text += "\\t";
        else if (byte == '"' || byte == '\\')
            text += std::string("\\") + static_cast<char>(byte);
        else if (byte >= 0x20 && byte < 0x7f)
            text += static_cast<char>(byte);
        else {
            // Room for the backslash, the x, two digits and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    text += end < bytes.size() ? "\"…" : "\"";
    return text;
}

} // namespace

::testing::AssertionResult sameBytes(const char* actualExpression, const char* expectedExpression,
                                     std::string_view actual, std::string_view expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // With both ends given, the search stops where the shorter text ends: "Dune" against "Dune\n"
    // gives offset 4.
    const auto differing =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const std::size_t offset = static_cast<std::size_t>(differing.first - actual.begin());
    // The offset is unsigned, so 14 - 24 would wrap; the window then starts at 0. Offset 100 shows
    // bytes 76 to 123.
    const std::size_t start = offset > around ? offset - around : 0;
    const std::size_t end = offset + around;
    return ::testing::AssertionFailure()
           << actualExpression << " (" << actual.size() << " bytes) and " << expectedExpression
           << " (" << expected.size() << " bytes) differ first at offset " << offset << ":\n"
           << "  " << actualExpression << ": " << shown(actual, start, end) << "\n"
           << "  " << expectedExpression << ": " << shown(expected, start, end);
}

}  // namespace folianto
