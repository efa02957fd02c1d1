// The window's look at a file in a shared folder, on a local file: what it takes for a change
// and what not. (That each look reads what a server holds is tested on the shares of
// tests/app.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "core/PolledFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace {

// A save as long ago as that many seconds, to the second as SFTP gives times.
void dateBack(const std::string& path, std::time_t seconds) {
    const std::time_t then = std::time(nullptr) - seconds;
    struct timespec times[2] = {{then, 0}, {then, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The same number of bytes, one of them another, at the same time as before.
void rewriteInTheSameSecond(const std::string& path, char byte, std::size_t at) {
    struct stat before {};
    ::stat(path.c_str(), &before);
    std::string content = readFile(path);
    content[at] = byte;
    writeFile(path, content);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

struct Change {
    const char* name;
    // What happens to the file, books.txt in folder, between two looks.
    std::function<void(const std::string& path)> make;
    bool seen;
    // Starts from a catalogue larger than the two ends that a look digests.
    bool large = false;
};

void PrintTo(const Change& c, std::ostream* out) {
    *out << c.name;
}

const std::string book = "Dune\nFrank Herbert\nScience fiction\n\n";

// A catalogue larger than both ends that a look digests together.
std::string large() {
    std::string text;
    while (text.size() < 300000)
        text += book;
    return text;
}

class PolledFileTest : public ::testing::TestWithParam<Change> {
protected:
    TempDir dir;
    const std::string path = dir.file("books.txt");
};

TEST_P(PolledFileTest, ALookTellsAChangeFromNone) {
    const Change& c = GetParam();
    writeFile(path, c.large ? large() : book + book);
    dateBack(path, 1);
    PolledFile polled(path);
    EXPECT_FALSE(polled.changed()) << "the first look has nothing to compare with";
    c.make(path);
    EXPECT_EQ(polled.changed(), c.seen);
    EXPECT_FALSE(polled.changed()) << "a change is told once";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PolledFileTest,
    ::testing::Values(
        Change{"nothing", [](const std::string&) {}, false},
        Change{"a book added", [](const std::string& path) { writeFile(path, book + book + book); },
               true},
        Change{"another file renamed over it",
               [](const std::string& path) {
                   writeFile(path + ".new", book + book);
                   std::filesystem::rename(path + ".new", path);
               },
               true},
        Change{"removed", [](const std::string& path) { std::filesystem::remove(path); }, true},
        Change{"rewritten in the same second with the same size",
               [](const std::string& path) { rewriteInTheSameSecond(path, 'X', 1); }, true},
        Change{
            "a large file rewritten in the same second at its end",
            [](const std::string& path) { rewriteInTheSameSecond(path, 'X', large().size() - 2); },
            true, true}),
    CaseName());

TEST(PolledFile, ALookThatCouldNotBeTakenInIsToldAgain) {
    TempDir dir;
    const std::string path = dir.file("books.txt");
    writeFile(path, book);
    PolledFile polled(path);
    polled.changed();
    writeFile(path, book + book);
    ASSERT_TRUE(polled.changed());
    polled.unseen();
    EXPECT_TRUE(polled.changed());
    EXPECT_FALSE(polled.changed());
}

} // namespace

} // namespace folianto
