// What a search's child process sends back: every answer comes back as the match gave it, and
// a reply that is cut off or does not fit the catalogue is a failure, never a wrong list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/SearchFailure.h"
#include "database/search/SearchReply.h"
#include "tests/support/CaseName.h"

namespace folianto {

namespace {

using Positions = std::vector<std::size_t>;

// Runs the pair under test from one side: encode calls the function it is given and packs whatever
// comes out, a list of positions or a thrown exception, into one string. decode takes that string
// with the number of books in the catalogue, and returns the list or throws the failure again. The
// tests check this round trip first, then feed decode strings that are damaged.
std::string replyOf(const Positions& positions) {
    return searchReply::encode([&positions] { return positions; });
}

// A positions reply as the child would write it, with any count and positions.
std::string positionsReply(std::uint64_t count, const std::vector<std::uint64_t>& positions) {
    // The count is passed apart from the positions, so that a case can make the two disagree. Both
    // go in as raw 8-byte values in the machine's own byte order: two positions give 1 + 8 + 16 =
    // 25 bytes.
    std::string reply = "P";
    reply.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (std::uint64_t position : positions)
        reply.append(reinterpret_cast<const char*>(&position), sizeof position);
    return reply;
}

// The reply of an invalid pattern "ab(" with its mark after the parenthesis, or with another
// kind or another mark, as the child would write it.
std::string failureReply(std::int32_t kind = 0, std::uint64_t mark = 3) {
    // Starting from a reply that encode wrote keeps the rest of it well formed, so a case fails
    // for the one value patched below.
    std::string reply = searchReply::encode([]() -> Positions {
        throw SearchFailure::invalidPattern(8, 3, 0, "unmatched", SearchFailure::Place{"ab(", 3});
    });
    // The kind follows the reply's first byte, the mark its code, position and field.
    std::memcpy(&reply[1], &kind, sizeof kind);
    // The offset adds up the widths before the mark: 1 byte, a 4-byte kind, a 4-byte code, an
    // 8-byte position and an 8-byte field, so the mark starts at byte 25. It has to change
    // together with the layout encode writes, or the patch lands in another value.
    std::memcpy(&reply[1 + 4 + 4 + 8 + 8], &mark, sizeof mark);
    return reply;
}

struct Garbled {
    const char* name;
    // A std::string, because replies hold zero bytes: the count 2 alone has seven, and a C string
    // would end at the first.
    std::string reply;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Garbled. A failed case is then shown by its name instead of its raw bytes.
void PrintTo(const Garbled& garbled, std::ostream* out) {
    *out << garbled.name;
}

class SearchReplyGarbled : public ::testing::TestWithParam<Garbled> {};

} // namespace

TEST(SearchReply, PositionsComeBackAsTheMatchGaveThem) {
    // The empty list is a proper answer, not a failure, and 9 is the last position a catalogue of
    // ten books has.
    for (const Positions& positions :
         {Positions{}, Positions{0}, Positions{0, 2, 4}, Positions{9}}) {
        EXPECT_EQ(searchReply::decode(replyOf(positions), 10), positions);
    }
}

TEST(SearchReply, FailuresComeBackAsTheMatchThrewThem) {
    // Boost.Regex's error_paren, in the pattern "ab(" of the genre field.
    const std::string regexError = searchReply::encode([]() -> Positions {
        // Code 8, position 7, field 2 and mark 3 all differ, so two values swapped on the way
        // would show.
        throw SearchFailure::invalidPattern(8, 7, 2, "unmatched",
                                            SearchFailure::Place{"ab(", 3});
    });
    try {
        searchReply::decode(regexError, 3);
        // FAIL returns from the test, so a decode that throws nothing ends it here and the later
        // failures are not tried.
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::invalidPattern);
        EXPECT_STREQ(error.what(), "unmatched");
        EXPECT_EQ(error.code(), 8);
        EXPECT_EQ(error.position(), 7);
        EXPECT_EQ(error.field(), std::optional<std::size_t>(2));
        // An ASSERT, since the next lines look inside the optional.
        ASSERT_TRUE(error.place());
        EXPECT_EQ(error.place()->piece, "ab(");
        EXPECT_EQ(error.place()->mark, 3u);
    }
    const std::string unplaced = searchReply::encode([]() -> Positions {
        throw SearchFailure::invalidPattern(17, 0, std::nullopt, "empty", std::nullopt);
    });
    try {
        searchReply::decode(unplaced, 3);
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        // A missing field has to stay missing: read back as 0 it would name the first field, which
        // is a valid value.
        EXPECT_EQ(error.field(), std::nullopt);
        EXPECT_FALSE(error.place());
    }
    const std::string refusal =
        searchReply::encode([]() -> Positions { throw SearchFailure::unsupported("(*SKIP)"); });
    try {
        searchReply::decode(refusal, 3);
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::unsupported);
        EXPECT_EQ(error.detail(), "(*SKIP)");
        EXPECT_STREQ(error.what(), "the search does not support (*SKIP)");
    }
    const std::string matchLimit = searchReply::encode(
        []() -> Positions { throw SearchFailure::matchLimit(19, "out of stack"); });
    try {
        searchReply::decode(matchLimit, 3);
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::matchLimit);
        EXPECT_EQ(error.code(), 19);
        EXPECT_STREQ(error.what(), "out of stack");
    }
    const std::string limit =
        searchReply::encode([]() -> Positions { throw std::runtime_error("too complex"); });
    try {
        searchReply::decode(limit, 3);
        FAIL() << "no failure";
    } catch (const SearchFailure&) {
        // This handler stands before the one for std::runtime_error so that an ordinary exception
        // turned into a SearchFailure is told apart from one that kept its type.
        FAIL() << "a failure of the process";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "too complex");
    }
    EXPECT_THROW(
        searchReply::decode(searchReply::encode([]() -> Positions { throw std::bad_alloc(); }), 3),
        std::bad_alloc);
    try {
        // An int is no std::exception and has no text to send, so it comes back as a SearchFailure
        // with a fixed text.
        searchReply::decode(searchReply::encode([]() -> Positions { throw 42; }), 3);
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::unknownReason);
        EXPECT_STREQ(error.what(), "the search failed for an unknown reason");
    }
}

