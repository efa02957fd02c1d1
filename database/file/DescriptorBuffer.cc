/*
 * Gathers a stream's output in a 64 KiB block and passes it to the descriptor through writeAll,
 * which alone calls write(). A full block, a flush or a piece too big for the room left sends the
 * block out first. One failed write sets a flag that makes later flushes fail. Destruction neither
 * flushes nor closes, so the owner must flush the stream before closing the descriptor.
 */
#include "database/file/DescriptorBuffer.h"

#include <cerrno>
#include <cstring>

#include "database/file/SystemCalls.h"

namespace folianto {

namespace {
// Large enough that write() calls cost nothing beside the copying; a megabyte, as before, made
// every save map and unmap a block of its own, which was most of the time of a small save.
constexpr std::size_t bufferSize = 1 << 16;
}

DescriptorBuffer::DescriptorBuffer(SystemCalls& calls, int fd)
    : calls(calls), fd(fd), buffer(new char[bufferSize]) {
    setp(buffer.get(), buffer.get() + bufferSize);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!flushBuffer())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize size) {
    if (failed)
        return 0;
    auto count = static_cast<std::size_t>(size);
    auto room = static_cast<std::size_t>(epptr() - pptr());
    if (count <= room) {
        std::memcpy(pptr(), data, count);
        pbump(static_cast<int>(count));
        return size;
    }
    if (!flushBuffer())
        return 0;
    // With 65000 bytes pending, a piece of 1000 exceeds the room of 536: the block is flushed and
    // the piece copied. One of 70000 skips the block.
    if (count >= bufferSize)
        return writeAll(data, count) ? size : 0;
    std::memcpy(pptr(), data, count);
    pbump(static_cast<int>(count));
    return size;
}

int DescriptorBuffer::sync() {
    return flushBuffer() ? 0 : -1;
}

bool DescriptorBuffer::flushBuffer() {
    if (failed)
        return false;
    auto pending = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer.get(), buffer.get() + bufferSize);
    return writeAll(buffer.get(), pending);
}

bool DescriptorBuffer::writeAll(const char* data, std::size_t size) {
    while (size > 0 && !failed) {
        ssize_t written = calls.write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as failed, or this loop might never end.
        if (written <= 0) {
            failed = true;
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return !failed;
}

}  // namespace folianto
