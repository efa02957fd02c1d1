#pragma once

#include <sstream>
#include <streambuf>
#include <string>

namespace folianto {

// Standard output captured as a string while the object lives.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::string text() const;

private:
    std::ostringstream captured;
    std::streambuf* saved;
};

}  // namespace folianto
