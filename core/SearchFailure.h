#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace folianto {

// Why a search gave no books, as data: what went wrong and the values that say it. The window
// words it in the user's language by its kind (gui/MessageText); what() holds the English
// sentence, for standard output, the failure log and the tests, from the texts of
// core/Messages.h.
class SearchFailure : public std::runtime_error {
public:
    enum class Kind {
        // Boost.Regex cannot build a pattern: its error code, its place, the field's pattern.
        invalidPattern,
        // A pattern uses a construct on which Boost.Regex can run for ever: the construct.
        unsupported,
        // A match went beyond Boost.Regex's limits on work or stack: its error code.
        matchLimit,
        // The search ran past its time limit and was stopped: the limit.
        timeLimit,
        // The user stopped the search.
        stopped,
        // The internal failures: the process that matched ended by a signal or with a status
        // of its own, its answer was cut off, it failed for a reason it could not send, or
        // the system could not start it or read its answer (the system's error number).
        endedBySignal,
        endedWithStatus,
        incompleteAnswer,
        unknownReason,
        cannotStart,
        cannotRead,
    };

    // Where Boost.Regex's message about an invalid pattern points: the piece of the pattern it
    // shows, and where in it the error lies (std::string::npos when it marks no place).
    struct Place {
        std::string piece;
        std::size_t mark = std::string::npos;
    };

    // An invalid pattern, with Boost.Regex's own message (what() then) and what it holds:
    // the error code (boost::regex_constants::error_type), its position in the pattern, the
    // place it shows, if any, and the field, in book order, whose pattern it is, if known.
    static SearchFailure invalidPattern(int code, std::ptrdiff_t position,
                                        std::optional<std::size_t> field,
                                        const std::string& engineMessage,
                                        std::optional<Place> place);
    // A refusal; construct is one of the search's names of a construct (a message id).
    static SearchFailure unsupported(const std::string& construct);
    // Beyond Boost.Regex's limits, with its own description of the code.
    static SearchFailure matchLimit(int code, const std::string& engineMessage);
    static SearchFailure timeLimit(std::chrono::milliseconds limit);
    // The kinds that carry at most a number: a signal, a status or the system's error number.
    static SearchFailure of(Kind kind, int number = 0);

    Kind kind() const;
    // The error code of an invalid pattern or a match limit.
    int code() const;
    // The position in the pattern of an invalid pattern's error.
    std::ptrdiff_t position() const;
    std::optional<std::size_t> field() const;
    const std::optional<Place>& place() const;
    // The construct refused, or Boost.Regex's message.
    const std::string& detail() const;
    std::chrono::milliseconds limit() const;
    // The signal, the status or the system's error number.
    int number() const;

private:
    SearchFailure(Kind kind, const std::string& english);

    Kind sort;
    int errorCode = 0;
    std::ptrdiff_t at = 0;
    std::optional<std::size_t> patternField;
    std::optional<Place> shown;
    std::string text;
    std::chrono::milliseconds timeLimitOf{0};
    int systemNumber = 0;
};

}  // namespace folianto
