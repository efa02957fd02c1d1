// The built program over a "books.txt" that is no regular file: a named pipe, a link to a
// device. It must neither wait for the pipe nor read the device without end: the window comes
// with its message for a catalogue it cannot read, works as without a database, and leaves
// the pipe and the device as they were.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"

namespace folianto {

using namespace program;

namespace {

enum Kind { NamedPipe, DeviceLink };

// What stands in the place of books.txt.
struct NotRegular {
    const char* name;
    Kind kind;
};

class NotRegularTest : public ProgramTest, public ::testing::WithParamInterface<NotRegular> {
protected:
    void make() {
        if (GetParam().kind == NamedPipe) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            // A reader at the other end: an open for writing, or a byte written, would show.
            reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        } else {
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        }
    }
    bool untouched() {
        if (GetParam().kind == NamedPipe) {
            struct stat status {};
            pollfd events{reader, POLLIN, 0};
            bool quiet = ::poll(&events, 1, 0) == 0; // no byte, no writer come and gone
            ::close(reader);
            return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode) && quiet;
        }
        std::error_code error;
        return std::filesystem::read_symlink(path, error) == "/dev/zero";
    }

    int reader = -1;
};

TEST_P(NotRegularTest, APipeOrADeviceAsTheCatalogueIsNeitherWaitedForNorRead) {
    make();
    start();
    answerMessage(); // "unable to open database", with the window
    type({"Dune", "", "", ""});
    for (Focus action : {program::search, program::add, program::remove}) {
        press(action);
        if (action == add)
            addFailed();
        else
            answerMessage();
    }
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_TRUE(untouched()) << "touched";
    EXPECT_EQ(dir.listing(), "books.txt");
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
}

INSTANTIATE_TEST_SUITE_P(Files, NotRegularTest,
                         ::testing::Values(NotRegular{"a named pipe", NamedPipe},
                                           NotRegular{"a link to /dev/zero", DeviceLink}),
                         CaseName());

} // namespace

}  // namespace folianto
