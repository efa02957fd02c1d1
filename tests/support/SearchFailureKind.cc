/*
 * Turns the outcome of a request into a value that a test can compare, and gives that value a
 * readable name in GoogleTest's failure messages.
 */
#include "tests/support/SearchFailureKind.h"

namespace folianto {

std::optional<SearchFailure::Kind> searchFailureOf(const std::function<void()>& request) {
    try {
        request();
    } catch (const SearchFailure& failure) {
        return failure.kind();
    }
    return std::nullopt;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of SearchFailure.
void PrintTo(SearchFailure::Kind kind, std::ostream* out) {
    using Kind = SearchFailure::Kind;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new kind; until it is added here, its number is printed after the switch.
    switch (kind) {
    case Kind::invalidPattern:
        *out << "invalidPattern";
        return;
    case Kind::unsupported:
        *out << "unsupported";
        return;
    case Kind::matchLimit:
        *out << "matchLimit";
        return;
    case Kind::timeLimit:
        *out << "timeLimit";
        return;
    case Kind::stopped:
        *out << "stopped";
        return;
    case Kind::endedBySignal:
        *out << "endedBySignal";
        return;
    case Kind::endedWithStatus:
        *out << "endedWithStatus";
        return;
    case Kind::incompleteAnswer:
        *out << "incompleteAnswer";
        return;
    case Kind::unknownReason:
        *out << "unknownReason";
        return;
    case Kind::cannotStart:
        *out << "cannotStart";
        return;
    case Kind::cannotRead:
        *out << "cannotRead";
        return;
    }
    *out << "kind " << static_cast<int>(kind);
}

}  // namespace folianto
