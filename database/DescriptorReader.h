#pragma once

#include <memory>
#include <streambuf>

class SystemCalls;

// An input stream buffer over an open file descriptor. A failed read ends the input like the
// end of the file does; failed() then tells the two apart.
class DescriptorReader : public std::streambuf {
public:
    DescriptorReader(SystemCalls& calls, int fd);

    bool failed() const;

protected:
    int_type underflow() override;

private:
    SystemCalls& calls;
    int fd;
    bool readFailed = false;
    std::unique_ptr<char[]> buffer; // left uninitialised: each read fills it
};
