#pragma once

#include <memory>
#include <streambuf>

namespace folianto {

class SystemCalls;

// An output stream buffer over an open file descriptor. Every write is checked: after the
// first failed one the buffer refuses all further output, so the stream over it goes bad.
class DescriptorBuffer : public std::streambuf {
public:
    DescriptorBuffer(SystemCalls& calls, int fd);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool flushBuffer();
    bool writeAll(const char* data, std::size_t size);

    SystemCalls& calls;
    int fd;
    bool failed = false;
    std::unique_ptr<char[]> buffer; // left uninitialised: each save would clear it in vain
};

}  // namespace folianto
