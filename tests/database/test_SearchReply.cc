// What a search's child process sends back: every answer comes back as the match gave it, and
// a reply that is cut off or does not fit the catalogue is a failure, never a wrong list.
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdint>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/Search.h"
#include "database/SearchProcess.h"
#include "database/SearchReply.h"
#include "tests/support/CaseName.h"

namespace {

using Positions = std::vector<std::size_t>;

// The encoder takes a callable rather than a list, because whatever the match throws has to become
// part of the reply as well.
std::string replyOf(const Positions& positions) {
    return SearchReply::encode([&positions] { return positions; });
}

// A positions reply as the child would write it, with any count and positions.
std::string positionsReply(std::uint64_t count, const std::vector<std::uint64_t>& positions) {
    // The layout is the letter P, an eight-byte count and eight bytes for each position, in the
    // machine's own byte order. The count is a separate argument so that it can disagree with the
    // positions that follow.
    std::string reply = "P";
    reply.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (std::uint64_t position : positions)
        reply.append(reinterpret_cast<const char*>(&position), sizeof position);
    return reply;
}

struct Garbled {
    const char* name;
    std::string reply;
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages,
// instead of the raw bytes of the struct.
void PrintTo(const Garbled& garbled, std::ostream* out) {
    *out << garbled.name;
}

class SearchReplyGarbled : public ::testing::TestWithParam<Garbled> {};

} // namespace

TEST(SearchReply, PositionsComeBackAsTheMatchGaveThem) {
    for (const Positions& positions :
         {Positions{}, Positions{0}, Positions{0, 2, 4}, Positions{9}}) {
        // With ten books, 9 is the last valid position. An empty list is a proper answer, unlike
        // the empty reply among the garbled cases.
        EXPECT_EQ(SearchReply::decode(replyOf(positions), 10), positions);
    }
}

TEST(SearchReply, FailuresComeBackAsTheMatchThrewThem) {
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // to return void, not positions.
    const std::string regexError = SearchReply::encode([]() -> Positions {
        throw boost::regex_error("unmatched", boost::regex_constants::error_paren, 7);
    });
    try {
        SearchReply::decode(regexError, 3);
        // FAIL returns from the test, so a decode that throws nothing cannot slip through to the
        // later checks.
        FAIL() << "no failure";
    } catch (const boost::regex_error& error) {
        EXPECT_STREQ(error.what(), "unmatched");
        EXPECT_EQ(error.code(), boost::regex_constants::error_paren);
        EXPECT_EQ(error.position(), 7);
    }
    const std::string refusal =
        SearchReply::encode([]() -> Positions { throw Search::Unsupported("no (*SKIP)"); });
    try {
        SearchReply::decode(refusal, 3);
        FAIL() << "no failure";
    } catch (const Search::Unsupported& error) {
        EXPECT_STREQ(error.what(), "no (*SKIP)");
    }
    const std::string limit =
        SearchReply::encode([]() -> Positions { throw std::runtime_error("too complex"); });
    try {
        SearchReply::decode(limit, 3);
        // This handler comes before the one for std::runtime_error, so that a failure of the
        // process is not mistaken for the error the match threw.
        FAIL() << "no failure";
    } catch (const SearchProcess::Failed&) {
        FAIL() << "a failure of the process";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "too complex");
    }
    EXPECT_THROW(
        SearchReply::decode(SearchReply::encode([]() -> Positions { throw std::bad_alloc(); }), 3),
        std::bad_alloc);
    try {
        // An int carries no message and is no std::exception, so the reply can only say that the
        // reason is unknown.
        SearchReply::decode(SearchReply::encode([]() -> Positions { throw 42; }), 3);
        FAIL() << "no failure";
    } catch (const SearchProcess::Failed& error) {
        EXPECT_STREQ(error.what(), "the search failed for an unknown reason");
    }
}

TEST_P(SearchReplyGarbled, IsAFailure) {
    // A catalogue of three books.
    try {
        SearchReply::decode(GetParam().reply, 3);
        FAIL() << "no failure";
    } catch (const SearchProcess::Failed& error) {
        EXPECT_STREQ(error.what(), "the search failed: its answer was incomplete");
    }
}

// Two positions take 1 + 8 + 16 = 25 bytes: a cut at 5 falls inside the count, a cut at 20 three
// bytes into the second position. Three books allow positions 0 to 2, so 3 is already too far, and
// positions must rise strictly, which rules out both a swap and a repeat. The last case gives its
// length, since a string built from the literal alone would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Replies, SearchReplyGarbled,
    ::testing::Values(Garbled{"Empty", ""}, Garbled{"KindAlone", "P"},
                      Garbled{"CountCutOff", positionsReply(2, {0, 1}).substr(0, 5)},
                      Garbled{"PositionCutOff", positionsReply(2, {0, 1}).substr(0, 20)},
                      Garbled{"FewerThanCounted", positionsReply(2, {0})},
                      Garbled{"MoreThanCounted", positionsReply(1, {0, 1})},
                      Garbled{"MoreThanTheCatalogue", positionsReply(4, {0, 1, 2, 3})},
                      Garbled{"PastTheCatalogue", positionsReply(1, {3})},
                      Garbled{"OutOfOrder", positionsReply(2, {1, 0})},
                      Garbled{"Twice", positionsReply(2, {1, 1})},
                      Garbled{"RegexErrorCutOff", std::string("R\1\0", 3)}),
    CaseName());
