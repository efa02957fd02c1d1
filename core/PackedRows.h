#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "core/Book.h"
#include "core/BookSet.h"

namespace folianto {

// The rows of the book list: a copy of the books it shows, their four texts each with their
// exact bytes, packed one after another in one block. A row costs its bytes and five offsets.
class PackedRows {
public:
    enum class Change { removed, inserted, replaced };
    // Told of each row that goes, comes or changes, once the rows are as that change leaves
    // them; row is where it was (removed) or where it is now.
    using Announce = std::function<void(Change change, std::size_t row)>;

    PackedRows();
    ~PackedRows();
    PackedRows(const PackedRows&) = delete;
    PackedRows& operator=(const PackedRows&) = delete;

    // Makes the rows these books, in their order. The texts are packed in two threads where
    // the system gives them; meanwhile runs on this thread, with the rows counted already, and
    // any text it reads waits for them. Throws std::bad_alloc, leaving no rows.
    void assign(const BookSet& books, const std::function<void()>& meanwhile);
    // Appends one row; throws std::bad_alloc, leaving the rows as they were.
    void append(const Book& book);
    // Makes the rows exactly these books, announcing each change. It does so when the rows are
    // in title order (appended rows may not be) and at most limit rows change. Otherwise it
    // changes nothing and returns false. Throws std::bad_alloc before it changes anything.
    bool update(const BookSet& books, std::size_t limit, const Announce& announce);

    std::size_t size() const;
    // Column 0 to 3 of a row below size(), in the order of Book::keys().
    std::string_view text(std::size_t row, int column) const;

    // The rows of the longest texts of a column (at most count of them, longest first). Asked
    // again for as many, it answers from what it found before, kept through the appends and
    // updates since, unless one of those rows went or changed.
    std::vector<std::size_t> longest(int column, std::size_t count) const;

    static constexpr int columns = 4;

private:
    struct Row {
        const char* data;
        // Column c runs from data + ends[c - 1] (or from data) to data + ends[c].
        std::array<std::size_t, columns> ends;
    };
    // Blocks of texts that never move, so that rows point into them; one row's texts lie in
    // one block.
    class Texts {
    public:
        Texts() = default;
        ~Texts();
        Texts(const Texts&) = delete;
        Texts& operator=(const Texts&) = delete;
        // Copies the texts; throws std::bad_alloc, leaving the blocks as they were.
        Row pack(const Book& book);
        Row pack(const std::array<std::string_view, columns>& values);
        // Takes over the other's blocks.
        void take(Texts& other);
        void clear();
        // The bytes of all blocks, used or not.
        std::size_t held() const;

    private:
        std::vector<char*> blocks;
        char* free = nullptr;
        std::size_t room = 0;
        std::size_t heldBytes = 0;
    };
    struct Edit {
        Change change;
        std::size_t row;  // among the rows before the update
        const Book* book; // to insert or to put in the row's place
    };

    // The longest texts of a column as longest() found them and the changes since keep them:
    // (length, row), longest first, for as many as it was asked for.
    struct Longest {
        bool known = false;
        std::size_t count = 0;
        std::vector<std::pair<std::size_t, std::size_t>> found;
    };
    // A row came at this position, or went from it; the rows after it moved by one.
    void noteInserted(std::size_t row);
    void noteRemoved(std::size_t row);
    void forgetLongest();

    static std::size_t bytes(const Row& row);
    const Row& rowAt(std::size_t row) const;
    static std::string_view text(const Row& row, int column);
    void finishPacking() const;
    // The rows and blocks that one half of the books is packed into, apart from the other's.
    struct Half {
        std::vector<Row> rows;
        Texts texts;
        bool failed = false; // out of memory
    };
    // Packs the books into rows, in two threads where the system gives them; meanwhile runs
    // as assign says.
    void packHalves(const BookSet& books, const std::function<void()>& meanwhile);
    // The books before half, forwards; the books from half on, backwards from the last.
    static void packForwards(const BookSet& books, std::size_t half, Half& front);
    static void packBackwards(const BookSet& books, std::size_t half, Half& back);
    // Makes the rows the front's and then the back's, in the books' order.
    void takeHalves(Half& front, Half& back);
    // Runs meanwhile, then waits for the packing; when meanwhile throws, leaves no rows.
    void runMeanwhile(const std::function<void()>& meanwhile);
    bool findEdits(const BookSet& books, std::size_t limit, std::vector<Edit>& edits) const;
    void applyEdits(const std::vector<Edit>& edits, const Announce& announce);
    void compact();

    Texts texts;
    // The bytes of the rows shown; the rest of the blocks is texts of rows gone, or room.
    std::size_t liveBytes;
    std::vector<Row> rows;
    // While an update changes rows one by one: the rows from before it not yet reached, which
    // follow the rows in place from position reached on.
    std::vector<Row> before;
    std::size_t reached;
    bool updating;
    // Whether the titles run in ascending order, as a book set's do.
    bool ordered;
    // While assign packs: how many rows there are to be, and how to wait for them (called at
    // most once).
    std::size_t packingCount;
    mutable std::function<void()> packing;
    mutable std::array<Longest, columns> longestTexts;
};

} // namespace folianto
