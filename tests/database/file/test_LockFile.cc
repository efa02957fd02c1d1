// The lock file that the saves of several machines take turns under, on a local disk made to
// look like a network share's folder: each process's calls say the folder is shared and its
// kernel lock holds nothing, as a lock taken on one machine is not seen on another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "database/file/LockFile.h"
#include "database/TextDatabase.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFile.h"
#include "tests/support/FaultyCalls.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace folianto {

namespace {

// A bound short enough for a refused save to be quick.
const FileWaits briefly{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                                  std::chrono::milliseconds(400)};
const FileWaits soon{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                               std::chrono::milliseconds(5000)};

// The calls of a process on one machine of several that share the folder.
class OneMachine : public FaultyCalls {
public:
    OneMachine() {
        pretendShared(true);
        failAt(Flock, 1, ENOLCK, true);
    }
};

std::string hostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A process number that no process has: a child's, once it has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Sets the file's (or link's) times that many seconds back.
void age(const std::string& path, int seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::string lockOf(const std::string& host, pid_t pid) {
    return "folianto lock\nhost=" + host + "\npid=" + std::to_string(pid) + "\ntime=1.0\n";
}

// The same, naming the time now.
std::string lockNow(const std::string& host, pid_t pid) {
    return "folianto lock\nhost=" + host + "\npid=" + std::to_string(pid) +
           "\ntime=" + std::to_string(::time(nullptr)) + ".0\n";
}

} // namespace

class LockFileTest : public ::testing::Test, protected CatalogueFile {};

// Four processes, as four importers on two machines, each adding books one save at a time:
// every book that a save confirmed is in the file, and no lock file or breaker is left.
TEST_F(LockFileTest, SavesOfSeveralMachinesTakeTurnsAndLoseNoBook) {
    writeFile(path, "");
    constexpr int processes = 4, books = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failed = 0;
            {
                OneMachine calls;
                TextDatabase database(path, calls, soon);
                for (int b = 0; b < books; ++b) {
                    try {
                        if (!database.add(Book("Book " + std::to_string(p) + "-" +
                                                   std::to_string(100 + b),
                                               "", "", "")))
                            ++failed;
                    } catch (const Database::Error&) {
                        ++failed;
                    }
                }
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save was refused";
    }
    BookSet held = TextDatabase::readCatalogue(path);
    EXPECT_EQ(held.size(), static_cast<std::size_t>(processes * books));
    EXPECT_EQ(dir.listing(), "books.txt");
}

namespace {

// A lock file that another save left, and whether a save takes it over or waits for it.
struct Left {
    const char* name;
    // Writes what is left at the lock file's name.
    void (*leave)(const std::string& lock, const std::string& folder);
    bool takenOver;
};

class LeftLockTest : public ::testing::TestWithParam<Left>, protected CatalogueFile {};

} // namespace

TEST_P(LeftLockTest, IsTakenOverWhenStaleAndWaitedForOtherwise) {
    const Left& left = GetParam();
    writeFile(path, "Dune\n\n\n\n");
    writeFile(dir.file("precious"), "precious\n");
    const std::string lock = LockFile::nameFor(path);
    OneMachine calls;
    TextDatabase database(path, calls, briefly);
    left.leave(lock, dir.path());
    struct stat before {};
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
    bool saved = false;
    try {
        saved = database.add(Book("Emma", "", "", ""));
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "unable to save database");
    }
    EXPECT_EQ(saved, left.takenOver);
    EXPECT_EQ(file(), left.takenOver ? "Dune\n\n\n\nEmma\n\n\n\n" : "Dune\n\n\n\n");
    // Never written through: a link's file keeps its bytes.
    EXPECT_EQ(readFile(dir.file("precious")), "precious\n");
    struct stat after {};
    const bool lockLeft = ::lstat(lock.c_str(), &after) == 0;
    EXPECT_EQ(lockLeft, !left.takenOver);
    if (lockLeft) {
        EXPECT_EQ(after.st_ino, before.st_ino);
        ::unlink(lock.c_str());
    }
    EXPECT_EQ(dir.listing(), "books.txt precious");
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, LeftLockTest,
    ::testing::Values(
        Left{"a killed save of this host",
             [](const std::string& lock, const std::string&) {
                 writeFile(lock, lockOf(hostName(), endedProcess()));
             },
             true},
        Left{"a save of another host, unchanged for a minute",
             [](const std::string& lock, const std::string&) {
                 writeFile(lock, lockOf("elsewhere", 1));
                 age(lock, 60);
             },
             true},
        Left{"an empty one, unchanged for a minute",
             [](const std::string& lock, const std::string&) {
                 writeFile(lock, "");
                 age(lock, 60);
             },
             true},
        Left{"a link, unchanged for a minute",
             [](const std::string& lock, const std::string& folder) {
                 ASSERT_EQ(::symlink((folder + "/precious").c_str(), lock.c_str()), 0);
                 age(lock, 60);
             },
             true},
        Left{"a killed save's breaker beside a stale lock",
             [](const std::string& lock, const std::string&) {
                 writeFile(lock, lockOf("elsewhere", 1));
                 age(lock, 60);
                 // The first breaker of that lock, named after its bytes and time.
                 struct stat status {};
                 ASSERT_EQ(::lstat(lock.c_str(), &status), 0);
                 char key[40];
                 std::snprintf(key, sizeof key, "%016zx%016llx",
                               std::hash<std::string>()(lockOf("elsewhere", 1)),
                               static_cast<unsigned long long>(status.st_mtim.tv_sec) *
                                       1000000000ULL +
                                   static_cast<unsigned long long>(status.st_mtim.tv_nsec));
                 const std::string breaker = lock + ".break-" + key + "-1";
                 writeFile(breaker, "");
                 age(breaker, 60);
             },
             true},
        Left{"a running save of another host",
             [](const std::string& lock, const std::string&) {
                 writeFile(lock, lockOf("elsewhere", 1));
             },
             false},
        Left{"a running save of this host",
             [](const std::string& lock, const std::string&) {
                 writeFile(lock, lockOf(hostName(), ::getppid()));
             },
             false},
        Left{"a running save of another host, shown with an old status",
             [](const std::string& lock, const std::string&) {
                 writeFile(lock, lockNow("elsewhere", 1));
                 age(lock, 60);
             },
             false},
        Left{"a fresh link",
             [](const std::string& lock, const std::string& folder) {
                 ASSERT_EQ(::symlink((folder + "/precious").c_str(), lock.c_str()), 0);
             },
             false}),
    CaseName());

// Another machine holds the lock, and the server refuses this save's exclusive creation of
// it with an error that is not EEXIST (sshfs: EPERM): the lock is there, so it is waited for,
// and the save goes through once the holder has removed it.
TEST_F(LockFileTest, AHeldLockWhoseCreationIsRefusedWithAnotherErrorIsWaitedFor) {
    writeFile(path, "Dune\n\n\n\n");
    const std::string lock = LockFile::nameFor(path);
    OneMachine calls;
    calls.refuse(FaultyCalls::Refusal::ExclusiveCreation);
    TextDatabase database(path, calls, briefly);
    const std::string held = lockNow("elsewhere", 1);
    writeFile(lock, held);
    try {
        database.add(Book("Emma", "", "", ""));
        ADD_FAILURE() << "saved while another machine held the lock";
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "unable to save database");
    }
    EXPECT_EQ(file(), "Dune\n\n\n\n");
    EXPECT_EQ(readFile(lock), held);
    ASSERT_EQ(::unlink(lock.c_str()), 0);
    // Gone: the creation succeeds, as the server allows it for a new name.
    EXPECT_TRUE(database.add(Book("Emma", "", "", "")));
    EXPECT_EQ(file(), "Dune\n\n\n\nEmma\n\n\n\n");
    EXPECT_EQ(dir.listing(), "books.txt");
}

