#include "database/exchange/CsvImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "core/JoinedThread.h"
#include "core/ReadProgress.h"
#include "core/TransferFailure.h"
#include "database/exchange/CsvLayout.h"
#include "database/exchange/CsvReader.h"

namespace folianto {

namespace {

// Closes a descriptor when it goes.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The whole file; throws TransferFailure, with the system's error number when it cannot be
// read, or when it is not a regular file.
std::string contentOf(const std::string& path, const ReadProgress* progress) {
    auto failure = [&path](int error) {
        return TransferFailure(TransferFailure::Kind::cannotRead, path, 0, error);
    };
    // Without waiting for a pipe's writer; what was opened is then looked at, and only a
    // regular file is read: a pipe could keep the reading waiting, a device give bytes
    // without end.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        throw failure(errno);
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        throw failure(errno);
    if (!S_ISREG(status.st_mode))
        throw TransferFailure(TransferFailure::Kind::notRegular, path, 0);
    std::string content;
    content.reserve(static_cast<std::size_t>(status.st_size) + 1);
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw failure(errno);
        if (count == 0)
            break;
        if (progress)
            progress->check();
        content.append(buffer, static_cast<std::size_t>(count));
    }
    return content;
}

// Rows on their way from the reading thread, a few hundred at a time.
struct Batch {
    static constexpr std::size_t rows = 512;
    std::vector<std::string> values;
    std::vector<std::size_t> counts;
};

// The batches between the two threads, a few at most, so that the rows in flight stay a small
// part of the file; the reading thread's failure, if any, comes last.
class RowQueue {
public:
    struct Stopped {};

    // Waits for room; false when the taking side has stopped.
    bool push(Batch&& batch) {
        std::unique_lock<std::mutex> lock(mutex);
        room.wait(lock, [this] { return stopped || !bounded || batches.size() < capacity; });
        if (stopped)
            return false;
        batches.push_back(std::move(batch));
        ready.notify_one();
        return true;
    }
    // The reading is over, having failed when failure holds something.
    void finish(std::exception_ptr failure) {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        readingFailure = failure;
        ready.notify_one();
    }
    // The next batch; false at the end. Throws what the reading threw, after its rows.
    bool pop(Batch& batch) {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return finished || !batches.empty(); });
        if (batches.empty()) {
            if (readingFailure)
                std::rethrow_exception(readingFailure);
            return false;
        }
        batch = std::move(batches.front());
        batches.pop_front();
        room.notify_one();
        return true;
    }
    // Takes any number of batches: for a reading that runs before the taking.
    void unbound() {
        std::lock_guard<std::mutex> lock(mutex);
        bounded = false;
    }
    // The taking side takes no more.
    void stop() {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        room.notify_one();
    }

private:
    static constexpr std::size_t capacity = 8;
    std::mutex mutex;
    std::condition_variable ready, room;
    std::deque<Batch> batches;
    bool finished = false, stopped = false, bounded = true;
    std::exception_ptr readingFailure;
};

} // namespace

namespace csvImport {

ImportedBooks readFile(const std::string& path, ReadProgress* progress) {
    return read(path, contentOf(path, progress), progress);
}

ImportedBooks read(const std::string& name, const std::string& content, ReadProgress* progress) {
    ImportedBooks imported;
    // libcsv reads the rows in a thread of its own while this one makes them books: the two
    // halves take about as long each.
    RowQueue queue;
    auto readRows = [&] {
        Batch batch;
        std::exception_ptr failure;
        try {
            imported.blankRows = CsvReader::read(
                name, content,
                [&](std::vector<std::string>& values, std::size_t count, std::size_t) {
                    for (std::size_t i = 0; i < count; ++i)
                        batch.values.push_back(std::move(values[i]));
                    batch.counts.push_back(count);
                    if (batch.counts.size() == Batch::rows) {
                        if (!queue.push(std::move(batch)))
                            throw RowQueue::Stopped();
                        batch = Batch();
                    }
                },
                progress);
            queue.push(std::move(batch));
        } catch (const RowQueue::Stopped&) {
            // This side failed and is no longer taking rows.
        } catch (...) {
            failure = std::current_exception();
        }
        queue.finish(failure);
    };
    JoinedThread reader(readRows, [&] {
        // No room for a thread: the rows are all read first, then made books.
        queue.unbound();
        readRows();
    });
    try {
        std::optional<CsvLayout> layout;
        Batch batch;
        std::size_t row = 0;
        while (queue.pop(batch)) {
            if (progress)
                progress->check();
            std::string* values = batch.values.data();
            for (std::size_t count : batch.counts) {
                ++row;
                if (!layout) {
                    layout.emplace(std::vector<std::string>(values, values + count), count, name,
                                   CsvReader::lineOfFirstRow(content));
                    imported.layout = layout->name();
                } else {
                    const std::size_t fixed = layout->fixedCount();
                    if (fixed != 0 && count != fixed)
                        // A value split at a separator it should have held, or two run into
                        // one: the rows after it cannot be trusted either.
                        throw TransferFailure::valueCount(
                            name, CsvReader::lineOfRow(content, row), count, fixed);
                    ++imported.rows;
                    std::size_t size = imported.books.size();
                    // Rows in title order, as an export leaves them, go in at the end.
                    const auto book = imported.books.emplace_hint(
                        imported.books.end(), layout->bookOf(values, count, imported.joined));
                    if (imported.books.size() == size) {
                        ++imported.repeated;
                        imported.repeatedTitles.push_back(book->at(Book::keys()[Book::title]));
                    }
                }
                values += count;
            }
        }
        if (!layout)
            throw TransferFailure(TransferFailure::Kind::noHeader, name, 1);
    } catch (...) {
        // The reading stops, and is waited for as reader goes.
        queue.stop();
        throw;
    }
    reader.join();
    return imported;
}

} // namespace csvImport

}  // namespace folianto
