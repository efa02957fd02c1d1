/*
 * Loads a whole file into memory and turns its rows into a set of books, all during construction.
 * contentOf() fetches the bytes, and read() passes them to CsvReader, whose callback makes a
 * CsvLayout of the first row and a book of each later one. The accessors only report what that
 * single pass left behind.
 */
#include "database/CsvImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "core/TransferMessages.h"
#include "database/CsvLayout.h"
#include "database/CsvReader.h"

namespace {

// The whole file; throws CsvReader::Error with the system's reason when it cannot be read.
std::string contentOf(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile; O_NOCTTY keeps a terminal
    // given as path from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    auto failure = [&path](int error) {
        return CsvReader::Error(path, 0,
                                std::string(transferMessages::cannotRead) + ": " +
                                    std::strerror(error));
    };
    if (fd < 0)
        throw failure(errno);
    std::string content;
    struct stat status {};
    // Only a regular file's size foretells how much will be read. It is just a reservation: the
    // loop below goes on until read() returns 0.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        content.reserve(static_cast<std::size_t>(status.st_size) + 1);
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Saved first, because close() may overwrite errno.
            int error = errno;
            ::close(fd);
            throw failure(error);
        }
        if (count == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

} // namespace

CsvImport::CsvImport(const std::string& path) {
    read(path, contentOf(path));
}

CsvImport::CsvImport(const std::string& name, const std::string& content) {
    read(name, content);
}

void CsvImport::read(const std::string& name, const std::string& content) {
    std::optional<CsvLayout> layout;
    CsvReader::read(name, content,
                    [&](const std::vector<std::string>& values, std::size_t count,
                        std::size_t line) {
                        if (!layout) {
                            layout.emplace(values, count, name, line);
                            // Points to a constant array, so it outlives the layout, which ends
                            // with this call.
                            layoutName = layout->name();
                            return;
                        }
                        ++rowCount;
                        std::size_t size = found.size();
                        // Rows in title order, as an export leaves them, go in at the end.
                        found.emplace_hint(found.end(), layout->bookOf(values, count, joins));
                        // The set refuses a second book of equal title, so an unchanged size means
                        // a repeat: three rows with two titles leave rowCount 3 and repeats 1.
                        repeats += found.size() == size;
                    });
    if (!layout)
        throw CsvReader::Error(name, 1, transferMessages::noHeader);
}

BookSet& CsvImport::books() {
    return found;
}

std::size_t CsvImport::rows() const {
    return rowCount;
}

std::size_t CsvImport::repeated() const {
    return repeats;
}

std::size_t CsvImport::joined() const {
    return joins;
}

const char* CsvImport::layout() const {
    return layoutName;
}
