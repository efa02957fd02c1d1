/*
 * Keeps the texts of a table of books back to back in one growing memory block, with a small row
 * of offsets for each book. A whole set is packed by two threads while the caller does other work,
 * and whatever reads texts or changes rows first joins those threads. Later changes are found by
 * walking the old rows beside the new books, then applied one at a time with an announcement after
 * each. Texts of replaced or removed rows stay in the block as dead bytes until they outweigh the
 * live ones and the block is rebuilt.
 */
#include "gui/PackedRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using Keys = std::array<std::string, 4>;

std::size_t bookBytes(const Book& book, const Keys& keys) {
    std::size_t bytes = 0;
    for (const std::string& key : keys)
        bytes += book.at(key).size();
    return bytes;
}

} // namespace

// Makes room for extra more bytes, at least doubling so that repeated packing rarely reallocates:
// with capacity 100 and size 90, 20 more gives 200, while 300 more gives 390. The block may move,
// which ends every view into it; on failure the old block stays whole.
void PackedRows::Block::reserve(std::size_t extra) {
    if (extra <= capacity - size)
        return;
    // Keeps size + extra below from wrapping around to a small number.
    if (extra > std::numeric_limits<std::size_t>::max() / 2 - size)
        throw std::bad_alloc();
    const std::size_t grown = std::max(2 * capacity, size + extra);
    void* moved = std::realloc(bytes, grown);
    if (!moved)
        throw std::bad_alloc();
    bytes = static_cast<char*>(moved);
    capacity = grown;
}

// The caller must have reserved the book's bytes, as nothing is checked here. Each column stores
// only its end, and its start is the end before it: at size 10, texts of 4, 6, 0 and 1 bytes give
// start 10 and ends 14, 20, 20, 21.
PackedRows::Row PackedRows::Block::pack(const Book& book) {
    const Keys& keys = Book::keys();
    Row row;
    row.start = size;
    for (std::size_t i = 0; i < columns; ++i) {
        const std::string& value = book.at(keys[i]);
        // An empty text may meet a block with no memory yet, and memcpy must not be given a null
        // pointer even for zero bytes.
        if (!value.empty())
            std::memcpy(bytes + size, value.data(), value.size());
        size += value.size();
        row.ends[i] = size;
    }
    return row;
}

void PackedRows::Block::release() {
    std::free(bytes);
    bytes = nullptr;
    size = capacity = 0;
}

PackedRows::PackedRows() : liveBytes(0), reached(0), updating(false), ordered(true) {}

PackedRows::~PackedRows() {
    finishPacking();
    block.release();
}

// The new rows are allocated before the old block is released, so running out of memory at that
// point leaves the old contents in place. A later failure leaves no rows at all.
void PackedRows::assign(const BookSet& books, const std::function<void()>& meanwhile) {
    finishPacking();
    std::vector<Row> counted(books.size(), Row{0, {}});
    block.release();
    rows = std::move(counted);
    liveBytes = 0;
    ordered = true;
    packHalves(books, meanwhile);
    std::size_t bytes = 0;
    for (const Row& row : rows)
        bytes += row.ends[columns - 1] - row.start;
    liveBytes = bytes;
}

