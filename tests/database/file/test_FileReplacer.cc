// The save: whatever happens on the way, books.txt holds the old catalogue or the new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <thread>

#include "database/file/FileIdentity.h"
#include "database/file/FileReplacer.h"
#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/Catalogues.h"
#include "tests/support/FaultyCalls.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace {

mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

// Runs body in a child process; returns its exit status, or -1 when it did not exit.
int inChild(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr uid_t nobody = 65534;

// Runs body in a child process as an unprivileged user, owner of dir, so that permission
// checks apply even when the tests run as root. Returns the child's exit status.
int asUnprivileged(const TempDir& dir, const std::function<int()>& body) {
    if (::geteuid() != 0)
        return inChild(body);
    if (::chown(dir.path().c_str(), nobody, nobody) != 0)
        return -1;
    return inChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return 99;
        return body();
    });
}

// Adds a book and says how it went: 0 saved, 1 "unable to save database", 2 anything else.
int tryAdd(const std::string& path, const Book& book) {
    try {
        TextDatabase database(path);
        bool added = database.add(book);
        return added ? 0 : 2;
    } catch (const Database::Error& error) {
        return std::string(error.what()) == "unable to save database" ? 1 : 2;
    } catch (...) {
        return 2;
    }
}

class FileReplacerTest : public CatalogueFileTest {
protected:
    FaultyCalls calls;
};

} // namespace

TEST_F(FileReplacerTest, KeepsTheFilesPermissionBits) {
    writeFile(path, duneEmma);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    TextDatabase database(path);
    database.add(Book("Beloved", "", "", ""));
    database.add(Book("Carrie", "", "", ""));
    EXPECT_EQ(modeOf(path) & 07777, 0640u);
}

TEST_F(FileReplacerTest, NewFileGetsTheUsualMode) {
    mode_t mask = ::umask(022);
    {
        TextDatabase database(path);
        database.add(Book("Beloved", "", "", ""));
    }
    ::umask(mask);
    EXPECT_EQ(modeOf(path) & 07777, 0644u);
}

TEST_F(FileReplacerTest, FollowsASymbolicLinkAndKeepsIt) {
    ASSERT_EQ(::mkdir(dir.file("shelf").c_str(), 0755), 0);
    writeFile(dir.file("shelf/catalogue.txt"), duneEmma);
    ASSERT_EQ(::symlink("shelf/catalogue.txt", path.c_str()), 0);
    {
        TextDatabase database(path);
        database.add(Book("Beloved", "", "", ""));
    }
    EXPECT_TRUE(S_ISLNK(modeOf(path)));
    EXPECT_EQ(readFile(dir.file("shelf/catalogue.txt")), "Beloved\n\n\n\n" + duneEmma);
    EXPECT_EQ(dir.listing(), "books.txt shelf");
    // Nothing stray beside the target either.
    EXPECT_EQ(::system(("test $(ls -A " + dir.file("shelf") + " | wc -l) -eq 1").c_str()), 0);
}

TEST_F(FileReplacerTest, DanglingLinkGetsItsTargetCreated) {
    ASSERT_EQ(::symlink("catalogue.txt", path.c_str()), 0);
    {
        TextDatabase database(path);
        database.add(Book("Beloved", "", "", ""));
    }
    EXPECT_TRUE(S_ISLNK(modeOf(path)));
    EXPECT_EQ(readFile(dir.file("catalogue.txt")), "Beloved\n\n\n\n");
}

TEST_F(FileReplacerTest, LinkLoopFailsTheSave) {
    writeFile(path, duneEmma);
    TextDatabase database(path, calls);
    ASSERT_EQ(::rename(path.c_str(), dir.file("kept.txt").c_str()), 0);
    ASSERT_EQ(::symlink("books.txt", path.c_str()), 0);
    EXPECT_THROW(database.add(Book("Beloved", "", "", "")), Database::Error);
    EXPECT_EQ(readFile(dir.file("kept.txt")), duneEmma);
    ASSERT_EQ(::unlink(path.c_str()), 0);
}

namespace {

// One step of the save, failed once.
struct FailingStep {
    const char* name;
    FaultyCalls::Call call;
    int error;
    int nth = 1;
};

class FailingStepTest : public FileReplacerTest,
                        public ::testing::WithParamInterface<FailingStep> {};

} // namespace

