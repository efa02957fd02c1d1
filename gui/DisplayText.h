#pragma once

#include <string>
#include <string_view>

// The texts the window hands to the toolkit, which takes UTF-8 only, made from catalogue
// values, which may hold any bytes. Nothing here needs the toolkit.

// The text with each byte that does not belong to a well-formed UTF-8 character (NUL
// included) replaced by U+FFFD, as the toolkit itself repairs a text.
std::string repairedText(std::string_view text);

// What a cell of the list draws of a text: the text repaired, or for a very long one its
// first drawnTextBytes bytes, cut between two characters and followed by an ellipsis.
std::string drawnText(std::string_view text);

constexpr std::size_t drawnTextBytes = 1000;
