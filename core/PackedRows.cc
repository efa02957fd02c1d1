#include "core/PackedRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/JoinedThread.h"

namespace folianto {

namespace {

using Keys = std::array<std::string, 4>;

// Blocks grow with what is held, from a page to a megabyte.
constexpr std::size_t smallestBlock = 4096;
constexpr std::size_t largestBlock = 1 << 20;
// From how many books on the packing takes two threads.
constexpr std::size_t threadedCount = 4096;

} // namespace

PackedRows::Texts::~Texts() {
    clear();
}

PackedRows::Row PackedRows::Texts::pack(const Book& book) {
    const Keys& keys = Book::keys();
    return pack(std::array<std::string_view, columns>{
        book.at(keys[Book::title]), book.at(keys[Book::author]), book.at(keys[Book::genre]),
        book.at(keys[Book::note])});
}

PackedRows::Row PackedRows::Texts::pack(const std::array<std::string_view, columns>& values) {
    std::size_t size = 0;
    for (std::string_view value : values)
        size += value.size();
    if (size > room) {
        const std::size_t block =
            std::max(size, std::clamp(heldBytes, smallestBlock, largestBlock));
        blocks.reserve(blocks.size() + 1);
        free = static_cast<char*>(std::malloc(block));
        if (!free) {
            room = 0;
            throw std::bad_alloc();
        }
        blocks.push_back(free);
        room = block;
        heldBytes += block;
    }
    Row row;
    row.data = free;
    std::size_t end = 0;
    for (std::size_t i = 0; i < columns; ++i) {
        if (!values[i].empty())
            std::memcpy(free + end, values[i].data(), values[i].size());
        end += values[i].size();
        row.ends[i] = end;
    }
    free += size;
    room -= size;
    return row;
}

void PackedRows::Texts::take(Texts& other) {
    blocks.reserve(blocks.size() + other.blocks.size());
    blocks.insert(blocks.end(), other.blocks.begin(), other.blocks.end());
    heldBytes += other.heldBytes;
    // The other's room stays its own no longer.
    other.blocks.clear();
    other.free = nullptr;
    other.room = other.heldBytes = 0;
}

void PackedRows::Texts::clear() {
    for (char* block : blocks)
        std::free(block);
    blocks.clear();
    free = nullptr;
    room = heldBytes = 0;
}

std::size_t PackedRows::Texts::held() const {
    return heldBytes;
}

PackedRows::PackedRows()
    : liveBytes(0), reached(0), updating(false), ordered(true), packingCount(0) {}

PackedRows::~PackedRows() {
    finishPacking();
}

std::size_t PackedRows::bytes(const Row& row) {
    return row.ends[columns - 1];
}

void PackedRows::assign(const BookSet& books, const std::function<void()>& meanwhile) {
    finishPacking();
    forgetLongest();
    rows.clear();
    texts.clear();
    liveBytes = 0;
    ordered = true;
    packHalves(books, meanwhile);
    std::size_t live = 0;
    for (const Row& row : rows)
        live += bytes(row);
    liveBytes = live;
}

// The first half of the books is packed forwards and the second half backwards, each into
// rows and blocks of its own, joined at the end. Walking a large set of books costs more than
// copying their texts, and two threads walk it in half the time.
void PackedRows::packHalves(const BookSet& books, const std::function<void()>& meanwhile) {
    const std::size_t count = books.size(), half = count / 2;
    Half front, back;
    auto packFront = [&books, half, &front] { packForwards(books, half, front); };
    auto packBack = [&books, half, &back] { packBackwards(books, half, back); };
    // A small set is packed sooner than two threads start. Without a thread, its half is
    // packed here, before anything reads it.
    JoinedThread frontThread(packFront, count >= threadedCount);
    JoinedThread backThread(packBack, frontThread.threaded());
    // Always called before this function returns, so that everything it refers to lives.
    bool failed = false;
    packingCount = count;
    packing = [&] {
        frontThread.join();
        backThread.join();
        failed = front.failed || back.failed;
        if (!failed)
            takeHalves(front, back);
    };
    runMeanwhile(meanwhile);
    if (failed)
        throw std::bad_alloc();
}

void PackedRows::packForwards(const BookSet& books, std::size_t half, Half& front) {
    try {
        front.rows.reserve(books.size());
        auto book = books.begin();
        for (std::size_t i = 0; i < half; ++i, ++book)
            front.rows.push_back(front.texts.pack(*book));
    } catch (const std::bad_alloc&) {
        front.failed = true;
    }
}

void PackedRows::packBackwards(const BookSet& books, std::size_t half, Half& back) {
    try {
        back.rows.reserve(books.size() - half);
        auto book = books.end();
        for (std::size_t i = books.size(); i-- > half;)
            back.rows.push_back(back.texts.pack(*--book));
    } catch (const std::bad_alloc&) {
        back.failed = true;
    }
}

void PackedRows::takeHalves(Half& front, Half& back) {
    // The front rows have room for all.
    front.rows.insert(front.rows.end(), back.rows.rbegin(), back.rows.rend());
    rows = std::move(front.rows);
    texts.take(front.texts);
    texts.take(back.texts);
}

void PackedRows::runMeanwhile(const std::function<void()>& meanwhile) {
    try {
        if (meanwhile)
            meanwhile();
    } catch (...) {
        finishPacking();
        rows.clear();
        texts.clear();
        throw;
    }
    finishPacking();
}

void PackedRows::finishPacking() const {
    if (!packing)
        return;
    auto finish = std::move(packing);
    packing = nullptr;
    finish();
    const_cast<PackedRows*>(this)->packingCount = 0;
}

void PackedRows::append(const Book& book) {
    finishPacking();
    // Room for the row first, growing as push_back would, so that a failure to pack the texts
    // leaves no half row.
    if (rows.capacity() == rows.size())
        rows.reserve(std::max<std::size_t>(2 * rows.capacity(), 1));
    const Row row = texts.pack(book);
    if (!rows.empty() && text(row, 0) <= text(rows.back(), 0))
        ordered = false;
    rows.push_back(row);
    liveBytes += bytes(row);
    noteInserted(rows.size() - 1);
}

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
            order = text(rows[row], 0).compare(book->at(keys[Book::title]));
        if (order < 0) {
            edits.push_back({Change::removed, row++, nullptr});
        } else if (order > 0) {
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

// Makes the edits in order. Meanwhile the rows are the rows in place so far, then the rows
// from before not yet reached. So each change is announced on rows that are as it leaves
// them.
void PackedRows::applyEdits(const std::vector<Edit>& edits, const Announce& announce) {
    // Everything that can fail comes first, so that a failure changes nothing: the texts of
    // the rows to come, in blocks of their own, and room for all rows.
    Texts added;
    std::vector<Row> coming;
    std::size_t inserted = 0, removed = 0;
    for (const Edit& edit : edits) {
        inserted += edit.change == Change::inserted;
        removed += edit.change == Change::removed;
        if (edit.book)
            coming.push_back(added.pack(*edit.book));
    }
    std::vector<Row> placed;
    placed.reserve(rows.size() + inserted - removed);
    texts.take(added);
    before = std::move(rows);
    rows = std::move(placed);
    reached = 0;
    updating = true;
    auto reach = [this](std::size_t row) {
        rows.insert(rows.end(), before.begin() + static_cast<std::ptrdiff_t>(reached),
                    before.begin() + static_cast<std::ptrdiff_t>(row));
        reached = row;
    };
    auto next = coming.begin();
    for (const Edit& edit : edits) {
        reach(edit.row);
        if (edit.change != Change::inserted)
            liveBytes -= bytes(before[reached++]);
        if (edit.change != Change::removed) {
            rows.push_back(*next++);
            liveBytes += bytes(rows.back());
        }
        const std::size_t at = rows.size() - (edit.change != Change::removed);
        if (edit.change != Change::inserted)
            noteRemoved(at);
        if (edit.change != Change::removed)
            noteInserted(at);
        if (announce)
            announce(edit.change, at);
    }
    reach(before.size());
    updating = false;
    std::vector<Row>().swap(before);
    compact();
}

// Once the texts of rows gone outweigh the rows shown, the rows shown move into blocks of
// their own, in their order. No row changes.
void PackedRows::compact() {
    if (texts.held() - liveBytes <= std::max(liveBytes, largestBlock))
        return;
    try {
        Texts packed;
        std::vector<Row> moved;
        moved.reserve(rows.size());
        for (const Row& row : rows)
            moved.push_back(packed.pack(std::array<std::string_view, columns>{
                text(row, 0), text(row, 1), text(row, 2), text(row, 3)}));
        rows = std::move(moved);
        texts.clear();
        texts.take(packed);
    } catch (const std::bad_alloc&) {
        // The rows stay where they are.
    }
}

std::size_t PackedRows::size() const {
    if (packing)
        return packingCount;
    return rows.size() + (updating ? before.size() - reached : 0);
}

const PackedRows::Row& PackedRows::rowAt(std::size_t row) const {
    return row < rows.size() || !updating ? rows[row] : before[reached + row - rows.size()];
}

std::string_view PackedRows::text(const Row& row, int column) {
    const std::size_t start = column == 0 ? 0 : row.ends[column - 1];
    return std::string_view(row.data + start, row.ends[column] - start);
}

std::string_view PackedRows::text(std::size_t row, int column) const {
    finishPacking();
    return text(rowAt(row), column);
}

std::vector<std::size_t> PackedRows::longest(int column, std::size_t count) const {
    finishPacking();
    Longest& kept = longestTexts[static_cast<std::size_t>(column)];
    if (!kept.known || kept.count != count) {
        // (length, row), shortest on top
        std::vector<std::pair<std::size_t, std::size_t>> found;
        found.reserve(count);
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
        std::sort_heap(found.begin(), found.end(), longer);
        kept.found = std::move(found);
        kept.count = count;
        kept.known = true;
    }
    std::vector<std::size_t> rows;
    for (const auto& entry : kept.found)
        rows.push_back(entry.second);
    return rows;
}

// Each kept row after this one moves down by one, and the row takes its place among the longest
// texts when it is longer than one of them. No allocation: the texts found have their room.
void PackedRows::noteInserted(std::size_t row) {
    for (int column = 0; column < columns; ++column) {
        Longest& kept = longestTexts[static_cast<std::size_t>(column)];
        if (!kept.known)
            continue;
        for (auto& entry : kept.found)
            if (entry.second >= row)
                ++entry.second;
        const std::size_t length = text(rowAt(row), column).size();
        if (kept.count == 0 ||
            (kept.found.size() == kept.count && length <= kept.found.back().first))
            continue;
        if (kept.found.size() == kept.count)
            kept.found.pop_back();
        auto place = std::find_if(kept.found.begin(), kept.found.end(),
                                  [length](const auto& entry) { return entry.first < length; });
        kept.found.insert(place, {length, row});
    }
}

// A kept row that goes leaves a text unknown in its place: the column is gone through again when
// next asked. The kept rows after it move up by one.
void PackedRows::noteRemoved(std::size_t row) {
    for (Longest& kept : longestTexts) {
        if (!kept.known)
            continue;
        for (auto& entry : kept.found) {
            if (entry.second == row)
                kept.known = false;
            else if (entry.second > row)
                --entry.second;
        }
    }
}

void PackedRows::forgetLongest() {
    for (Longest& kept : longestTexts)
        kept.known = false;
}

} // namespace folianto
