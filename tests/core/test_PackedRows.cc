#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/PackedRows.h"
#include "tests/support/CaseName.h"
#include "tests/support/WithoutThreads.h"

namespace folianto {

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

std::string line(const PackedRows& rows, std::size_t row) {
    std::string text;
    for (int column = 0; column < PackedRows::columns; ++column)
        text += (column ? "|" : "") + std::string(rows.text(row, column));
    return text;
}

Lines lines(const PackedRows& rows) {
    Lines all;
    for (std::size_t row = 0; row < rows.size(); ++row)
        all.push_back(line(rows, row));
    return all;
}

Lines lines(const BookSet& books) {
    Lines all;
    for (const Book& book : books)
        all.push_back(book.at("book") + "|" + book.at("author") + "|" + book.at("genre") + "|" +
                      book.at("misc"));
    return all;
}

// Books from "title|author|genre|misc" lines.
BookSet books(const Lines& texts) {
    BookSet set;
    for (const std::string& text : texts) {
        std::vector<std::string> parts(1);
        for (char c : text) {
            if (c == '|')
                parts.emplace_back();
            else
                parts.back().push_back(c);
        }
        parts.resize(4);
        set.insert(Book(parts[0], parts[1], parts[2], parts[3]));
    }
    return set;
}

// Follows the announcements as a list does: each change applied to a copy of the rows as they
// were, which must then be the rows as they are.
class Follower {
public:
    explicit Follower(const PackedRows& rows) : rows(rows), shown(lines(rows)) {}
    PackedRows::Announce announce() {
        return [this](PackedRows::Change change, std::size_t row) {
            ASSERT_LE(row, shown.size());
            switch (change) {
            case PackedRows::Change::removed:
                ASSERT_LT(row, shown.size());
                shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(row));
                heard += "-" + std::to_string(row);
                break;
            case PackedRows::Change::inserted:
                shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(row), line(rows, row));
                heard += "+" + std::to_string(row);
                break;
            case PackedRows::Change::replaced:
                ASSERT_LT(row, shown.size());
                shown[row] = line(rows, row);
                heard += "~" + std::to_string(row);
                break;
            }
            EXPECT_EQ(shown, lines(rows)) << "after " << heard;
        };
    }
    const PackedRows& rows;
    Lines shown;
    std::string heard;
};

struct UpdateCase {
    const char* name;
    Lines before, after;
    std::size_t limit;
    bool inPlace;
    std::string heard; // the announcements in order: -row removed, +row inserted, ~row replaced
};

class PackedRowsUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(PackedRowsUpdate, AnnouncesEachChangeOnRowsAsItLeavesThem) {
    const UpdateCase& test = GetParam();
    PackedRows rows;
    rows.assign(books(test.before), nullptr);
    Follower list(rows);
    EXPECT_EQ(rows.update(books(test.after), test.limit, list.announce()), test.inPlace);
    EXPECT_EQ(list.heard, test.heard);
    EXPECT_EQ(lines(rows), test.inPlace ? lines(books(test.after)) : lines(books(test.before)));
}

const Lines three = {"b|1||", "d|2||", "f|3||"};

INSTANTIATE_TEST_SUITE_P(
    Cases, PackedRowsUpdate,
    ::testing::Values(
        UpdateCase{"unchanged", three, three, 0, true, ""},
        UpdateCase{"first_removed", three, {"d|2||", "f|3||"}, 1, true, "-0"},
        UpdateCase{"middle_removed", three, {"b|1||", "f|3||"}, 1, true, "-1"},
        UpdateCase{"last_removed", three, {"b|1||", "d|2||"}, 1, true, "-2"},
        UpdateCase{"inserted_first", three, {"a|0||", "b|1||", "d|2||", "f|3||"}, 1, true, "+0"},
        UpdateCase{"inserted_between", three, {"b|1||", "c|x||", "d|2||", "f|3||"}, 1, true, "+1"},
        UpdateCase{"inserted_last", three, {"b|1||", "d|2||", "f|3||", "g|4||"}, 1, true, "+3"},
        UpdateCase{"other_texts_changed", three, {"b|1||", "d|2|new|", "f|3||note"}, 2, true,
                   "~1~2"},
        UpdateCase{"mixed", three, {"a|0||", "d|2x||", "e|||", "g|||"}, 6, true, "+0-1~1+2-3+3"},
        UpdateCase{"all_removed", three, {}, 3, true, "-0-0-0"},
        UpdateCase{"into_empty", {}, three, 3, true, "+0+1+2"},
        UpdateCase{"title_prefix_is_another_title", {"ab|||", "abc|||"}, {"a|||", "abc|||"}, 2,
                   true, "+0-1"},
        UpdateCase{"over_the_limit", three, {"a|||", "c|||"}, 4, false, ""},
        UpdateCase{"nothing_may_change", three, {"b|1||", "d|2||"}, 0, false, ""}),
    CaseName());