// Each step of the save, failed once: the old content stays, nothing is left beside it.
TEST_P(FailingStepTest, EveryFailingStepLeavesTheOldFileAndNoTemporary) {
    const FailingStep& c = GetParam();
    writeFile(path, duneEmma);
    TextDatabase database(path, calls);
    calls.failAt(c.call, c.nth, c.error);
    EXPECT_THROW(database.add(Book("Beloved", "", "", "")), Database::Error)
        << c.call << " " << c.error;
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma) << c.call;
    EXPECT_EQ(dir.listing(), "books.txt") << c.call;
    calls.reset();
    EXPECT_TRUE(database.add(Book("Beloved", "", "", ""))) << c.call;
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Beloved\n\n\n\n" + duneEmma);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStepTest,
    ::testing::Values(FailingStep{"stat_EIO", FaultyCalls::Stat, EIO},
                      FailingStep{"lstat_EIO", FaultyCalls::Lstat, EIO},
                      // The first open is the directory's, for the save's lock, and the
                      // second the file's for the look for writers (a lease), which a save
                      // can both do without; the third opens the file to write it.
                      FailingStep{"thirdOpen_EACCES", FaultyCalls::Open, EACCES, 3},
                      FailingStep{"createTemporary_ENOSPC", FaultyCalls::CreateTemporary, ENOSPC},
                      FailingStep{"fchmod_EPERM", FaultyCalls::Fchmod, EPERM},
                      FailingStep{"write_ENOSPC", FaultyCalls::Write, ENOSPC},
                      FailingStep{"write_EFBIG", FaultyCalls::Write, EFBIG},
                      FailingStep{"write_EIO", FaultyCalls::Write, EIO},
                      FailingStep{"fsync_EIO", FaultyCalls::Fsync, EIO},
                      // The first close ends the look for writers; the second is the new
                      // file's.
                      FailingStep{"close_EIO", FaultyCalls::Close, EIO, 2},
                      FailingStep{"rename_EXDEV", FaultyCalls::Rename, EXDEV}),
    CaseName());

TEST_F(FileReplacerTest, DirectoryThatTakesNoNewFileIsRewrittenInPlace) {
    writeFile(path, duneEmma);
    TextDatabase database(path, calls);
    calls.failAt(FaultyCalls::CreateTemporary, 1, EACCES, true);
    EXPECT_TRUE(database.add(Book("Beloved", "", "", "")));
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Beloved\n\n\n\n" + duneEmma);
    // A shorter catalogue leaves no old bytes behind.
    database.remove(Book("Beloved", "", "", ""));
    database.remove(Book("Emma", "", "", ""));
    database.save();
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Dune\nFrank Herbert\nSF\n\n");
    EXPECT_EQ(dir.listing(), "books.txt");
}

namespace {

// A fault in a rewrite in place, in a directory that takes no new file.
struct InPlaceFault {
    const char* name;
    std::string old;
    FaultyCalls::Call call;
    int error;
    bool writesNothing; // the fault comes before the first byte is written
};

void PrintTo(const InPlaceFault& c, std::ostream* out) {
    *out << c.name;
}

class InPlaceRewriteTest : public FileReplacerTest,
                           public ::testing::WithParamInterface<InPlaceFault> {};

} // namespace

