#pragma once

#include <cstddef>
#include <streambuf>

namespace folianto {

// An input stream buffer over bytes held elsewhere, read where they are, without a copy.
class MemoryReader : public std::streambuf {
public:
    MemoryReader(const char* begin, std::size_t size);

    // Reading goes on at offset from the beginning.
    void moveTo(std::size_t offset);
    // Where reading goes on, from the beginning.
    std::size_t offset() const;

private:
    char* begin;
    char* end;
};

}  // namespace folianto