TEST(PackedRowsTest, KeepsEveryByteOfEveryText) {
    const BookSet set = {Book("nul\0in"s, "", "\xff\xfe", "line\nbreak"),
                         Book("", "no title", "", ""), Book("\xc3", "a", "b", std::string(70000, 'm'))};
    PackedRows rows;
    rows.assign(set, nullptr);
    EXPECT_EQ(lines(rows), lines(set));
    Follower list(rows);
    BookSet changed = set;
    changed.erase(changed.begin());
    changed.insert(Book("zz\0"s, "\0"s, "", ""));
    EXPECT_TRUE(rows.update(changed, 3, list.announce()));
    EXPECT_EQ(lines(rows), lines(changed));
}

// Halves of odd and even sizes, and texts read while they are being packed.
TEST(PackedRowsTest, TextsReadWhilePackingWaitForThem) {
    for (std::size_t count : {0u, 1u, 2u, 7u, 10001u}) {
        BookSet set;
        for (std::size_t i = 0; i < count; ++i)
            set.insert(Book("title " + std::to_string(i), std::to_string(i * 7), "",
                            std::string(i % 40, 'x')));
        PackedRows rows;
        std::size_t counted = 0;
        std::string last;
        rows.assign(set, [&] {
            counted = rows.size();
            if (counted)
                last = line(rows, counted - 1);
        });
        EXPECT_EQ(counted, count);
        if (count) {
            EXPECT_EQ(last, lines(set).back());
        }
        EXPECT_EQ(lines(rows), lines(set)) << count << " books";
    }
}

// Where the system gives no thread, a set large enough for two threads is packed here, to the
// same rows.
TEST(PackedRowsTest, ALargeSetIsPackedWithoutThreadsToo) {
    BookSet set;
    for (std::size_t i = 0; i < 10001; ++i)
        set.insert(Book("title " + std::to_string(i), std::to_string(i * 7), "", "note"));
    const int end = runWithoutThreads([&set] {
        PackedRows rows;
        std::size_t counted = 0;
        rows.assign(set, [&] { counted = rows.size(); });
        return counted == set.size() && lines(rows) == lines(set) ? 0 : 1;
    });
    ASSERT_NE(end, threadsStarted) << "the system gave a thread to a user out of processes";
    EXPECT_EQ(end, 0);
}

TEST(PackedRowsTest, AFailureMeanwhileLeavesNoRows) {
    PackedRows rows;
    rows.assign(books(three), nullptr);
    EXPECT_THROW(rows.assign(books({"a|||", "b|||", "c|||"}),
                             [] { throw std::runtime_error("meanwhile"); }),
                 std::runtime_error);
    EXPECT_EQ(rows.size(), 0u);
    rows.append(Book("x", "", "", ""));
    EXPECT_EQ(lines(rows), Lines{"x|||"});
}

// Rows appended out of title order cannot be walked beside a book set.
TEST(PackedRowsTest, AppendedRowsOutOfOrderAreNotUpdatedInPlace) {
    PackedRows rows;
    rows.assign(books(three), nullptr);
    rows.append(Book("g", "", "", ""));
    EXPECT_TRUE(rows.update(books({"b|1||", "d|2||", "f|3||", "g|||"}), 1, nullptr));
    rows.append(Book("c", "", "", ""));
    EXPECT_EQ(lines(rows), (Lines{"b|1||", "d|2||", "f|3||", "g|||", "c|||"}));
    EXPECT_FALSE(rows.update(books(three), 10, nullptr));
    EXPECT_EQ(rows.size(), 5u);
}