// No space found before writing, or a failure after writing that puts the old content back.
TEST_P(InPlaceRewriteTest, AFailedRewriteLeavesTheOldFile) {
    const InPlaceFault& c = GetParam();
    writeFile(path, c.old);
    TextDatabase database(path, calls);
    calls.failAt(FaultyCalls::CreateTemporary, 1, EACCES, true);
    calls.failAt(c.call, 1, c.error);
    EXPECT_THROW(database.add(Book("Beloved", "", "", "")), Database::Error);
    EXPECT_PRED_FORMAT2(sameBytes, file(), c.old);
    if (c.writesNothing) {
        EXPECT_EQ(calls.count(FaultyCalls::Write), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, InPlaceRewriteTest,
                         ::testing::Values(InPlaceFault{"FindsNoSpace", duneEmma,
                                                        FaultyCalls::Fallocate, ENOSPC, true},
                                           InPlaceFault{"FailsAfterWriting", catalogueOf(40000),
                                                        FaultyCalls::Fsync, EIO, false}),
                         CaseName());

namespace {

// The two roads of a replace: a new file renamed over the old one, or, in a folder that takes
// no new file, the old one rewritten in place.
struct ReplaceRoad {
    const char* name;
    bool inPlace;
};

void PrintTo(const ReplaceRoad& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceOutcomeTest : public FileReplacerTest,
                           public ::testing::WithParamInterface<ReplaceRoad> {
protected:
    void SetUp() override {
        writeFile(path, duneEmma);
        if (GetParam().inPlace)
            calls.failAt(FaultyCalls::CreateTemporary, 1, EACCES, true);
    }

    static FileReplacer::Writer writing(const std::string& content) {
        return [content](std::ostream& out) { out << content; };
    }

    FileReplacer replacer{calls};
};

} // namespace

// One replacer, one replace after another: each says what it did, whatever the one before it
// did (stopped by its check, saved with the status of the file as written, saved without it,
// failed), and the status it gives is the file's.
TEST_P(ReplaceOutcomeTest, EachReplaceSaysWhatItDid) {
    FileReplacer::Options refused;
    refused.beforeReplacing = [] { return false; };
    refused.takeWrittenStatus = true;
    FileReplacer::Outcome outcome = replacer.replace(path, writing("Beloved\n\n\n\n"), refused);
    EXPECT_FALSE(outcome.saved);
    EXPECT_TRUE(outcome.overtaken);
    EXPECT_FALSE(outcome.written);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    EXPECT_EQ(dir.listing(), "books.txt");

    FileReplacer::Options noted;
    noted.beforeReplacing = [] { return true; };
    noted.takeWrittenStatus = true;
    outcome = replacer.replace(path, writing("Beloved\n\n\n\n"), noted);
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.overtaken);
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Beloved\n\n\n\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    ASSERT_TRUE(outcome.written);
    EXPECT_TRUE(FileIdentity::of(*outcome.written).same(FileIdentity::of(status)));

    outcome = replacer.replace(path, writing(duneEmma));
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.overtaken);
    EXPECT_FALSE(outcome.written);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);

    // The link's look fails: nothing is written.
    calls.failAt(FaultyCalls::Lstat, 1, EIO);
    outcome = replacer.replace(path, writing("Emma\n\n\n\n"), noted);
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.overtaken);
    EXPECT_FALSE(outcome.written);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    EXPECT_EQ(dir.listing(), "books.txt");
}

INSTANTIATE_TEST_SUITE_P(Roads, ReplaceOutcomeTest,
                         ::testing::Values(ReplaceRoad{"ByRename", false},
                                           ReplaceRoad{"InPlace", true}),
                         CaseName());

