#pragma once

#include <exception>
#include <string>

#include <glib.h>

namespace folianto {

class CatalogueFailure;
class SearchFailure;
class TransferFailure;

// The program's failures and English texts in the user's language (the text domain
// "folianto"), each worded by its kind. Under the C locale, in English or in a language
// without a translation, each comes back as the program writes it in English (its what()),
// byte for byte.
namespace messageText {

// A translated format filled in, as printf fills it in (GLib's g_strdup_printf), checked
// against its values where the format is a literal.
std::string printed(const char* format, ...) G_GNUC_PRINTF(1, 2);

// A message id as it stands, such as a text of core/Messages.h that the controller shows;
// a text already in the user's language must not come here.
std::string translated(const std::string& text);

// Why a search gave no books. An invalid pattern whose field is known gets a sentence that
// names the field and says what is wrong, then on a line of its own Boost.Regex's own detail:
// its description of the error code and the place in the pattern its message points at.
std::string ofSearchFailure(const SearchFailure& failure);

// Why the catalogue could not be read or saved, or a book not taken: a planted link as
// ofTransferFailure words it, naming the link; any other kind its sentence.
std::string ofCatalogueFailure(const CatalogueFailure& failure);

// The text of a failure that reaches the user, in the user's language: a search's failure as
// ofSearchFailure words it, the catalogue's as ofCatalogueFailure does; for memory run out
// (std::bad_alloc, whose message is the C++ library's) the sentence that says so; any other,
// of no kind known here, its own message as it stands.
std::string ofFailure(const std::exception& error);

// A failure's message box in two parts: the headline, and the detail below it, in normal
// weight. An invalid pattern whose field is known has the sentence that names the field as its
// headline and Boost.Regex's own detail (ofSearchFailure's second line) as its detail; any
// other failure has its whole text (ofFailure) as its headline and no detail.
std::string headlineOf(const std::exception& error);
std::string detailOf(const std::exception& error);

// Why a file cannot be imported or exported, after its name and line: "NAME:LINE: reason".
std::string ofTransferFailure(const TransferFailure& failure);

} // namespace messageText

}  // namespace folianto
