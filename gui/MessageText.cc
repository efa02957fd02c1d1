#include "gui/MessageText.h"

#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include <cstdarg>

#include <glib/gi18n-lib.h>

#include "core/CatalogueFailure.h"
#include "core/Messages.h"
#include "core/SearchFailure.h"
#include "core/TransferFailure.h"

namespace folianto {

namespace {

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

// TRANSLATORS: marks the place of the error in the pattern.
const char* const here = N_(">>>HERE>>>");

// An entry of a table by Boost.Regex's error code; its last entry for a code past its end.
const char* byCode(const char* const (&table)[22], int code) {
    const auto at = static_cast<std::size_t>(code);
    return table[code >= 0 && at < std::size(table) ? at : std::size(table) - 1];
}

// Boost.Regex's message about an invalid pattern: its description of the error code, and the
// place in the pattern that it points at. Without a translation Boost.Regex's own words.
std::string ofPatternError(const SearchFailure& failure) {
    // TRANSLATORS: the expression engine's message about an invalid pattern: its description
    // of the error, then the pattern with the place of the error marked. English shows the
    // engine's own message instead.
    const char* const format = N_("%s  The error occurred while parsing the regular "
                                  "expression: '%s'.");
    if (std::strcmp(_(format), format) == 0)
        return failure.detail();
    const char* const description = _(byCode(engineErrors, failure.code()));
    if (!failure.place())
        return description;
    std::string place = failure.place()->piece;
    if (failure.place()->mark != std::string::npos)
        place.insert(failure.place()->mark, _(here));
    return messageText::printed(_(format), description, place.c_str());
}

// The sentence of an invalid pattern that names its field, which is known.
std::string fieldSentence(const SearchFailure& failure) {
    const std::size_t field = *failure.field();
    const char* const sentence =
        patternFields[field < std::size(patternFields) ? field : std::size(patternFields) - 1];
    return messageText::printed(_(sentence), _(byCode(patternFaults, failure.code())));
}

// An invalid pattern whose field is known, which a message box shows in two parts.
const SearchFailure* inKnownField(const std::exception& error) {
    const auto* failure = dynamic_cast<const SearchFailure*>(&error);
    return failure && failure->kind() == SearchFailure::Kind::invalidPattern && failure->field()
               ? failure
               : nullptr;
}

std::string ofTimeLimit(std::chrono::milliseconds limit) {
    // The English says "seconds" whatever the number; another language may say it as it
    // should.
    if (limit.count() % 1000 == 0) {
        const auto seconds = static_cast<unsigned long>(limit.count() / 1000);
        return messageText::printed(g_dngettext(GETTEXT_PACKAGE,
                                   "the search was stopped after %lu seconds: the "
                                   "pattern takes too long to match",
                                   "the search was stopped after %lu seconds: the "
                                   "pattern takes too long to match",
                                   seconds),
                       seconds);
    }
    const auto milliseconds = static_cast<unsigned long>(limit.count());
    return messageText::printed(g_dngettext(GETTEXT_PACKAGE,
                               "the search was stopped after %lu milliseconds: the "
                               "pattern takes too long to match",
                               "the search was stopped after %lu milliseconds: the "
                               "pattern takes too long to match",
                               milliseconds),
                   milliseconds);
}

} // namespace

namespace messageText {

std::string printed(const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    const std::unique_ptr<gchar, decltype(&g_free)> text(g_strdup_vprintf(format, values),
                                                         &g_free);
    va_end(values);
    return text.get();
}


std::string translated(const std::string& text) {
    // gettext answers the empty text with its catalogue's header.
    if (text.empty())
        return text;
    return _(text.c_str());
}

std::string ofSearchFailure(const SearchFailure& failure) {
    using Kind = SearchFailure::Kind;
    switch (failure.kind()) {
    case Kind::invalidPattern: {
        if (!failure.field())
            return ofPatternError(failure);
        return fieldSentence(failure) + "\n" + ofPatternError(failure);
    }
    case Kind::unsupported:
        return printed(_(messages::searchUnsupported), translated(failure.detail()).c_str());
    case Kind::matchLimit: {
        // Boost.Regex's own description of the code, which the translations have as their id.
        const char* const description = byCode(engineErrors, failure.code());
        return std::strcmp(_(description), description) == 0 ? failure.detail()
                                                              : _(description);
    }
    case Kind::timeLimit:
        return ofTimeLimit(failure.limit());
    case Kind::endedBySignal:
    case Kind::endedWithStatus: {
        const std::string how =
            printed(_(failure.kind() == Kind::endedBySignal ? messages::bySignal
                                                            : messages::withStatus),
                    std::to_string(failure.number()).c_str());
        return printed(_(messages::searchEnded), how.c_str());
    }
    case Kind::cannotStart:
    case Kind::cannotRead:
        // The system's description of the error, which the C library gives in the user's
        // language already.
        return printed(_(failure.kind() == Kind::cannotStart ? messages::searchCannotStart
                                                             : messages::searchCannotRead),
                       std::generic_category().message(failure.number()).c_str());
    case Kind::stopped:
        return messages::searchStopped;
    case Kind::incompleteAnswer:
        return _(messages::searchIncomplete);
    case Kind::unknownReason:
        break;
    }
    return _(messages::searchUnknown);
}

std::string ofCatalogueFailure(const CatalogueFailure& failure) {
    if (failure.kind() == CatalogueFailure::Kind::plantedLink)
        return ofTransferFailure(
            TransferFailure(TransferFailure::Kind::plantedLink, failure.link(), 0));
    return _(CatalogueFailure::textOf(failure.kind()));
}

std::string ofFailure(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const SearchFailure*>(&error))
        return ofSearchFailure(*failure);
    if (const auto* failure = dynamic_cast<const CatalogueFailure*>(&error))
        return ofCatalogueFailure(*failure);
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return _(messages::outOfMemory);
    return error.what();
}

std::string headlineOf(const std::exception& error) {
    if (const SearchFailure* failure = inKnownField(error))
        return fieldSentence(*failure);
    return ofFailure(error);
}

std::string detailOf(const std::exception& error) {
    if (const SearchFailure* failure = inKnownField(error))
        return ofPatternError(*failure);
    return std::string();
}

std::string ofTransferFailure(const TransferFailure& failure) {
    const std::string where =
        failure.file() + ":" + (failure.line() > 0 ? std::to_string(failure.line()) + ": " : " ");
    switch (failure.kind()) {
    case TransferFailure::Kind::valueCount: {
        const auto [found, named] = failure.valueCounts();
        // TRANSLATORS: a row of an imported file that does not split into the columns its
        // header row names: how many values it holds, then how many columns the header names.
        return where + printed(g_dngettext(GETTEXT_PACKAGE, "%lu value where the header names %lu",
                                           "%lu values where the header names %lu", found),
                               static_cast<unsigned long>(found),
                               static_cast<unsigned long>(named));
    }
    case TransferFailure::Kind::cannotRead:
        // The system's description of the error, which the C library gives in the user's
        // language already.
        return where + printed(_(TransferFailure::reasonOf(failure.kind())),
                               std::strerror(failure.systemError()));
    default:
        return where + _(TransferFailure::reasonOf(failure.kind()));
    }
}

} // namespace messageText

}  // namespace folianto