TEST_P(SearchReplyGarbled, IsAFailure) {
    // A catalogue of three books.
    try {
        // Valid positions are 0 to 2, so 3 is the first one past the end.
        searchReply::decode(GetParam().reply, 3);
        FAIL() << "no failure";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::incompleteAnswer);
        EXPECT_STREQ(error.what(), "the search failed: its answer was incomplete");
    }
}

// Cuts fall inside different values: 5 bytes end within the count, 20 bytes of a positions reply
// three bytes into the second position, 20 bytes of a failure within its field. Positions must
// rise strictly, so {1, 0} and {1, 1} are both refused. A mark may equal the piece's length, 3 for
// "ab(", but 4 lies beyond it.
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
                      Garbled{"FailureCutOff", failureReply().substr(0, 20)},
                      Garbled{"FailureTextCutOff", failureReply().substr(0, failureReply().size() - 1)},
                      Garbled{"FailureWithMore", failureReply() + "x"},
                      Garbled{"FailureOfNoKind", failureReply(99)},
                      Garbled{"MarkPastThePiece", failureReply(0, 4)}),
    CaseName());

namespace {

// The failures that hold at most a number, and the time limit: each comes back with its
// kind, its number and its English text.
struct Sent {
    const char* name;
    SearchFailure failure;
};

void PrintTo(const Sent& sent, std::ostream* out) {
    *out << sent.name;
}

class SearchReplyFailure : public ::testing::TestWithParam<Sent> {};

} // namespace

TEST_P(SearchReplyFailure, ComesBackWithItsKindAndValues) {
    const SearchFailure& sent = GetParam().failure;
    try {
        // Throwing through the reference copies the failure, so the parameter stays intact for the
        // comparisons below.
        searchReply::decode(searchReply::encode([&sent]() -> Positions { throw sent; }), 3);
        FAIL() << "no failure";
    } catch (const SearchFailure& failure) {
        EXPECT_EQ(failure.kind(), sent.kind());
        EXPECT_EQ(failure.number(), sent.number());
        EXPECT_EQ(failure.limit(), sent.limit());
        EXPECT_STREQ(failure.what(), sent.what());
    }
}

// The limit of 1500 ms is no whole number of seconds: rounded to seconds on the way, it would not
// compare equal.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SearchReplyFailure,
    ::testing::Values(Sent{"TimeLimit", SearchFailure::timeLimit(std::chrono::milliseconds(1500))},
                      Sent{"Stopped", SearchFailure::of(SearchFailure::Kind::stopped)},
                      Sent{"Signal", SearchFailure::of(SearchFailure::Kind::endedBySignal, 11)},
                      Sent{"Status", SearchFailure::of(SearchFailure::Kind::endedWithStatus, 3)},
                      Sent{"CannotStart", SearchFailure::of(SearchFailure::Kind::cannotStart, 12)},
                      Sent{"CannotRead", SearchFailure::of(SearchFailure::Kind::cannotRead, 5)}),
    CaseName());

}  // namespace folianto
