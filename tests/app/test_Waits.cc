// The built program beside other programs that make it wait: a writer that rewrites books.txt
// in place and pauses between two records, and a process that holds the folder's lock. Every
// wait ends, a signal ends it at once, and no book of the other program is written over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/InPlaceWriter.h"
#include "tests/support/SameBytes.h"
#include "tests/support/WaitUntil.h"

namespace folianto {

namespace program {

namespace {

// A catalogue of that many books in title order, as a save writes it.
std::string catalogue(int books) {
    std::string text;
    char title[32];
    for (int i = 0; i < books; ++i) {
        std::snprintf(title, sizeof title, "Volume %04d", i);
        text += std::string(title) + "\nAuthor " + std::to_string(i % 97) + "\nGenre " +
                std::to_string(i % 7) + "\n\n";
    }
    return text;
}

const std::string theWriters = catalogue(1000);
const std::string failureLines = "unable to save database\nunable to guarantee data consistensy";

// The times a file is closed after reading (inotify), from when the object is made.
class Reads {
public:
    explicit Reads(const std::string& path)
        : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch(::inotify_add_watch(fd, path.c_str(), IN_CLOSE_NOWRITE)) {}
    ~Reads() {
        ::close(fd);
    }
    Reads(const Reads&) = delete;
    Reads& operator=(const Reads&) = delete;

