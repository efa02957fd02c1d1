#pragma once

#include <string>
#include <string_view>

namespace folianto {

// The plain text of a review or a comment that a book site or Calibre wrote in HTML, on one
// line: paragraphs, line breaks (<br>) and other blocks become ". " after a text that does not
// end a sentence and a blank after one that does; other tags go; the character references
// (&amp;, &#233;, &#xE9; and the common named ones) become their characters, &nbsp; a blank;
// runs of blanks and line breaks become one blank, none at either end. Text with no markup
// loses only those runs of blanks. One reading from start to end: a '<' that no '>' follows,
// or an '&' that no ';' closes within a reference's length, is text, found so without reading
// the rest of the text again.
namespace htmlText {

std::string plain(std::string_view html);

} // namespace htmlText

}  // namespace folianto
