#pragma once

#include <string>

#include <gtest/gtest.h>

namespace folianto {

// The language of the programs that a test starts, and of all they start in turn: LC_ALL in
// the test's environment, with LANGUAGE unset so that the locale alone decides, until the
// object goes.
class ProgramLocale {
public:
    ProgramLocale() = default;
    ProgramLocale(const ProgramLocale&) = delete;
    ProgramLocale& operator=(const ProgramLocale&) = delete;
    ~ProgramLocale();

    // Fails, setting nothing, when the locale is not installed.
    ::testing::AssertionResult use(const std::string& locale);
};

}  // namespace folianto
