#pragma once

#include <string>
#include <string_view>

namespace folianto {

// The texts the window hands to GTK, made from catalogue values. GTK takes UTF-8 only, and a
// value may hold any bytes. Nothing here needs GTK.

// The text with each byte that does not belong to a well-formed UTF-8 character (NUL
// included) replaced by U+FFFD, as GLib's g_utf8_make_valid repairs a text.
std::string repairedText(std::string_view text);

// What a cell of the list draws of a text: the text repaired, or for a very long one its
// first drawnTextBytes bytes, cut between two characters and followed by an ellipsis; on one
// line, each character that would end a line (a carriage return, a line or paragraph
// separator) a space, as every row of the list has one height.
std::string drawnText(std::string_view text);

// What a field shows of a text: the text repaired, or for a longer one than shownTextBytes
// its first shownTextBytes bytes, cut in the same way. The toolkit lays out all of a field's
// text whenever it is set, at about a quarter of a microsecond and ninety bytes of memory for
// each byte, so that a field set to a value of ten megabytes kept the window from answering
// for seconds.
std::string shownText(std::string_view text);

constexpr std::size_t drawnTextBytes = 1000;
constexpr std::size_t shownTextBytes = 65536;

}  // namespace folianto