// The books after a round of changes from the random source: of the books in the set, one in
// deletedOneIn goes and one in changedOneIn of the rest is changed (changed), and fewer than
// addedBelow new ones come (added).
template <typename Changed, typename Added>
BookSet churned(const BookSet& set, std::mt19937& random, unsigned deletedOneIn,
                unsigned changedOneIn, unsigned addedBelow, Changed changed, Added added) {
    BookSet next;
    for (const Book& book : set)
        if (random() % deletedOneIn != 0)
            next.insert(random() % changedOneIn ? book : changed(book));
    for (unsigned count = random() % addedBelow; count > 0; --count)
        next.insert(added());
    return next;
}

// Many updates in a row from a fixed seed: each announced change leaves the rows as a list
// that follows them sees them, and the texts of rows gone are let go of on the way.
TEST(PackedRowsTest, ManyUpdatesKeepTheRowsExact) {
    std::mt19937 random(7);
    auto word = [&random](std::size_t length) {
        std::string text;
        for (std::size_t i = random() % (length + 1); i > 0; --i)
            text.push_back(static_cast<char>('a' + random() % 3));
        return text;
    };
    BookSet set;
    PackedRows rows;
    rows.assign(set, nullptr);
    for (int round = 0; round < 300; ++round) {
        BookSet next = churned(
            set, random, 4, 5, 6,
            [&word](const Book& book) { return Book(book.at("book"), word(3), "", ""); },
            [&word] { return Book(word(5), word(2), word(8), ""); });
        Follower list(rows);
        ASSERT_TRUE(rows.update(next, 1000, list.announce())) << "round " << round;
        ASSERT_EQ(lines(rows), lines(next)) << "round " << round;
        set = next;
    }
}

// The longest texts, which size the columns, stay those of the rows shown through the appends and
// updates that follow, as a look through every row finds them: each change keeps them, or has
// them looked for again.
TEST(PackedRowsTest, TheLongestTextsFollowAppendsAndUpdates) {
    std::mt19937 random(11);
    auto text = [&random](std::size_t most) { return std::string(random() % (most + 1), 'x'); };
    auto book = [&text](const std::string& title) {
        return Book(title, text(9), text(9), text(9));
    };
    BookSet set;
    PackedRows rows;
    rows.assign(set, nullptr);
    for (int round = 0; round < 400; ++round) {
        BookSet next = churned(
            set, random, 5, 6, 4, [&book](const Book& held) { return book(held.at("book")); },
            [&book, &random] { return book("t" + std::to_string(random() % 1000)); });
        ASSERT_TRUE(rows.update(next, 1000, nullptr)) << "round " << round;
        if (round % 3 == 0) {
            // After every title, as an add that the list shows at its end.
            std::string title = std::to_string(round);
            const Book last = book("u" + std::string(4 - title.size(), '0') + title);
            rows.append(last);
            next.insert(last);
        }
        set = next;
        for (int column = 0; column < PackedRows::columns; ++column) {
            std::vector<std::size_t> lengths;
            for (const Book& held : set)
                lengths.push_back(held.at(Book::keys()[static_cast<std::size_t>(column)]).size());
            std::sort(lengths.rbegin(), lengths.rend());
            lengths.resize(std::min<std::size_t>(lengths.size(), 3));
            std::vector<std::size_t> found;
            for (std::size_t row : rows.longest(column, 3))
                found.push_back(rows.text(row, column).size());
            ASSERT_EQ(found, lengths) << "round " << round << ", column " << column;
        }
    }
}

// The column widths are measured on the longest texts only.
TEST(PackedRowsTest, FindsTheLongestTextsOfAColumn) {
    PackedRows rows;
    rows.assign(books({"a|xx||", "b|x||", "c|xxxx||", "d|||", "e|xxx||"}), nullptr);
    EXPECT_EQ(rows.longest(1, 2), (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(rows.longest(1, 9), (std::vector<std::size_t>{2, 4, 0, 1, 3}));
    EXPECT_EQ(rows.longest(0, 0), std::vector<std::size_t>{});
    EXPECT_EQ(rows.longest(3, 1).size(), 1u);
}

} // namespace

}  // namespace folianto
