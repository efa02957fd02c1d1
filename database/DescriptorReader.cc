/*
 * Feeds an input stream from a descriptor, up to 1 MiB per read, going back to it only once the
 * block is used up.
 */
#include "DescriptorReader.h"

#include <cerrno>

#include "SystemCalls.h"

namespace {
constexpr std::size_t bufferSize = 1 << 20;
}

DescriptorReader::DescriptorReader(SystemCalls& calls, int fd)
    : calls(calls), fd(fd), buffer(new char[bufferSize]) {
    // An empty range, so that the first character asked for calls underflow().
    setg(buffer.get(), buffer.get(), buffer.get());
}

bool DescriptorReader::failed() const {
    return readFailed;
}

DescriptorReader::int_type DescriptorReader::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (readFailed)
        return traits_type::eof();
    ssize_t count;
    do
        count = calls.read(fd, buffer.get(), bufferSize);
    while (count < 0 && errno == EINTR);
    // Zero is the end of the file and leaves readFailed false.
    if (count <= 0) {
        readFailed = count < 0;
        return traits_type::eof();
    }
    setg(buffer.get(), buffer.get(), buffer.get() + count);
    return traits_type::to_int_type(*gptr());
}
