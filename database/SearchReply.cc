/*
 * Turns the outcome of a match into bytes and back, so that a result or an exception can cross
 * from one process to another. The first byte selects the kind; after it come fixed-size numbers,
 * an error text running to the end, or nothing. encode() catches whatever the match throws, and
 * decode() throws its counterpart in the caller, after checking positions against the size of the
 * caller's catalogue.
 */
#include "database/SearchReply.h"

#include <boost/regex.hpp>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/Messages.h"
#include "database/Search.h"
#include "database/SearchProcess.h"

namespace {

// The reply's first byte: its kind, which tells what follows.
enum Kind : char {
    positionsKind = 'P',    // a count, then that many positions
    regexErrorKind = 'R',   // the error's code, its place in the pattern, its text
    runtimeErrorKind = 'E', // the text of any other failure of Boost.Regex
    unsupportedKind = 'N',  // the text of a refusal of the pattern
    outOfMemoryKind = 'M',
    unknownKind = 'U',
};

template <typename Number> void put(std::string& out, Number number) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// Copies byte by byte because a number in the reply need not be aligned. The offset must not
// exceed in.size(), or the unsigned subtraction wraps; when too few bytes are left, nothing
// changes.
template <typename Number> bool take(const std::string& in, std::size_t& at, Number& number) {
    if (in.size() - at < sizeof number)
        return false;
    std::memcpy(&number, in.data() + at, sizeof number);
    at += sizeof number;
    return true;
}

} // namespace

std::string SearchReply::encode(const std::function<std::vector<std::size_t>()>& match) {
    std::string out;
    try {
        std::vector<std::size_t> positions = match();
        out += positionsKind;
        put<std::uint64_t>(out, positions.size());
        for (std::size_t position : positions)
            put<std::uint64_t>(out, position);
    } catch (const Search::Unsupported& refusal) {
        // This handler and the next must precede the one for std::exception, from which both types
        // derive, or their kind would be lost.
        out.assign(1, unsupportedKind);
        out += refusal.what();
    } catch (const boost::regex_error& error) {
        out.assign(1, regexErrorKind);
        put<std::int32_t>(out, static_cast<std::int32_t>(error.code()));
        put<std::int64_t>(out, static_cast<std::int64_t>(error.position()));
        out += error.what();
    } catch (const std::bad_alloc&) {
        // assign() also drops a half-written list of positions, which is there when memory runs
        // out while appending.
        out.assign(1, outOfMemoryKind);
    } catch (const std::exception& error) {
        out.assign(1, runtimeErrorKind);
        out += error.what();
    } catch (...) {
        out.assign(1, unknownKind);
    }
    return out;
}

std::vector<std::size_t> SearchReply::decode(const std::string& reply, std::size_t books) {
    const SearchProcess::Failed garbled(
        gettext_noop("the search failed: its answer was incomplete"));
    if (reply.empty())
        throw garbled;
    std::size_t at = 1;
    switch (reply[0]) {
    case positionsKind: {
        std::uint64_t count = 0;
        // Three positions make 1 + 8 + 24 = 33 bytes: here 24 are left, and 24 / 8 is 3 with no
        // remainder. Dividing avoids the overflow that count * 8 could have, and the bound by
        // books limits what reserve() asks for.
        if (!take(reply, at, count) || count > books || (reply.size() - at) / 8 != count ||
            (reply.size() - at) % 8 != 0)
            throw garbled;
        std::vector<std::size_t> positions;
        positions.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t position = 0;
            take(reply, at, position);
            // Strictly ascending, so a repeated position is refused too; Search::select() relies
            // on this in its single pass.
            if (position >= books || (!positions.empty() && position <= positions.back()))
                throw garbled;
            positions.push_back(static_cast<std::size_t>(position));
        }
        return positions;
    }
    case regexErrorKind: {
        std::int32_t code = 0;
        std::int64_t position = 0;
        if (!take(reply, at, code) || !take(reply, at, position))
            throw garbled;
        // The text starts at byte 13, after the kind, 4 bytes of code and 8 of position.
        throw boost::regex_error(reply.substr(at),
                                 static_cast<boost::regex_constants::error_type>(code),
                                 static_cast<std::ptrdiff_t>(position));
    }
    case runtimeErrorKind:
        throw std::runtime_error(reply.substr(at));
    case unsupportedKind:
        throw Search::Unsupported(reply.substr(at));
    case outOfMemoryKind:
        throw std::bad_alloc();
    default:
        throw SearchProcess::Failed(gettext_noop("the search failed for an unknown reason"));
    }
}
