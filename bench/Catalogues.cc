/*
 * Generates catalogue files on demand and hands out copies and loaded databases made from them. A
 * shared database loads a working copy, which is taken from the generated file, so saves never
 * reach the original. The one instance remembers a path per size and at most one open database;
 * its temporary directory is made when first needed and removed at cleanup.
 */
#include "bench/Catalogues.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "bench/GeneratedCatalogue.h"
#include "database/TextDatabase.h"

namespace folianto {

namespace fs = std::filesystem;

namespace bench {

Catalogues& Catalogues::instance() {
    static Catalogues catalogues;
    return catalogues;
}

Catalogues::~Catalogues() {
    cleanUp();
}

void Catalogues::keepIn(const std::string& directory) {
    fs::create_directories(directory);
    keptDirectory = directory;
}

const std::string& Catalogues::temporaryDirectory() {
    if (temporary.empty()) {
        std::string pattern = (fs::temp_directory_path() / "folianto-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkdtemp writes the final name over the X's, hence the writable buffer with its own
        // terminator.
        if (!::mkdtemp(name.data()))
            throw std::runtime_error("cannot create a temporary directory from " + pattern);
        temporary = name.data();
    }
    return temporary;
}

const std::string& Catalogues::generated(std::size_t size) {
    auto found = files.find(size);
    if (found != files.end())
        return found->second;
    const std::string& directory = keptDirectory.empty() ? temporaryDirectory() : keptDirectory;
    std::string path = directory + "/catalogue-" + std::to_string(size) + ".txt";
    // The name alone decides: a file already in the kept directory is used without being read.
    if (!fs::exists(path)) {
        auto start = std::chrono::steady_clock::now();
        writeCatalogue(path, size);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "generated %zu books in %s: %ju bytes, %.1f s\n", size,
                     path.c_str(), static_cast<std::uintmax_t>(fs::file_size(path)),
                     took.count());
    }
    // Inserting into a map leaves references to its other entries valid, so returned paths last
    // until cleanUp() clears the map.
    return files.emplace(size, path).first->second;
}

std::string Catalogues::workingCopy(std::size_t size) {
    const std::string& original = generated(size);
    std::string path = temporaryDirectory() + "/books-" + std::to_string(size) + ".txt";
    if (!fs::exists(path))
        fs::copy_file(original, path);
    return path;
}

TextDatabase& Catalogues::shared(std::size_t size) {
    if (database && databaseSize != size)
        dropShared();
    if (!database) {
        database = std::make_unique<TextDatabase>(workingCopy(size));
        databaseSize = size;
    }
    return *database;
}

void Catalogues::dropShared() {
    if (!database)
        return;
    // The database goes first because its destructor saves to this file; removed earlier, the file
    // could come back. databaseSize still names the old size here.
    database.reset();
    fs::remove(temporaryDirectory() + "/books-" + std::to_string(databaseSize) + ".txt");
    databaseSize = 0;
}

void Catalogues::cleanUp() {
    database.reset();
    files.clear();
    if (!temporary.empty()) {
        // The overload with an error code does not throw, which matters because the destructor
        // also runs this.
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        temporary.clear();
    }
}

} // namespace bench

}  // namespace folianto
