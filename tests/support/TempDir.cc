/*
 * Gives a test a directory of its own, and helpers that read and write whole files in binary mode,
 * so that no byte is translated. Failing to create, read or write throws.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace folianto {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& base) {
    fs::path parent = base.empty() ? fs::temp_directory_path() : fs::path(base);
    std::string pattern = (parent / "folianto-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the null is added
    // because the string's range leaves it out.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary directory");
    root = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Directories a test made read-only must be writable again to be emptied.
    for (auto& entry : fs::recursive_directory_iterator(root, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator visits only what lies below root, so root itself, which must be writable for
    // its entries to be removed, is handled apart.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

std::string TempDir::file(const std::string& name) const {
    return root + "/" + name;
}

std::string TempDir::listing() const {
    // A directory_iterator has no specified order; the set sorts the names, so a test can compare
    // the result. An empty directory gives an empty string.
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(root))
        names.insert(entry.path().filename().string());
    std::string joined;
    for (auto& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    // An empty file sets the failbit of content here, but str() still returns the empty string.
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Output is buffered, so a write error may show only at the flush. A failed open is caught
    // here too, as the stream stays failed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

}  // namespace folianto
