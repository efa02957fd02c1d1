#include "database/file/MemoryReader.h"

namespace folianto {

MemoryReader::MemoryReader(const char* data, std::size_t size)
    // The get area is never written through: streambuf merely declares it as char*.
    : begin(const_cast<char*>(data)), end(const_cast<char*>(data) + size) {
    setg(begin, begin, end);
}

void MemoryReader::moveTo(std::size_t offset) {
    setg(begin, begin + offset, end);
}

std::size_t MemoryReader::offset() const {
    return static_cast<std::size_t>(gptr() - eback());
}

}  // namespace folianto
