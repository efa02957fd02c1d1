#pragma once

#include <string>

namespace folianto {

// A fresh directory under the system's temporary directory (or under base), removed with all
// it holds.
class TempDir {
public:
    explicit TempDir(const std::string& base = "");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const {
        return root;
    }
    std::string file(const std::string& name) const;

    // Every name in the directory, "." and ".." left out, sorted.
    std::string listing() const;

private:
    std::string root;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

}  // namespace folianto
