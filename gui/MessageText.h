#pragma once

#include <exception>
#include <string>

#include <boost/regex/pattern_except.hpp>

#include "database/CsvReader.h"

// The texts that the catalogue, Boost.Regex and the import and export write in
// English, in the user's language (the text domain "folianto"). Under the C locale, in English or
// in a language without a translation, each comes back as it was, byte for byte.
namespace messageText {

// A message id as it stands (the texts of core/Messages.h, Boost.Regex's limits on a match),
// or a sentence of the search's around a part of its own: the construct a refusal names,
// the number of a time limit.
std::string translated(const std::string& text);

// Boost.Regex's refusal of an invalid pattern (boost::regex_error): the kind of error its code
// gives, and the place in the pattern that its message points at.
std::string ofPatternError(const boost::regex_error& error);

// The English text of a failure that reaches the user: its message, or for memory run out
// (std::bad_alloc, whose message is the C++ library's) the sentence that says so.
std::string ofFailure(const std::exception& error);

// A pattern that Boost.Regex cannot build, in the field at that place in book order: a
// sentence that names the field and says what is wrong, then on a line of its own Boost.Regex's
// own detail (ofPatternError).
std::string ofInvalidPattern(const boost::regex_error& error, std::size_t field);

// Why a file cannot be imported or exported, after its name and line: "NAME:LINE: reason".
std::string ofTransferError(const CsvReader::Error& error);

} // namespace messageText