TEST_F(FileReplacerTest, UnprivilegedUserCases) {
    // Read-only file: never replaced, though its directory would allow it.
    writeFile(path, duneEmma);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    }
    EXPECT_EQ(asUnprivileged(dir, [&] { return tryAdd(path, Book("Beloved", "", "", "")); }), 1);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    EXPECT_EQ(modeOf(path) & 07777, 0444u);

    // Read-only directory, writable file: the file is rewritten in place.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    EXPECT_EQ(asUnprivileged(dir, [&] { return tryAdd(path, Book("Beloved", "", "", "")); }), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Beloved\n\n\n\n" + duneEmma);
    EXPECT_EQ(dir.listing(), "books.txt");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

    // Read-only by the time of the final save: reported, and the file keeps its content.
    writeFile(path, duneEmma);
    int status = asUnprivileged(dir, [&] {
        CapturedOutput output;
        {
            TextDatabase database(path);
            database.remove(Book("Dune", "", "", ""));
            ::chmod(path.c_str(), 0444);
        }
        return output.text() == "unable to save database\nunable to guarantee data consistensy"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    // Unreadable at start: no database, and the file is left alone.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    status = asUnprivileged(dir, [&] {
        try {
            TextDatabase database(path);
            return 1;
        } catch (const Database::Error& error) {
            return std::string(error.what()) == "unable to open database" ? 0 : 2;
        }
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
}

TEST_F(FileReplacerTest, FileSizeLimitFailsTheSaveWithoutKillingTheProgram) {
    std::string old = catalogueOf(2000);
    writeFile(path, old);
    int status = inChild([&] {
        // As the program does at its start: a write past the limit fails instead.
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = old.size() + 100;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 99;
        return tryAdd(path, Book("Zebra", std::string(200, 'z'), "", ""));
    });
    EXPECT_EQ(status, 1);
    EXPECT_PRED_FORMAT2(sameBytes, file(), old);
    EXPECT_EQ(dir.listing(), "books.txt");

    // The same where the file is rewritten in place: a write cut short at the limit would
    // leave it half rewritten.
    status = inChild([&] {
        // As the program does at its start: a write past the limit fails instead.
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = old.size() + 100;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 99;
        calls.failAt(FaultyCalls::CreateTemporary, 1, EACCES, true);
        TextDatabase database(path, calls);
        try {
            database.add(Book("Zebra", std::string(200, 'z'), "", ""));
        } catch (const Database::Error&) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_PRED_FORMAT2(sameBytes, file(), old);
}

TEST_F(FileReplacerTest, FullDiskFailsTheSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root; the injected ENOSPC cases run";
    std::string small = dir.file("small");
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    std::string books = small + "/books.txt";
    std::string old = catalogueOf(1000); // about 40 KiB of 256
    writeFile(books, old);
    {
        TextDatabase database(books);
        // Each failed save leaves the old file whole; the last one fails in the middle.
        int added = 0;
        for (int i = 0; i < 10; ++i) {
            try {
                database.add(Book("Big " + std::to_string(i), std::string(60000, 'x'), "", ""));
                ++added;
            } catch (const Database::Error& error) {
                EXPECT_STREQ(error.what(), "unable to save database");
            }
        }
        EXPECT_LT(added, 10);
        EXPECT_EQ(database.books().size(), 1000u + added);
        EXPECT_EQ(TextDatabase(books).books().size(), 1000u + added);
        EXPECT_EQ(::system(("test $(ls -A " + small + " | wc -l) -eq 1").c_str()), 0);
    }
    ::umount2(small.c_str(), MNT_DETACH);
}

TEST_F(FileReplacerTest, KilledSavesNeverTearTheFile) {
    // A child saves two catalogues in turn, over and over; it is killed at random moments.
    const std::string before = catalogueOf(10000);
    const Book extra("Title 0000000a", "extra", "", "");
    std::string after;
    auto cycleStart = std::chrono::steady_clock::now();
    {
        writeFile(path, before);
        TextDatabase database(path);
        database.add(extra);
        after = readFile(path);
        database.remove(extra);
        database.save();
    }
    // Kills spread over about one save cycle, however fast this machine saves.
    auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - cycleStart);
    ASSERT_EQ(readFile(path), before);

    std::mt19937 random(20261222);
    std::uniform_int_distribution<long> delay(0, cycle.count());
    int kills = 0, sawBefore = 0, sawAfter = 0;
    while (kills < 200) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TextDatabase database(path);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(1);
            for (;;) {
                database.add(extra);
                database.remove(extra);
                database.save();
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1); // the child has loaded the catalogue
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ++kills;
        std::string now = readFile(path);
        ASSERT_TRUE(now == before || now == after) << "torn after " << kills << " kills, "
                                                   << now.size() << " bytes";
        (now == before ? sawBefore : sawAfter)++;
    }
    // The temporary files of killed saves are never taken for the catalogue.
    std::size_t expected = readFile(path) == before ? 10000 : 10001;
    EXPECT_EQ(TextDatabase(path).books().size(), expected);
    EXPECT_EQ(::system(("rm -f " + FileReplacer::temporaryPrefix(path) + "*").c_str()), 0);
    std::cout << "save cycle " << cycle.count() << " us; " << kills << " kills: " << sawBefore << " times the old catalogue, " << sawAfter
              << " times the new one\n";
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

namespace {

// A folder that takes no new file but the state folder, and a signal sent to this very
// process right after the nth step that changes a file (a write, a sync, a reservation or a
// cut), so that every gap of a rewrite in place meets one.
class InterruptingCalls : public SystemCalls {
public:
    InterruptingCalls(std::string refusedFolder, int signal)
        : refusedFolder(std::move(refusedFolder)), signal(signal) {}

    int steps = 0;
    int interruptAt = 0; // none when 0

    int createTemporary(std::string& pathTemplate) override {
        if (FileReplacer::directoryOf(pathTemplate) == refusedFolder) {
            errno = EACCES;
            return -1;
        }
        return SystemCalls::createTemporary(pathTemplate);
    }
    ssize_t write(int fd, const char* data, size_t size) override {
        return step(SystemCalls::write(fd, data, size));
    }
    int fsync(int fd) override {
        return static_cast<int>(step(SystemCalls::fsync(fd)));
    }
    int fallocate(int fd, off_t size) override {
        return static_cast<int>(step(SystemCalls::fallocate(fd, size)));
    }
    int ftruncate(int fd, off_t size) override {
        return static_cast<int>(step(SystemCalls::ftruncate(fd, size)));
    }

private:
    ssize_t step(ssize_t result) {
        if (++steps == interruptAt)
            ::kill(::getpid(), signal);
        return result;
    }

    std::string refusedFolder;
    int signal;
};

} // namespace

// The import of many books into a catalogue that is rewritten in place, a signal after each of
// its steps in turn: it ends the process only once the rewrite is whole and synced, and the
// copy of the old catalogue, kept meanwhile in the state folder, is gone.
TEST_F(FileReplacerTest, NoSignalCutsARewriteInPlace) {
    const std::string before = catalogueOf(6000);
    BookSet adding;
    for (int i = 0; i < 3000; ++i)
        adding.insert(Book("Added " + std::to_string(100000 + i), "author", "", "note"));
    TempDir state;
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const std::string previousStateHome = stateHome ? stateHome : "";
    ASSERT_EQ(::setenv("XDG_STATE_HOME", state.path().c_str(), 1), 0);
    std::string after;
    int steps = 0;
    {
        writeFile(path, before);
        InterruptingCalls counting(dir.path(), SIGINT);
        TextDatabase database(path, counting);
        database.leaveFileAtEnd();
        BookSet books = adding;
        database.addAll(books);
        after = file();
        steps = counting.steps;
    }
    ASSERT_GT(after.size(), before.size());
    ASSERT_GE(steps, 4);
    int gaps = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (int at = 1; at <= steps; ++at, ++gaps) {
            writeFile(path, before);
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // As an import runs: nothing holds the signals but the save itself.
                sigset_t none;
                sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                ::signal(signal, SIG_DFL);
                InterruptingCalls calls(dir.path(), signal);
                TextDatabase database(path, calls);
                database.leaveFileAtEnd();
                calls.steps = 0;
                calls.interruptAt = at;
                BookSet books = adding;
                database.addAll(books);
                ::_exit(0); // the signal never came: a test failure below
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            SCOPED_TRACE(testing::Message() << "signal " << signal << " after step " << at);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_PRED_FORMAT2(sameBytes, file(), after);
            EXPECT_TRUE(std::filesystem::is_empty(state.path() + "/folianto"));
            EXPECT_EQ(dir.listing(), "books.txt");
            if (HasFailure())
                break;
        }
    }
    if (stateHome)
        ::setenv("XDG_STATE_HOME", previousStateHome.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    std::cout << gaps << " signals, one after each of the " << steps
              << " steps of a rewrite in place\n";
}

// The folder that the temporary files, the lock and the sweep of leftovers go to.
struct FolderCase {
    const char* path;
    const char* folder;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << '"' << c.path << '"';
}

class FolderOfPath : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderOfPath, IsWhatStandsBeforeTheLastSlash) {
    EXPECT_EQ(FileReplacer::directoryOf(GetParam().path), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Paths, FolderOfPath,
                         ::testing::Values(FolderCase{"books.txt", "."},
                                           FolderCase{"/books.txt", "/"},
                                           FolderCase{"/home/u/books.txt", "/home/u"},
                                           FolderCase{"shelf/books.txt", "shelf"},
                                           FolderCase{"./books.txt", "."},
                                           FolderCase{"a//books.txt", "a/"}));

}  // namespace folianto
