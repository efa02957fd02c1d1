#pragma once

#include <string>

namespace folianto {

// Makes a directory the current one while it lives, as a user starting the program there.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string previous;
};

}  // namespace folianto
