/*
 * Swaps the stream buffer of std::cout for a string's and puts the old one back at the end.
 */
#include "tests/support/CapturedOutput.h"

#include <iostream>

namespace folianto {

CapturedOutput::CapturedOutput() : saved(std::cout.rdbuf(captured.rdbuf())) {}

CapturedOutput::~CapturedOutput() {
    // Must happen before captured is destroyed, or std::cout would keep a dangling buffer.
    std::cout.rdbuf(saved);
}

std::string CapturedOutput::text() const {
    return captured.str();
}

}  // namespace folianto