namespace {

// A server that refuses the rename over the file as busy (an SMB server while another client
// has the file open): for a few tries, or for good.
struct Busy {
    const char* name;
    int refusals; // 0: for good
};

class BusyRenameTest : public ::testing::TestWithParam<Busy>, protected CatalogueFile {};

} // namespace

TEST_P(BusyRenameTest, IsTriedAgainWithinTheBound) {
    const Busy& busy = GetParam();
    writeFile(path, "Dune\n\n\n\n");
    OneMachine calls;
    TextDatabase database(path, calls, briefly);
    if (busy.refusals > 0)
        calls.failFrom(FaultyCalls::Rename, 1, busy.refusals, EBUSY);
    else
        calls.failAt(FaultyCalls::Rename, 1, EBUSY, true);
    bool saved = false;
    try {
        saved = database.add(Book("Emma", "", "", ""));
    } catch (const Database::Error& error) {
        EXPECT_STREQ(error.what(), "unable to save database");
    }
    EXPECT_EQ(saved, busy.refusals > 0);
    EXPECT_EQ(file(), saved ? "Dune\n\n\n\nEmma\n\n\n\n" : "Dune\n\n\n\n");
    if (saved)
        EXPECT_EQ(calls.count(FaultyCalls::Rename), busy.refusals + 1);
    else
        EXPECT_GT(calls.count(FaultyCalls::Rename), 2);
    // Neither the new file nor the lock file is left.
    EXPECT_EQ(dir.listing(), "books.txt");
}

