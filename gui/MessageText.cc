#include "gui/MessageText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include <glib/gi18n-lib.h>

#include "core/Messages.h"
#include "core/TransferMessages.h"

namespace {

// A translated format filled in, as printf fills it in.
template <typename... Values> std::string printed(const char* format, Values... values) {
    const std::unique_ptr<gchar, decltype(&g_free)> text(g_strdup_printf(format, values...),
                                                         &g_free);
    return text.get();
}

// Boost.Regex's description of each error code, word for word as it writes it. Its limits
// on a match reach the window as these texts alone.
const char* const engineErrors[] = {
    "Success",
    "No match",
    N_("Invalid regular expression."),
    N_("Invalid collation character."),
    N_("Invalid character class name, collating name, or character range."),
    N_("Invalid or unterminated escape sequence."),
    N_("Invalid back reference: specified capturing group does not exist."),
    N_("Unmatched [ or [^ in character class declaration."),
    N_("Unmatched marking parenthesis ( or \\(."),
    N_("Unmatched quantified repeat operator { or \\{."),
    N_("Invalid content of repeat range."),
    N_("Invalid range end in character class"),
    N_("Out of memory."),
    N_("Invalid preceding regular expression prior to repetition operator."),
    N_("Premature end of regular expression"),
    N_("Regular expression is too large."),
    N_("Unmatched ) or \\)"),
    N_("Empty regular expression."),
    N_("The complexity of matching the regular expression exceeded predefined bounds.  Try "
       "refactoring the regular expression to make each choice made by the state machine "
       "unambiguous.  This exception is thrown to prevent \"eternal\" matches that take an "
       "indefinite period time to locate."),
    N_("Ran out of stack space trying to match the regular expression."),
    N_("Invalid or unterminated Perl (?...) sequence."),
    N_("Unknown error."),
};

// What is wrong with a pattern, by Boost.Regex's error code (boost::regex_constants::
// error_type), to end a sentence.
const char* const patternFaults[] = {
    N_("it cannot be read"),
    N_("it cannot be read"),
    N_("it cannot be read"),
    N_("it names an unknown collating element"),
    N_("it names an unknown character class"),
    N_("a backslash escape is invalid or incomplete"),
    N_("a back reference names a group that does not exist"),
    N_("an opening bracket is never closed"),
    N_("an opening parenthesis is never closed"),
    N_("an opening brace is never closed"),
    N_("a repeat count in braces is invalid"),
    N_("a character range ends before it starts"),
    N_("there is not enough memory to build it"),
    N_("a repeat has nothing before it to repeat"),
    N_("it ends too early"),
    N_("it is too large"),
    N_("a closing parenthesis has no opening one"),
    N_("it is empty"),
    N_("it takes too long to match"),
    N_("it takes too long to match"),
    N_("a (?...) group is invalid or never closed"),
    N_("it cannot be read"),
};

// The sentence that names the field, in book order.
const char* const patternFields[] = {
    N_("The pattern in the book field is not a valid expression: %s."),
    N_("The pattern in the author field is not a valid expression: %s."),
    N_("The pattern in the genre field is not a valid expression: %s."),
    N_("The pattern in the misc field is not a valid expression: %s."),
};

// Sentences that begin with their own words and end with another text: the construct the
// search refuses, why the search's process ended, the system's description of an error
// (which the C library gives in the user's language already). That text is translated in turn.
const std::pair<const char*, const char*> sentences[] = {
    {"the search does not support ", N_("the search does not support %s")},
    {"the search failed: the process that matched the pattern ended with ",
     N_("the search failed: the process that matched the pattern ended with %s")},
    // TRANSLATORS: why the search's process ended: "signal 11", "status 3".
    {"signal ", N_("signal %s")},
    {"status ", N_("status %s")},
    {"cannot start the search: ", N_("cannot start the search: %s")},
    {"cannot read the search: ", N_("cannot read the search: %s")},
};

// How Boost.Regex's message goes on after its description, when it points at a place: the
// whole pattern, or a piece of a long one, with its mark where the error lies.
const char* const wholePattern = "  The error occurred while parsing the regular expression: '";
const char* const piece = "  The error occurred while parsing the regular expression fragment: '";
// TRANSLATORS: marks the place of the error in the pattern.
const char* const here = N_(">>>HERE>>>");

} // namespace

