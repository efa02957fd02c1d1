// The built program over a "books.txt" that is no regular file: a named pipe, a link to a
// device. It must neither wait for the pipe nor read the device without end: the window comes
// with its message for a catalogue it cannot read, works as without a database, and leaves
// the pipe and the device as they were.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/app/ProgramTest.h"

using namespace program;

TEST_F(ProgramTest, APipeOrADeviceAsTheCatalogueIsNeitherWaitedForNorRead) {
    const std::string path = dir.file("books.txt");
    int reader = -1;
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> untouched;
    };
    const Case cases[] = {
        {"a named pipe",
         [&] {
             ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
             // A reader at the other end: an open for writing, or a byte written, would show.
             reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(reader, 0);
         },
         [&] {
             struct stat status {};
             pollfd events{reader, POLLIN, 0};
             bool quiet = ::poll(&events, 1, 0) == 0; // no byte, no writer come and gone
             ::close(reader);
             return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode) && quiet;
         }},
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         [&] {
             std::error_code error;
             return std::filesystem::read_symlink(path, error) == "/dev/zero";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        c.make();
        start();
        answerMessage(); // "unable to open database", with the window
        type({"Dune", "", "", ""});
        for (Focus action : {program::search, program::add, program::remove}) {
            press(action);
            answerMessage();
        }
        quit();
        EXPECT_EQ(exitStatus(), 0);
        EXPECT_TRUE(c.untouched()) << "touched";
        EXPECT_EQ(dir.listing(), "books.txt");
        EXPECT_EQ(readFile(outputs.file("stdout")), "");
    }
}
