/*
 * Points std::cout at a string's buffer and puts the old buffer back on destruction.
 */
#include "tests/support/CapturedOutput.h"

#include <iostream>

CapturedOutput::CapturedOutput() : saved(std::cout.rdbuf(captured.rdbuf())) {}

CapturedOutput::~CapturedOutput() {
    std::cout.rdbuf(saved);
}

std::string CapturedOutput::text() const {
    return captured.str();
}