// The first half of the books is packed forwards and the second half backwards, each into a
// block of its own, which are joined at the end: walking a large set of books costs more than
// copying their texts, and two threads walk it in half the time.
void PackedRows::packHalves(const BookSet& books, const std::function<void()>& meanwhile) {
    // With 5 books half is 2: the front takes rows 0 and 1, the back rows 4, 3 and 2. The rows
    // already have their full number and the threads write different elements, so they need no
    // lock.
    const std::size_t count = books.size(), half = count / 2;
    struct Half {
        Block block;
        bool failed = false;
    };
    Half front, back;
    const Keys& keys = Book::keys();
    auto packFront = [this, &books, &keys, half, &front] {
        try {
            auto book = books.begin();
            for (std::size_t i = 0; i < half; ++i, ++book) {
                front.block.reserve(bookBytes(*book, keys));
                rows[i] = front.block.pack(*book);
            }
        } catch (const std::bad_alloc&) {
            // An exception leaving a thread's function would end the process, so it is kept as a
            // flag and thrown again on the calling thread.
            front.failed = true;
        }
    };
    auto packBack = [this, &books, &keys, half, count, &back] {
        try {
            auto book = books.end();
            for (std::size_t i = count; i-- > half;) {
                --book;
                back.block.reserve(bookBytes(*book, keys));
                rows[i] = back.block.pack(*book);
            }
        } catch (const std::bad_alloc&) {
            back.failed = true;
        }
    };
    std::thread frontThread, backThread;
    try {
        frontThread = std::thread(packFront);
        backThread = std::thread(packBack);
    } catch (const std::system_error&) {
        // No threads to be had: what is left is packed here, before anything reads it.
        if (!frontThread.joinable())
            packFront();
        // Reached whichever thread failed to start: if the front one did start, it goes on packing
        // alongside this call.
        packBack();
    }
    // Always called before this function returns, so that everything it refers to lives.
    bool failed = false;
    // Joins the threads and then the two blocks. It runs once, either when a text is first asked
    // for during meanwhile or after it.
    packing = [&] {
        if (frontThread.joinable())
            frontThread.join();
        if (backThread.joinable())
            backThread.join();
        failed = front.failed || back.failed;
        if (!failed) {
            try {
                front.block.reserve(back.block.size);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        if (!failed) {
            if (back.block.size != 0)
                std::memcpy(front.block.bytes + front.block.size, back.block.bytes,
                            back.block.size);
            // The back half's offsets count from the start of its own block, so they move up by
            // the front block's size: with 100 bytes in front, a start of 0 becomes 100.
            for (std::size_t i = half; i < rows.size(); ++i) {
                rows[i].start += front.block.size;
                for (std::size_t& end : rows[i].ends)
                    end += front.block.size;
            }
            front.block.size += back.block.size;
            block = front.block;
            // The memory now belongs to the member block, so the local handle is emptied to leave
            // it a single owner.
            front.block = Block();
        } else {
            front.block.release();
            // The number of rows stays while meanwhile may still be reading them; each column
            // reads as empty until the failure is thrown.
            rows.assign(rows.size(), Row{0, {}});
        }
        back.block.release();
    };
    try {
        if (meanwhile)
            meanwhile();
    } catch (...) {
        // The threads use this function's locals and must be joined before the exception unwinds
        // them.
        finishPacking();
        rows.clear();
        block.release();
        throw;
    }
    finishPacking();
    if (failed) {
        rows.clear();
        throw std::bad_alloc();
    }
    // What the doubling left over goes back; a large block shrinks in place.
    if (block.size < block.capacity) {
        // If shrinking fails, the larger block is still valid and is kept. At least one byte is
        // asked for, since a realloc to zero may free the block.
        if (void* shrunk = std::realloc(block.bytes, std::max<std::size_t>(block.size, 1))) {
            block.bytes = static_cast<char*>(shrunk);
            block.capacity = std::max<std::size_t>(block.size, 1);
        }
    }
}

void PackedRows::finishPacking() const {
    if (!packing)
        return;
    // The function is taken out and the member cleared before it runs, so later calls return at
    // once.
    auto finish = std::move(packing);
    packing = nullptr;
    finish();
}

void PackedRows::append(const Book& book) {
    finishPacking();
    const Keys& keys = Book::keys();
    block.reserve(bookBytes(book, keys));
    // Room for the row first too, growing as push_back would, so that nothing below throws
    // and a failure leaves no half row.
    if (rows.capacity() == rows.size())
        rows.reserve(std::max<std::size_t>(2 * rows.capacity(), 1));
    // A title equal to or below the last one breaks the strict order that update relies on; only
    // assign restores it.
    if (!rows.empty() && std::string_view(book.at(keys[0])) <= text(rows.back(), 0))
        ordered = false;
    rows.push_back(block.pack(book));
    liveBytes += rows.back().ends[columns - 1] - rows.back().start;
}

// False means that the rows are untouched and nothing was announced, because they are out of order
// or more than limit edits are needed. True covers the case where nothing differed.
bool PackedRows::update(const BookSet& books, std::size_t limit, const Announce& announce) {
    finishPacking();
    if (!ordered)
        return false;
    std::vector<Edit> edits;
    if (!findEdits(books, limit, edits))
        return false;
    if (!edits.empty())
        applyEdits(edits, announce);
    return true;
}

// Walks the rows and the books side by side in title order.
bool PackedRows::findEdits(const BookSet& books, std::size_t limit,
                           std::vector<Edit>& edits) const {
    const Keys& keys = Book::keys();
    std::size_t row = 0;
    auto book = books.begin();
    while (row < rows.size() || book != books.end()) {
        int order;
        if (book == books.end())
            order = -1;
        else if (row == rows.size())
            order = 1;
        else
            order = text(rows[row], 0).compare(book->at(keys[0]));
        if (order < 0) {
            // An edit's row is an index into the rows from before. Rows A, C against books B, C
            // give "removed 0", then "inserted 1", which is before C.
            edits.push_back({Change::removed, row++, nullptr});
        } else if (order > 0) {
            // The edit points into the set of books, which must stay unchanged until the edits are
            // applied.
            edits.push_back({Change::inserted, row, &*book++});
        } else {
            for (int column = 1; column < columns; ++column)
                if (text(rows[row], column) != book->at(keys[static_cast<std::size_t>(column)])) {
                    edits.push_back({Change::replaced, row, &*book});
                    break;
                }
            ++row;
            ++book;
        }
        if (edits.size() > limit)
            return false;
    }
    return true;
}

// Makes the edits in order. While it does, the rows are the rows in place so far followed by
// the rows from before not yet reached, so that each change is announced on rows that are as
// it leaves them.
void PackedRows::applyEdits(const std::vector<Edit>& edits, const Announce& announce) {
    const Keys& keys = Book::keys();
    std::size_t inserted = 0, removed = 0, bytes = 0;
    for (const Edit& edit : edits) {
        inserted += edit.change == Change::inserted;
        removed += edit.change == Change::removed;
        if (edit.book)
            bytes += bookBytes(*edit.book, keys);
    }
    // Everything that can fail comes first, so that a failure changes nothing.
    std::vector<Row> placed;
    // With this room and the block's reserved, neither adding rows nor packing texts reallocates
    // during the loop.
    placed.reserve(rows.size() + inserted - removed);
    block.reserve(bytes);
    before = std::move(rows);
    rows = std::move(placed);
    reached = 0;
    updating = true;
    auto reach = [this](std::size_t row) {
        rows.insert(rows.end(), before.begin() + static_cast<std::ptrdiff_t>(reached),
                    before.begin() + static_cast<std::ptrdiff_t>(row));
        reached = row;
    };
    for (const Edit& edit : edits) {
        reach(edit.row);
        if (edit.change != Change::inserted) {
            const Row& gone = before[reached++];
            liveBytes -= gone.ends[columns - 1] - gone.start;
        }
        if (edit.change != Change::removed) {
            rows.push_back(block.pack(*edit.book));
            liveBytes += rows.back().ends[columns - 1] - rows.back().start;
        }
        // The index is the row's place in the table as it now stands: a row just added is the last
        // in rows, while a removed one leaves its place to whatever follows.
        if (announce)
            announce(edit.change, rows.size() - (edit.change != Change::removed));
    }
    reach(before.size());
    updating = false;
    std::vector<Row>().swap(before);
    compact();
}

// Once the texts of rows gone outweigh the rows shown, the rows shown move into a block of
// their own, in their order. No row changes.
void PackedRows::compact() {
    // With 100 bytes in the block, 60 live ones leave it alone, but 40 live against 60 dead
    // rebuild it.
    if (block.size - liveBytes <= liveBytes)
        return;
    Block packed;
    try {
        packed.reserve(std::max<std::size_t>(liveBytes, 1));
    } catch (const std::bad_alloc&) {
        // Moving only saves memory, so without room for the copy the old block simply stays in
        // use.
        return;
    }
    for (Row& row : rows) {
        const std::size_t bytes = row.ends[columns - 1] - row.start;
        if (bytes != 0)
            std::memcpy(packed.bytes + packed.size, block.bytes + row.start, bytes);
        for (std::size_t& end : row.ends)
            end = end - row.start + packed.size;
        // Set only after the ends, which are worked out from the old start.
        row.start = packed.size;
        packed.size += bytes;
    }
    block.release();
    block = packed;
}

std::size_t PackedRows::size() const {
    return rows.size() + (updating ? before.size() - reached : 0);
}

// In the middle of an update, rows past those in place come from the old ones: with 1 row in place
// and 1 reached, row 1 is before[1].
const PackedRows::Row& PackedRows::rowAt(std::size_t row) const {
    return row < rows.size() || !updating ? rows[row] : before[reached + row - rows.size()];
}

// Does not wait for the packing threads, so callers must have done so. The view lasts only until
// the block moves or is released.
std::string_view PackedRows::text(const Row& row, int column) const {
    const std::size_t start = column == 0 ? row.start : row.ends[column - 1];
    return std::string_view(block.bytes + start, row.ends[column] - start);
}

std::string_view PackedRows::text(std::size_t row, int column) const {
    finishPacking();
    return text(rowAt(row), column);
}

// Keeps a heap of the best count rows so far, so the whole table is never sorted. A row as long as
// the shortest one kept does not displace it.
std::vector<std::size_t> PackedRows::longest(int column, std::size_t count) const {
    finishPacking();
    std::vector<std::pair<std::size_t, std::size_t>> found; // (length, row), shortest on top
    auto longer = [](const auto& a, const auto& b) { return a.first > b.first; };
    for (std::size_t row = 0; row < size() && count != 0; ++row) {
        const std::size_t length = text(rowAt(row), column).size();
        if (found.size() < count) {
            found.emplace_back(length, row);
            std::push_heap(found.begin(), found.end(), longer);
        } else if (length > found.front().first) {
            std::pop_heap(found.begin(), found.end(), longer);
            found.back() = {length, row};
            std::push_heap(found.begin(), found.end(), longer);
        }
    }
    // Under this reversed comparison the sort puts the longest first.
    std::sort_heap(found.begin(), found.end(), longer);
    std::vector<std::size_t> rows;
    for (const auto& entry : found)
        rows.push_back(entry.second);
    return rows;
}
