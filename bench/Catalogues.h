#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace folianto {

class TextDatabase;

namespace bench {

// The files and databases the benchmarks share. Each size's catalogue is generated once and
// kept for the whole run; benchmarks work on a copy of it in a temporary directory that
// goes when the run ends.
class Catalogues {
public:
    static Catalogues& instance();

    // Keeps the generated catalogues in (and takes existing ones from) directory, instead of
    // the temporary directory; set before the first benchmark runs.
    void keepIn(const std::string& directory);

    // The generated catalogue of size books, written on first use; never changed.
    const std::string& generated(std::size_t size);

    // A copy of the generated catalogue, for a database to load and save.
    std::string workingCopy(std::size_t size);

    // A database loaded from the working copy, shared by the benchmarks of one size that
    // leave it as they found it. Asking for another size drops the previous one.
    TextDatabase& shared(std::size_t size);

    // Drops the shared database (its destructor saves it) and the working copy with it.
    void dropShared();

    // Drops everything and removes the temporary directory.
    void cleanUp();

    ~Catalogues();

private:
    Catalogues() = default;
    const std::string& temporaryDirectory();

    std::string keptDirectory;
    std::string temporary;
    std::map<std::size_t, std::string> files;
    std::unique_ptr<TextDatabase> database;
    std::size_t databaseSize = 0;
};

} // namespace bench

}  // namespace folianto
