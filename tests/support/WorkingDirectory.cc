#include "tests/support/WorkingDirectory.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace folianto {

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous(std::filesystem::current_path().string()) {
    if (::chdir(path.c_str()) != 0)
        throw std::runtime_error("cannot enter " + path);
}

WorkingDirectory::~WorkingDirectory() {
    if (::chdir(previous.c_str()) != 0) {
        // The test program goes on in the removed directory; nothing better can be done here.
    }
}

}  // namespace folianto
