#pragma once

#include <string>

#include <gtest/gtest.h>

namespace folianto {

// A case's name as Google Test takes it: the words' letters and digits, each run of anything
// else one '_' ("a pipe, renamed over it" is "a_pipe_renamed_over_it").
std::string caseName(const std::string& words);

// The names of a table's cases, for INSTANTIATE_TEST_SUITE_P: each case's own `name`.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return caseName(info.param.name);
    }
};

}  // namespace folianto
