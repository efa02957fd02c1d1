#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>

#include "core/BookSet.h"

namespace folianto {

class SystemCalls;

// The catalogue file's reading: its bytes taken whole, never from a pipe, a device or a
// socket, and its records put into a set in title order. A record is four lines, read as the
// book reader reads them (BookFile.h); of several records with one title the first in the
// file wins.
class CatalogueReader {
public:
    // What the reader could not take of a file.
    struct Untaken {
        bool cutOff = false;     // lines at the end that make no whole record
        bool duplicates = false; // records whose title an earlier record had
        std::size_t repeated = 0;     // how many records those are
        std::size_t cutOffLines = 0;  // how many lines the cut-off record holds
    };

    explicit CatalogueReader(SystemCalls& calls);

    // The bytes of the regular file fileName, with its status as it was opened (status) and
    // once it was read (after); false when it cannot be opened or read, or is not a regular
    // file. Never blocks on a pipe or a device.
    bool read(const std::string& fileName, std::string& content, struct stat& status,
              struct stat& after);

    // Puts the records of content into books (empty) in title order.
    static Untaken insertInTitleOrder(const std::string& content, BookSet& books);

private:
    SystemCalls& calls;
};

}  // namespace folianto