INSTANTIATE_TEST_SUITE_P(Refused, BusyRenameTest,
                         ::testing::Values(Busy{"a few times", 5}, Busy{"for good", 0}),
                         CaseName());

// Another user's lock file in a folder that every user may write to (1777), kept fresh, as
// one planted to keep this user from saving: it is not gone by, and the save goes on under
// the folder's lock, leaving that file as it is.
TEST_F(LockFileTest, AnotherUsersLockInAStickyFolderBlocksNoSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's file needs root";
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    writeFile(path, "Dune\n\n\n\n");
    const std::string lock = LockFile::nameFor(path);
    writeFile(lock, lockOf("elsewhere", 1));
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    OneMachine calls;
    TextDatabase database(path, calls, briefly);
    EXPECT_TRUE(database.add(Book("Emma", "", "", "")));
    EXPECT_EQ(file(), "Dune\n\n\n\nEmma\n\n\n\n");
    EXPECT_EQ(readFile(lock), lockOf("elsewhere", 1));
    EXPECT_EQ(dir.listing(), "books.txt books.txt.lock");
}

// Another machine saved the file while this one's file system still shows the status from
// before (sshfs keeps it for 20 s): the save decides from what the file holds, and merges.
TEST_F(LockFileTest, ASaveOnASharedFolderGoesByTheBytesNotAKeptStatus) {
    writeFile(path, "Dune\n\n\n\nEmma\n\n\n\n");
    OneMachine calls;
    TextDatabase database(path, calls, soon);
    calls.keepStatus(path);
    // The other machine's save: a new file of the same size renamed over this one.
    const std::string other = dir.file("other");
    writeFile(other, "Dune\n\n\n\nEmmy\n\n\n\n");
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    EXPECT_TRUE(database.add(Book("Walden", "", "", "")));
    EXPECT_EQ(file(), "Dune\n\n\n\nEmmy\n\n\n\nWalden\n\n\n\n");
    // And then, no longer changed, the next one writes at once.
    EXPECT_TRUE(database.add(Book("Beloved", "", "", "")));
    EXPECT_EQ(file(), "Beloved\n\n\n\nDune\n\n\n\nEmmy\n\n\n\nWalden\n\n\n\n");
}

}  // namespace folianto
