#pragma once

// What both fuzz targets share: reporting a finding, and one scratch directory per process.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace folianto {

namespace fuzz {

// A fault of the program under test: said on standard error, then abort(), which libFuzzer
// records together with the input.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A fresh directory under the temporary directory ($TMPDIR), made at the first call and
// reused by every later one; removed when the process exits normally.
inline const std::string& scratchDirectory(const char* name) {
    // Never freed, so that it outlives the exit handler that removes the directory.
    static const std::string* const directory = [name] {
        std::error_code error;
        auto* path = new std::string(
            (std::filesystem::temp_directory_path(error) / (std::string(name) + ".XXXXXX"))
                .string());
        if (error || ::mkdtemp(path->data()) == nullptr)
            finding("cannot make a scratch directory from " + *path);
        return path;
    }();
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(*directory, ignored);
    }) == 0;
    (void)removedAtExit;
    return *directory;
}

} // namespace fuzz

}  // namespace folianto
