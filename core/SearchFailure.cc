/*
 * Builds each failure in a static maker, which passes an English sentence to the base exception
 * and then fills in the fields its kind carries. The other fields keep their defaults, so a caller
 * must look at kind() before it relies on a value. The sentence is the engine's own message or a
 * text from the message table with its gaps filled.
 */
#include "core/SearchFailure.h"

#include <cstdio>
#include <system_error>

#include "core/Messages.h"

namespace folianto {

namespace {

// format with text in place of its "%s".
std::string filled(const char* format, const std::string& text) {
    std::string sentence = format;
    // Only the first "%s" is replaced, and a format without one comes back unchanged. The text
    // goes in as it is, so a percent sign in it does no harm.
    const std::size_t at = sentence.find("%s");
    if (at != std::string::npos)
        sentence.replace(at, 2, text);
    return sentence;
}

std::string english(SearchFailure::Kind kind, int number) {
    using Kind = SearchFailure::Kind;
    switch (kind) {
    case Kind::stopped:
        return messages::searchStopped;
    case Kind::endedBySignal:
        // The inner call puts the number into its phrase, the outer one that phrase into the
        // sentence.
        return filled(messages::searchEnded, filled(messages::bySignal, std::to_string(number)));
    case Kind::endedWithStatus:
        return filled(messages::searchEnded, filled(messages::withStatus, std::to_string(number)));
    case Kind::incompleteAnswer:
        return messages::searchIncomplete;
    case Kind::cannotStart:
        return filled(messages::searchCannotStart, std::generic_category().message(number));
    case Kind::cannotRead:
        return filled(messages::searchCannotRead, std::generic_category().message(number));
    // Takes unknownReason, and also the kinds with makers of their own, should of() be given one.
    default:
        return messages::searchUnknown;
    }
}

} // namespace

SearchFailure::SearchFailure(Kind kind, const std::string& english)
    : std::runtime_error(english), sort(kind) {}

SearchFailure SearchFailure::invalidPattern(int code, std::ptrdiff_t position,
                                            std::optional<std::size_t> field,
                                            const std::string& engineMessage,
                                            std::optional<Place> place) {
    SearchFailure failure(Kind::invalidPattern, engineMessage);
    failure.errorCode = code;
    failure.at = position;
    failure.patternField = field;
    failure.shown = std::move(place);
    failure.text = engineMessage;
    return failure;
}

SearchFailure SearchFailure::unsupported(const std::string& construct) {
    // what() gets the whole sentence, while detail() keeps the bare construct for wording it in
    // another language.
    SearchFailure failure(Kind::unsupported, filled(messages::searchUnsupported, construct));
    failure.text = construct;
    return failure;
}

SearchFailure SearchFailure::matchLimit(int code, const std::string& engineMessage) {
    SearchFailure failure(Kind::matchLimit, engineMessage);
    failure.errorCode = code;
    failure.text = engineMessage;
    return failure;
}

SearchFailure SearchFailure::timeLimit(std::chrono::milliseconds limit) {
    // A limit of 2000 ms is worded as 2 seconds; 1500 ms is no whole number of seconds and stays
    // 1500 milliseconds.
    const bool seconds = limit.count() % 1000 == 0;
    char sentence[160];
    // Both formats must take exactly one unsigned long, as the cast passes it. A sentence beyond
    // 159 characters is cut off.
    std::snprintf(sentence, sizeof sentence,
                  seconds ? messages::searchTimeLimitSeconds
                          : messages::searchTimeLimitMilliseconds,
                  static_cast<unsigned long>(seconds ? limit.count() / 1000 : limit.count()));
    SearchFailure failure(Kind::timeLimit, sentence);
    failure.timeLimitOf = limit;
    return failure;
}

SearchFailure SearchFailure::of(Kind kind, int number) {
    // A kind whose sentence has no number, such as stopped, ignores it here, but number() still
    // returns it.
    SearchFailure failure(kind, english(kind, number));
    failure.systemNumber = number;
    return failure;
}

SearchFailure::Kind SearchFailure::kind() const {
    return sort;
}

int SearchFailure::code() const {
    return errorCode;
}

std::ptrdiff_t SearchFailure::position() const {
    return at;
}

std::optional<std::size_t> SearchFailure::field() const {
    return patternField;
}

const std::optional<SearchFailure::Place>& SearchFailure::place() const {
    return shown;
}

const std::string& SearchFailure::detail() const {
    return text;
}

std::chrono::milliseconds SearchFailure::limit() const {
    return timeLimitOf;
}

int SearchFailure::number() const {
    return systemNumber;
}

}  // namespace folianto