    bool watching() const {
        return fd >= 0 && watch >= 0;
    }
    // Waits for the next one.
    bool next() {
        return waitUntil("a change to the watched file", [&] {
            alignas(inotify_event) char events[4096];
            return ::read(fd, events, sizeof events) > 0;
        });
    }

private:
    int fd;
    int watch;
};

// The folder's lock as every save takes it (flock on the folder), held by this process while
// the object lives.
class HeldLock {
public:
    explicit HeldLock(const std::string& folder)
        : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~HeldLock() {
        release();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool take() {
        return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    }
    void release() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

// What the program waits for when the signal that ends it comes.
enum class Waiting { ForAWriterAtStartUp, ForTheLockAtTheEnd, ForTheLockInAnAdd };

struct Ending {
    const char* name;
    Waiting waiting;
    int signal;
};

void PrintTo(const Ending& c, std::ostream* out) {
    *out << c.name;
}

} // namespace

using WaitTest = ProgramTest;

class SignalDuringAWait : public ProgramTest, public ::testing::WithParamInterface<Ending> {};

// The run ends at once as Quit does when its save fails: status 1, the two lines; the other
// program's books are all there once it is done.
TEST_P(SignalDuringAWait, EndsTheRunAtOnceAndLosesNoBook) {
    const Ending& c = GetParam();
    writeFile(path, theWriters);
    InPlaceWriter writer(path);
    HeldLock lock(dir.path());
    if (c.waiting == Waiting::ForAWriterAtStartUp) {
        writer.rewriteRecords(500);
        Reads reads(path);
        ASSERT_TRUE(reads.watching());
        start();
        // The program has read the half: it waits for the writer, which holds the file open.
        ASSERT_TRUE(reads.next()) << "the program never read books.txt";
    } else {
        start();
        mainWindowOnly();
        ASSERT_TRUE(lock.take());
        if (c.waiting == Waiting::ForTheLockInAnAdd) {
            type({"Waiting", "", "", ""});
            press(add);
        }
    }
    ASSERT_EQ(::kill(pid, c.signal), 0);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(readFile(outputs.file("stdout")), failureLines);
    writer.finish();
    lock.release();
    EXPECT_PRED_FORMAT2(sameBytes, file(), theWriters);
    EXPECT_EQ(dir.listing(), "books.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Waits, SignalDuringAWait,
    ::testing::Values(Ending{"SIGTERMForAWriterAtStartUp", Waiting::ForAWriterAtStartUp, SIGTERM},
                      Ending{"SIGINTForAWriterAtStartUp", Waiting::ForAWriterAtStartUp, SIGINT},
                      Ending{"SIGHUPForAWriterAtStartUp", Waiting::ForAWriterAtStartUp, SIGHUP},
                      Ending{"SIGTERMForTheLockAtTheEnd", Waiting::ForTheLockAtTheEnd, SIGTERM},
                      Ending{"SIGINTForTheLockAtTheEnd", Waiting::ForTheLockAtTheEnd, SIGINT},
                      Ending{"SIGTERMForTheLockInAnAdd", Waiting::ForTheLockInAnAdd, SIGTERM}),
    CaseName());

// Started while the writer pauses between two records, the window lists the whole catalogue
// once the writer is done, and its end saves it whole.
TEST_F(WaitTest, AWindowStartedDuringAWritersPauseListsItsBooksOnceItIsDone) {
    writeFile(path, theWriters);
    InPlaceWriter writer(path);
    writer.rewriteRecords(500);
    Reads reads(path);
    ASSERT_TRUE(reads.watching());
    start();
    ASSERT_TRUE(reads.next()) << "the program never read books.txt";
    writer.finish();
    mainWindowOnly();
    type({"Volume 0999", "", "", ""});
    press(search);
    handled();
    press(remove);
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), catalogue(999));
}

// A command that reads the catalogue, started during the writer's pause.
struct Command {
    const char* name;
    bool imports; // else it exports
};

void PrintTo(const Command& c, std::ostream* out) {
    *out << c.name;
}

class ACommandDuringAWritersPause : public ProgramTest,
                                    public ::testing::WithParamInterface<Command> {};

// It waits for the writer: an import saves every one of the writer's books besides the one
// imported, an export writes every one of them.
TEST_P(ACommandDuringAWritersPause, TakesEveryBookOfTheWriter) {
    const Command& c = GetParam();
    writeFile(path, theWriters);
    const std::string csv = outputs.file(c.imports ? "new.csv" : "out.csv");
    if (c.imports)
        writeFile(csv, "title,author,genre,misc\nWaited,Someone,,\n");
    InPlaceWriter writer(path);
    writer.rewriteRecords(500);
    Reads reads(path);
    ASSERT_TRUE(reads.watching());
    start({c.imports ? "--import" : "--export", csv});
    ASSERT_TRUE(reads.next()) << "the command never read books.txt";
    writer.finish();
    EXPECT_EQ(exitStatus(), 0) << readFile(outputs.file("stderr"));
    if (c.imports) {
        EXPECT_PRED_FORMAT2(sameBytes, file(), theWriters + "Waited\nSomeone\n\n\n");
    } else {
        EXPECT_EQ(readFile(outputs.file("stdout")), "Exported 1000 books to " + csv + ".\n");
        const std::string exported = readFile(csv);
        EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 1001);
        EXPECT_PRED_FORMAT2(sameBytes, file(), theWriters);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, ACommandDuringAWritersPause,
                         ::testing::Values(Command{"Import", true}, Command{"Export", false}),
                         CaseName());

// An add while another process holds the folder's lock says that the book was not saved once
// the bound has passed; the window answers as ever, and saves once the lock is free.
TEST_F(WaitTest, AnAddWhileTheLockIsHeldSaysSoAndTheWindowStaysUsable) {
    writeFile(path, beowulf + emma);
    start();
    mainWindowOnly();
    HeldLock lock(dir.path());
    ASSERT_TRUE(lock.take());
    type({"Dune", "Frank Herbert", "Science fiction", ""});
    press(add);
    addFailed();
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma);
    lock.release();
    press(add);
    handled();
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + dune + emma);
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
}

namespace {

// When a program that opened books.txt to append and has not written yet meets the window.
enum class Meets { anAdd, aQuit, theSessionsEnd };

struct Appending {
    const char* name;
    Meets meets;
};

class AnAppenderThatHasNotWritten : public ProgramTest,
                                    public ::testing::WithParamInterface<Appending> {};

} // namespace

// `exec 3>>books.txt; sleep 1; printf ... >&3`: no save renames a new file over the one it
// holds, which would take its book away. An add and a quit wait for it and merge its book;
// the session's end waits for no other program, and ends at once saying that its save failed
// (the delete was not saved), the appender's book kept.
TEST_P(AnAppenderThatHasNotWritten, IsWaitedForAndItsBookKept) {
    const Appending& c = GetParam();
    const std::string walden = "Walden\n\n\n\n", beloved = "Beloved\n\n\n\n";
    writeFile(path, beowulf + dune + emma);
    start();
    mainWindowOnly();
    if (c.meets != Meets::anAdd) {
        type({"Dune", "", "", ""});
        press(remove);
        handled();
    }
    const std::string ready = outputs.file("ready");
    const std::string script = "cd '" + dir.path() + "' && exec 3>>books.txt && : > '" + ready +
                               "' && sleep 1 && printf 'Walden\\n\\n\\n\\n' >&3";
    const pid_t appender = ::fork();
    ASSERT_GE(appender, 0);
    if (appender == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(waitUntil("the appender to open books.txt",
                          [&] { return ::access(ready.c_str(), F_OK) == 0; }));
    if (c.meets == Meets::anAdd) {
        type({"Beloved", "", "", ""});
        press(add);
        handled();
    } else if (c.meets == Meets::aQuit) {
        quit();
    } else {
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(appender, &status, 0), appender);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (c.meets == Meets::anAdd) {
        EXPECT_PRED_FORMAT2(sameBytes, file(), beloved + beowulf + dune + emma + walden);
        quit();
    }
    const bool ended = c.meets == Meets::theSessionsEnd;
    EXPECT_EQ(exitStatus(), ended ? 1 : 0);
    EXPECT_EQ(readFile(outputs.file("stdout")), ended ? failureLines : "");
    const std::string wanted = c.meets == Meets::anAdd  ? beloved + beowulf + dune + emma + walden
                               : c.meets == Meets::aQuit ? beowulf + emma + walden
                                                         : beowulf + dune + emma + walden;
    EXPECT_PRED_FORMAT2(sameBytes, file(), wanted);
    EXPECT_EQ(dir.listing(), "books.txt");
}

INSTANTIATE_TEST_SUITE_P(Saves, AnAppenderThatHasNotWritten,
                         ::testing::Values(Appending{"before a click", Meets::anAdd},
                                           Appending{"before Quit", Meets::aQuit},
                                           Appending{"before SIGTERM", Meets::theSessionsEnd}),
                         CaseName());

} // namespace program

}  // namespace folianto
