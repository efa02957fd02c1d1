/*
 * Tallies books per genre in one scan at the first of() after forget(); add() and remove() adjust
 * that tally, and do nothing before it exists.
 */
#include "database/GenreCounts.h"

namespace folianto {

const GenreSet& GenreCounts::of(const BookSet& books) {
    if (!counted) {
        // The name itself, not a text built from a literal for every book.
        const std::string& genre = Book::keys()[Book::genre];
        std::map<std::string, std::size_t> fresh;
        for (const auto& book : books)
            ++fresh[book.at(genre)];
        GenreSet genres;
        for (const auto& entry : fresh)
            genres.emplace_hint(genres.end(), entry.first);
        // Both are complete before the swaps, so a throw while counting leaves counted false.
        counts.swap(fresh);
        inUse.swap(genres);
        counted = true;
    }
    return inUse;
}

void GenreCounts::add(const std::string& genre) {
    if (counted && ++counts[genre] == 1)
        inUse.insert(genre);
}

void GenreCounts::remove(const std::string& genre) {
    if (!counted)
        return;
    auto found = counts.find(genre);
    // From 2 to 1 the genre stays; from 1 to 0 it goes.
    if (found != counts.end() && --found->second == 0) {
        counts.erase(found);
        inUse.erase(genre);
    }
}

void GenreCounts::forget() {
    counted = false;
}

}  // namespace folianto