namespace messageText {

std::string translated(const std::string& text) {
    // gettext answers the empty text with its catalogue's header.
    if (text.empty())
        return text;
    const std::string_view said = text;
    for (const auto& [start, format] : sentences) {
        const std::string_view begins = start;
        if (said.substr(0, begins.size()) == begins)
            return printed(_(format), translated(std::string(said.substr(begins.size()))).c_str());
    }
    const std::string_view stopped = "the search was stopped after ";
    const std::string_view tooLong = ": the pattern takes too long to match";
    if (said.substr(0, stopped.size()) == stopped) {
        const std::string_view rest = said.substr(stopped.size());
        const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        const std::string_view unit = rest.substr(digits);
        if (digits > 0 && digits < 10) {
            const unsigned long limit = std::stoul(std::string(rest.substr(0, digits)));
            // The English says "seconds" whatever the number; another language may say it
            // as it should.
            if (unit.substr(0, 8) == " seconds" && unit.substr(8) == tooLong)
                return printed(g_dngettext(GETTEXT_PACKAGE,
                                           "the search was stopped after %lu seconds: the "
                                           "pattern takes too long to match",
                                           "the search was stopped after %lu seconds: the "
                                           "pattern takes too long to match",
                                           limit),
                               limit);
            if (unit.substr(0, 13) == " milliseconds" && unit.substr(13) == tooLong)
                return printed(g_dngettext(GETTEXT_PACKAGE,
                                           "the search was stopped after %lu milliseconds: the "
                                           "pattern takes too long to match",
                                           "the search was stopped after %lu milliseconds: the "
                                           "pattern takes too long to match",
                                           limit),
                               limit);
        }
    }
    return _(text.c_str());
}

std::string ofPatternError(const boost::regex_error& error) {
    // TRANSLATORS: the expression engine's message about an invalid pattern: its description
    // of the error, then the pattern with the place of the error marked. English shows the
    // engine's own message instead.
    const char* const format = N_("%s  The error occurred while parsing the regular "
                                  "expression: '%s'.");
    const std::string what = error.what();
    // Without a translation Boost.Regex's own words, whatever they are.
    if (std::strcmp(_(format), format) == 0)
        return what;
    const auto code = static_cast<std::size_t>(error.code());
    const char* const description =
        _(engineErrors[code < std::size(engineErrors) ? code : std::size(engineErrors) - 1]);
    std::size_t start = what.find(wholePattern);
    std::size_t length = std::strlen(wholePattern);
    if (start == std::string::npos) {
        start = what.find(piece);
        length = std::strlen(piece);
    }
    // "'." ends the message after the pattern.
    if (start == std::string::npos || what.size() < start + length + 2)
        return description;
    std::string place = what.substr(start + length, what.size() - start - length - 2);
    const std::size_t mark = place.find(here);
    if (mark != std::string::npos)
        place.replace(mark, std::strlen(here), _(here));
    return printed(_(format), description, place.c_str());
}

std::string ofFailure(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return messages::outOfMemory;
    return error.what();
}

std::string ofInvalidPattern(const boost::regex_error& error, std::size_t field) {
    const auto code = static_cast<std::size_t>(error.code());
    const char* const fault =
        patternFaults[code < std::size(patternFaults) ? code : std::size(patternFaults) - 1];
    const char* const sentence =
        patternFields[field < std::size(patternFields) ? field : std::size(patternFields) - 1];
    return printed(_(sentence), _(fault)) + "\n" + ofPatternError(error);
}

std::string ofTransferError(const CsvReader::Error& error) {
    const std::string where =
        error.file() + ":" + (error.line() > 0 ? std::to_string(error.line()) + ": " : " ");
    if (error.reason() == transferMessages::valueCount) {
        const auto [found, named] = error.valueCounts();
        // TRANSLATORS: a row of an imported file that does not split into the columns its
        // header row names: how many values it holds, then how many columns the header names.
        return where + printed(g_dngettext(GETTEXT_PACKAGE, "%lu value where the header names %lu",
                                           "%lu values where the header names %lu", found),
                               static_cast<unsigned long>(found),
                               static_cast<unsigned long>(named));
    }
    // A reason with a "%s" takes the system's description of the error, which the C library
    // gives in the user's language already.
    if (std::strstr(error.reason(), "%s"))
        return where + printed(_(error.reason()), error.detail().c_str());
    return where + _(error.reason());
}

} // namespace messageText
