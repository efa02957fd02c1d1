/*
 * Carries the outcome of a match across a pipe as one string: a kind byte, then the values that
 * kind needs. encode runs the match and turns its result or its exception into such a string;
 * decode reads the first byte and either returns the positions or throws the failure again. The
 * put functions append values and the take functions read them back through a shared offset, with
 * no tags between values, so both sides must keep the same order and the same widths. Whatever
 * decode reads is checked against the reply's length and the catalogue's size before it is used.
 */
#include "database/search/SearchReply.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/SearchFailure.h"

namespace folianto {

namespace {

// The reply's first byte: its kind, which tells what follows.
enum Kind : char {
    positionsKind = 'P',    // a count, then that many positions
    failureKind = 'F',      // a SearchFailure: its kind, its numbers, then its two texts
    runtimeErrorKind = 'E', // the text of any other failure
    outOfMemoryKind = 'M',
    unknownKind = 'U',
};

// A failure's "none" in the reply: no field, no mark, no place.
constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

// Callers name Number explicitly, so that the width written is the one take reads, whatever the
// type of the argument.
template <typename Number> void put(std::string& out, Number number) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// Needs at <= in.size(), or the unsigned subtraction would wrap. On false, at and number are left
// as they were. The bytes are copied because a value may start at an unaligned offset, such as 1,
// just after the kind byte.
template <typename Number> bool take(const std::string& in, std::size_t& at, Number& number) {
    if (in.size() - at < sizeof number)
        return false;
    std::memcpy(&number, in.data() + at, sizeof number);
    at += sizeof number;
    return true;
}

void putText(std::string& out, const std::string& text) {
    put<std::uint64_t>(out, text.size());
    out += text;
}

// The size is compared with the bytes left, not added to at, as a huge size could overflow that
// sum. "abc" takes 11 bytes: 8 for the size, 3 for the text.
bool takeText(const std::string& in, std::size_t& at, std::string& text) {
    std::uint64_t size = 0;
    if (!take(in, at, size) || in.size() - at < size)
        return false;
    text.assign(in, at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
    return true;
}

void putFailure(std::string& out, const SearchFailure& failure) {
    // Replaces what out held, since encode may already have begun a positions reply when the
    // failure came.
    out.assign(1, failureKind);
    put<std::int32_t>(out, static_cast<std::int32_t>(failure.kind()));
    put<std::int32_t>(out, failure.code());
    put<std::int64_t>(out, failure.position());
    put<std::uint64_t>(out, failure.field() ? *failure.field() : none);
    put<std::uint64_t>(out, failure.place() ? failure.place()->mark : none);
    put<std::int64_t>(out, failure.limit().count());
    put<std::int32_t>(out, failure.number());
    putText(out, failure.place() ? failure.place()->piece : std::string());
    putText(out, failure.detail());
}

// The failure a reply holds from at; an incomplete answer when it holds none whole.
SearchFailure takeFailure(const std::string& reply, std::size_t at) {
    using FailureKind = SearchFailure::Kind;
    const SearchFailure garbled = SearchFailure::of(FailureKind::incompleteAnswer);
    std::int32_t kind = 0, code = 0, number = 0;
    std::int64_t position = 0, limit = 0;
    std::uint64_t field = 0, mark = 0;
    std::string piece, detail;
    // The || chain reads strictly left to right, in putFailure's order, and stops at the first
    // value that is cut short. Bytes left over after the last text also make the reply garbled.
    if (!take(reply, at, kind) || !take(reply, at, code) || !take(reply, at, position) ||
        !take(reply, at, field) || !take(reply, at, mark) || !take(reply, at, limit) ||
        !take(reply, at, number) || !takeText(reply, at, piece) || !takeText(reply, at, detail) ||
        at != reply.size())
        return garbled;
    switch (static_cast<FailureKind>(kind)) {
    case FailureKind::invalidPattern: {
        std::optional<SearchFailure::Place> place;
        if (mark != none || !piece.empty()) {
            // A mark may stand just past the last character: for a piece of 2 characters, 2 is
            // accepted and 3 is not.
            if (mark != none && mark > piece.size())
                return garbled;
            place = SearchFailure::Place{piece, mark == none ? std::string::npos
                                                             : static_cast<std::size_t>(mark)};
        }
        std::optional<std::size_t> inField;
        if (field != none)
            inField = static_cast<std::size_t>(field);
        return SearchFailure::invalidPattern(code, static_cast<std::ptrdiff_t>(position), inField,
                                             detail, place);
    }
    case FailureKind::unsupported:
        return SearchFailure::unsupported(detail);
    case FailureKind::matchLimit:
        return SearchFailure::matchLimit(code, detail);
    case FailureKind::timeLimit:
        if (limit <= 0)
            return garbled;
        return SearchFailure::timeLimit(std::chrono::milliseconds(limit));
    case FailureKind::stopped:
    case FailureKind::endedBySignal:
    case FailureKind::endedWithStatus:
    case FailureKind::incompleteAnswer:
    case FailureKind::unknownReason:
    case FailureKind::cannotStart:
    case FailureKind::cannotRead:
        return SearchFailure::of(static_cast<FailureKind>(kind), number);
    }
    // Reached when the number read for the kind matches no case above.
    return garbled;
}

} // namespace

namespace searchReply {

std::string encode(const std::function<std::vector<std::size_t>()>& match) {
    std::string out;
    try {
        std::vector<std::size_t> positions = match();
        out += positionsKind;
        put<std::uint64_t>(out, positions.size());
        for (std::size_t position : positions)
            put<std::uint64_t>(out, position);
    } catch (const SearchFailure& failure) {
        putFailure(out, failure);
    } catch (const std::bad_alloc&) {
        // This handler has to precede the std::exception one, which would otherwise catch
        // std::bad_alloc as its base class.
        out.assign(1, outOfMemoryKind);
    } catch (const std::exception& error) {
        out.assign(1, runtimeErrorKind);
        out += error.what();
    } catch (...) {
        out.assign(1, unknownKind);
    }
    return out;
}

std::vector<std::size_t> decode(const std::string& reply, std::size_t books) {
    const SearchFailure garbled = SearchFailure::of(SearchFailure::Kind::incompleteAnswer);
    if (reply.empty())
        throw garbled;
    std::size_t at = 1;
    switch (reply[0]) {
    case positionsKind: {
        std::uint64_t count = 0;
        // Checking count against books first also bounds the reserve below. Dividing the bytes
        // left avoids the overflow that count * 8 could have. Two positions leave 16 bytes: 16 / 8
        // is 2, remainder 0; with 20 bytes the quotient is still 2, but the remainder 4 gives it
        // away.
        if (!take(reply, at, count) || count > books || (reply.size() - at) / 8 != count ||
            (reply.size() - at) % 8 != 0)
            throw garbled;
        std::vector<std::size_t> positions;
        positions.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t position = 0;
            // Cannot fail here: the length check above has shown that all count positions are
            // present.
            take(reply, at, position);
            // Search::select walks the catalogue once, forwards, so a repeated or smaller position
            // would never be met and would hide those after it. With 3 books, 0 and 2 pass; 2 and
            // 2, or 0 and 3, do not.
            if (position >= books || (!positions.empty() && position <= positions.back()))
                throw garbled;
            positions.push_back(static_cast<std::size_t>(position));
        }
        return positions;
    }
    case failureKind:
        throw takeFailure(reply, at);
    case runtimeErrorKind:
        throw std::runtime_error(reply.substr(at));
    case outOfMemoryKind:
        throw std::bad_alloc();
    default:
        throw SearchFailure::of(SearchFailure::Kind::unknownReason);
    }
}

} // namespace searchReply

}  // namespace folianto
