// One books.txt saved by more than this database: another window on it, a sync tool that
// renames its copy over it. No book that either confirmed is lost, no deleted one comes back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFileTest.h"
#include "tests/support/Catalogues.h"
#include "tests/support/FaultyCalls.h"
#include "tests/support/FlockAwaited.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace folianto {

namespace {

std::string record(const std::string& title, const std::string& author = "") {
    return title + "\n" + author + "\n\n\n";
}

class MergeTest : public CatalogueFileTest {
protected:
    FaultyCalls calls;

    // What a sync tool does: the new copy written beside the file and renamed over it.
    void renameOver(const std::string& content) {
        std::string copy = dir.file(".syncing.books.txt.tmp");
        writeFile(copy, content);
        ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
    }
};

enum Op { Add, Remove, Save, Quit };
struct Step {
    int window; // 0 or 1
    Op op;
    const char* title;
    int result; // add: 1 or 0; remove: the count; otherwise unused
};
struct TwoWindows {
    const char* name;
    std::vector<Step> steps;
    const char* file;   // the titles in the file once both have quit
    const char* author; // the author of the checked title at the end, when it is there
    const char* checked = "Shared";
};

class TwoWindowsTest : public MergeTest, public ::testing::WithParamInterface<TwoWindows> {};

} // namespace

// Two windows on one file, driven in turn; each step's result and the file at the end.
TEST_P(TwoWindowsTest, TwoWindowsKeepEachOthersBooks) {
    const TwoWindows& c = GetParam();
    writeFile(path, duneEmma);
    std::unique_ptr<TextDatabase> windows[2] = {std::make_unique<TextDatabase>(path),
                                                std::make_unique<TextDatabase>(path)};
    const char* authors[2] = {"by A", "by B"};
    for (const Step& step : c.steps) {
        TextDatabase& window = *windows[step.window];
        switch (step.op) {
        case Add:
            EXPECT_EQ(window.add(Book(step.title, authors[step.window], "", "")),
                      step.result == 1)
                << step.title;
            break;
        case Remove:
            EXPECT_EQ(window.remove(Book(step.title, "", "", "")),
                      static_cast<std::size_t>(step.result));
            break;
        case Save:
            window.save();
            break;
        case Quit:
            windows[step.window].reset();
            break;
        }
    }
    windows[0].reset();
    windows[1].reset();
    EXPECT_EQ(titlesInFile(path), c.file);
    if (*c.author) {
        BookSet after = TextDatabase(path).books();
        auto found = after.find(Book(c.checked, "", "", ""));
        ASSERT_NE(found, after.end());
        EXPECT_EQ(found->get("author"), c.author);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TwoWindowsTest,
    ::testing::Values(
        TwoWindows{"an add in each",
         {{0, Add, "From A", 1}, {1, Add, "From B", 1}},
         "Dune,Emma,From A,From B",
         ""},
        TwoWindows{"a delete in A, an add in B, A quits",
         {{0, Remove, "Dune", 1}, {1, Add, "From B", 1}, {0, Quit, "", 0}},
         "Emma,From B",
         ""},
        TwoWindows{"the delete reaches the file at A's next add",
         {{0, Remove, "Dune", 1}, {1, Add, "From B", 1}, {0, Add, "From A", 1}},
         "Emma,From A,From B",
         ""},
        TwoWindows{"both delete the same book",
         {{0, Remove, "Emma", 1}, {1, Remove, "Emma", 1}, {0, Save, "", 0}},
         "Dune",
         ""},
        TwoWindows{"a title the other window saved is refused, its book stays",
         {{0, Add, "Shared", 1}, {1, Add, "Shared", 0}},
         "Dune,Emma,Shared",
         "by A"},
        TwoWindows{"a title still listed here is refused, though the other window deleted it",
         {{0, Remove, "Dune", 1}, {0, Save, "", 0}, {1, Add, "Dune", 0}},
         "Emma",
         ""},
        TwoWindows{"once a save has taken in the other window's delete, the title can be added again",
         {{0, Remove, "Dune", 1}, {0, Save, "", 0}, {1, Add, "Other", 1}, {1, Add, "Dune", 1}},
         "Dune,Emma,Other",
         ""},
        TwoWindows{"a book deleted in the other window does not come back",
         {{0, Remove, "Dune", 1}, {0, Save, "", 0}, {1, Add, "From B", 1}, {1, Quit, "", 0}},
         "Emma,From B",
         ""},
        TwoWindows{"a delete in A of a book that B corrected meanwhile leaves B's book",
         {{0, Remove, "Dune", 1}, {1, Remove, "Dune", 1}, {1, Add, "Dune", 1}, {0, Quit, "", 0}},
         "Dune,Emma",
         "by B",
         "Dune"},
        TwoWindows{"the same, with A saving before it quits",
         {{0, Remove, "Dune", 1},
          {1, Remove, "Dune", 1},
          {1, Add, "Dune", 1},
          {0, Add, "From A", 1}},
         "Dune,Emma,From A",
         "by B",
         "Dune"}),
    CaseName());

TEST_F(MergeTest, TheMergedCatalogueIsWhatTheWindowThenHolds) {
    writeFile(path, duneEmma);
    TextDatabase a(path), b(path);
    EXPECT_TRUE(a.add(Book("From A", "", "", "")));
    EXPECT_TRUE(b.add(Book("From B", "", "", "")));
    EXPECT_EQ(titles(b.books()), "Dune,Emma,From A,From B");
    EXPECT_EQ(b.genres(), (GenreSet{"", "Novel", "SF"}));
}

// A copy renamed over the file, as a sync tool delivers the other machine's: taken in at the
// next add and at the final save, with what was deleted on either side left out.
TEST_F(MergeTest, ACopyRenamedOverTheFileIsTakenIn) {
    for (bool atQuit : {false, true}) {
        SCOPED_TRACE(atQuit ? "at quit" : "at the next add");
        writeFile(path, duneEmma);
        auto database = std::make_unique<TextDatabase>(path);
        database->remove(Book("Dune", "", "", "")); // deleted here, not yet saved
        // Over there: "Emma" deleted, "From elsewhere" added.
        renameOver("Dune\nFrank Herbert\nSF\n\n" + record("From elsewhere", "them"));
        if (atQuit) {
            database.reset();
            EXPECT_PRED_FORMAT2(sameBytes, file(), record("From elsewhere", "them"));
        } else {
            EXPECT_TRUE(database->add(Book("Beloved", "", "", "")));
            EXPECT_PRED_FORMAT2(sameBytes, file(),
                                record("Beloved") + record("From elsewhere", "them"));
            EXPECT_EQ(titles(database->books()), "Beloved,From elsewhere");
            database.reset();
            EXPECT_PRED_FORMAT2(sameBytes, file(),
                                record("Beloved") + record("From elsewhere", "them"));
        }
        EXPECT_EQ(dir.listing(), "books.txt");
    }
}

namespace {

// A changed file that cannot be read again.
struct ReRead {
    const char* name;
    bool fifo; // else a regular copy whose reading fails
};

class ReReadTest : public MergeTest, public ::testing::WithParamInterface<ReRead> {};

} // namespace

// A changed file that cannot be read again is never written over: the save fails as any
// failed save does, and the catalogue in memory stays as it was.
TEST_P(ReReadTest, AReReadThatFailsLeavesTheFileUntouched) {
    const ReRead& c = GetParam();
    writeFile(path, duneEmma);
    std::string copy = record("Theirs", "them");
    {
        auto database = std::make_unique<TextDatabase>(path, calls);
        if (c.fifo) {
            std::string fifo = dir.file("pipe");
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
            ASSERT_EQ(::rename(fifo.c_str(), path.c_str()), 0);
        } else {
            renameOver(copy);
            calls.failAt(FaultyCalls::Read, 1, EIO, true);
        }
        try {
            database->add(Book("Beloved", "", "", ""));
            ADD_FAILURE() << "saved over a file it could not read";
        } catch (const Database::Error& error) {
            EXPECT_STREQ(error.what(), "unable to save database");
        }
        EXPECT_EQ(titles(database->books()), "Dune,Emma");
        EXPECT_THROW(database->reload(), Database::Error);
        EXPECT_EQ(titles(database->books()), "Dune,Emma");
        database->remove(Book("Dune", "", "", ""));
        CapturedOutput output;
        database.reset(); // the final save meets the same file
        EXPECT_EQ(output.text(),
                  "unable to save database\nunable to guarantee data consistensy");
    }
    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    if (c.fifo) {
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
    } else {
        EXPECT_PRED_FORMAT2(sameBytes, file(), copy);
    }
    EXPECT_EQ(dir.listing(), "books.txt");
    ::unlink(path.c_str());
    calls.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReReadTest,
    ::testing::Values(ReRead{"a pipe renamed over it", true},
                      ReRead{"a read error", false}),
    CaseName());

TEST_F(MergeTest, AVanishedFileIsSimplyWritten) {
    writeFile(path, duneEmma);
    TextDatabase database(path);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_FALSE(database.reload());
    EXPECT_TRUE(database.add(Book("Beloved", "", "", "")));
    EXPECT_PRED_FORMAT2(sameBytes, file(), record("Beloved") + duneEmma);
}

TEST_F(MergeTest, ReloadTakesInOnlyWhatAnotherProgramSaved) {
    writeFile(path, duneEmma);
    TextDatabase a(path), b(path);
    EXPECT_FALSE(a.reload()); // nothing saved since it was read
    EXPECT_TRUE(a.add(Book("From A", "", "", "")));
    EXPECT_FALSE(a.reload()); // its own save is no change
    a.save();
    EXPECT_FALSE(a.reload());

    b.remove(Book("Emma", "", "", "")); // deleted in b, not yet saved
    EXPECT_TRUE(b.reload());
    EXPECT_EQ(titles(b.books()), "Dune,From A");
    EXPECT_FALSE(b.reload());

    // The same books under a new inode: read again, but the catalogue is the same.
    renameOver(readFile(path));
    EXPECT_FALSE(a.reload());
    EXPECT_EQ(titles(a.books()), "Dune,Emma,From A");

    b.save();
    EXPECT_TRUE(a.reload());
    EXPECT_EQ(titles(a.books()), "Dune,From A");
}

TEST_F(MergeTest, ADeleteMadeHereSurvivesAReload) {
    // Deleted here, then re-read before any save: the title stays deleted, and the next
    // save takes it out of the file.
    writeFile(path, duneEmma);
    TextDatabase database(path);
    database.remove(Book("Dune", "", "", ""));
    renameOver(duneEmma + record("Theirs"));
    EXPECT_TRUE(database.reload());
    EXPECT_EQ(titles(database.books()), "Emma,Theirs");
    database.save();
    EXPECT_EQ(titlesInFile(path), "Emma,Theirs");
}

// What earlier saves left behind goes with the next save; nothing else in the folder does.
TEST_F(MergeTest, TheNextSaveRemovesLeftoversOnly) {
    writeFile(path, duneEmma);
    const char* leftovers[] = {".books.txt.saving-Ab12Cd", ".books.txt.saving-zzzzzz"};
    const char* others[] = {".books.txt.saving-Ab12C",  ".books.txt.saving-Ab12Cd.bak",
                            ".books.txt.saving-Ab-2Cd", ".other.txt.saving-Ab12Cd",
                            "books.txt.saving-Ab12Cd",  "notes.txt"};
    for (const char* name : leftovers)
        writeFile(dir.file(name), "half a save");
    for (const char* name : others)
        writeFile(dir.file(name), "keep");
    ASSERT_EQ(::mkdir(dir.file(".books.txt.saving-Dir123").c_str(), 0755), 0);
    TextDatabase database(path);
    EXPECT_NE(dir.listing().find(leftovers[0]), std::string::npos); // loading removes nothing
    EXPECT_TRUE(database.add(Book("Beloved", "", "", "")));
    EXPECT_EQ(dir.listing(), ".books.txt.saving-Ab-2Cd .books.txt.saving-Ab12C "
                             ".books.txt.saving-Ab12Cd.bak .books.txt.saving-Dir123 "
                             ".other.txt.saving-Ab12Cd books.txt books.txt.saving-Ab12Cd "
                             "notes.txt");
    for (const char* name : others)
        EXPECT_EQ(readFile(dir.file(name)), "keep");
}

// Another window's save in progress holds the lock: this save waits for it, leaves its
// temporary file alone, and then takes in what it saved.
TEST_F(MergeTest, ASaveWaitsForAnotherWindowsSaveInProgress) {
    writeFile(path, duneEmma);
    TextDatabase database(path);
    int directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    ASSERT_EQ(::flock(directory, LOCK_EX), 0);
    std::string temporary = dir.file(".books.txt.saving-Other1");
    writeFile(temporary, duneEmma + record("From the other window"));

    bool added = false;
    std::thread saving([&] { added = database.add(Book("Beloved", "", "", "")); });
    // Wait until the save is blocked on the lock: /proc/locks lists it as a waiter.
    EXPECT_TRUE(
        waitUntil("the save to wait for the lock", [&] { return flockAwaited(directory); }));
    EXPECT_EQ(readFile(temporary), duneEmma + record("From the other window"));
    EXPECT_PRED_FORMAT2(sameBytes, file(), duneEmma);
    // The other window's save ends: its file renamed over books.txt, the lock released.
    ASSERT_EQ(::rename(temporary.c_str(), path.c_str()), 0);
    ::close(directory);
    saving.join();
    EXPECT_TRUE(added);
    EXPECT_EQ(titlesInFile(path), "Beloved,Dune,Emma,From the other window");
    EXPECT_EQ(dir.listing(), "books.txt");
}

// A books.txt that is a pipe, a device or a socket is never opened: the database cannot be
// had, exactly as for a file that cannot be read, and the thing itself stays untouched.
TEST_F(MergeTest, AFileThatIsNotARegularOneIsNeitherReadNorWritten) {
    enum Kind { Fifo, LinkToDevice, Socket };
    for (Kind kind : {Fifo, LinkToDevice, Socket}) {
        SCOPED_TRACE(kind);
        TempDir here;
        std::string file = here.file("books.txt");
        int reader = -1, socketFd = -1;
        if (kind == Fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
            // A reader at the other end: any write, or an open for writing, would reach it.
            reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        } else if (kind == LinkToDevice) {
            ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0);
        } else {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(file.size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, file.c_str());
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
        try {
            TextDatabase database(file);
            ADD_FAILURE() << "took it for a catalogue";
        } catch (const Database::Error& error) {
            EXPECT_STREQ(error.what(), "unable to open database");
        }
        struct stat status {};
        ASSERT_EQ(::lstat(file.c_str(), &status), 0);
        EXPECT_EQ(here.listing(), "books.txt");
        if (kind == Fifo) {
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
            // A writer that came and went leaves the reader a hang-up.
            pollfd events{reader, POLLIN, 0};
            EXPECT_EQ(::poll(&events, 1, 0), 0) << "the pipe was opened for writing";
            ::close(reader);
        } else if (kind == LinkToDevice) {
            char target[64] = {};
            EXPECT_EQ(::readlink(file.c_str(), target, sizeof target - 1), 9);
            EXPECT_STREQ(target, "/dev/zero");
        } else {
            EXPECT_TRUE(S_ISSOCK(status.st_mode));
            ::close(socketFd);
        }
    }
}

namespace {

struct UntakenCase {
    const char* name;
    const char* file;
    const char* taken; // the titles the reader takes
    bool kept;         // whether the file is kept as books.txt~ before a save writes over it
};

class UntakenLinesTest : public ::testing::TestWithParam<UntakenCase> {
protected:
    TempDir dir;
    std::string path = dir.file("books.txt");
    std::string kept = path + "~";
    const std::string older = "an older copy\n";

    void SetUp() override {
        writeFile(path, GetParam().file);
        writeFile(kept, older);
    }

    // The older copy is never lost: it moves to the first numbered name.
    void expectKept(const std::string& file) {
        EXPECT_PRED_FORMAT2(sameBytes, readFile(kept), GetParam().kept ? file : older);
        if (GetParam().kept) {
            EXPECT_PRED_FORMAT2(sameBytes, readFile(path + ".~1~"), older);
        }
    }
};

} // namespace

// Quitting without a change: the lines the reader could not take are kept beside the file.
// A copy's save cut off earlier goes with the next copy.
TEST_P(UntakenLinesTest, TheFinalSaveKeepsTheFileAsRead) {
    writeFile(dir.file(".books.txt~.saving-Ab12Cd"), "half a copy");
    { TextDatabase database(path); }
    expectKept(GetParam().file);
    EXPECT_EQ(titlesInFile(path), GetParam().taken);
    EXPECT_EQ(dir.listing(), GetParam().kept ? "books.txt books.txt.~1~ books.txt~"
                                             : ".books.txt~.saving-Ab12Cd books.txt books.txt~");
}

TEST_P(UntakenLinesTest, AnAddKeepsTheFileAsReadOnce) {
    TextDatabase database(path);
    EXPECT_TRUE(database.add(Book("Walden", "", "", "")));
    expectKept(GetParam().file);
    std::string taken = GetParam().taken;
    EXPECT_EQ(titlesInFile(path), taken.empty() ? "Walden" : taken + ",Walden");
    // Written over once, the lines are gone from books.txt: a later save keeps nothing more.
    writeFile(kept, older);
    EXPECT_TRUE(database.add(Book("Zazie", "", "", "")));
    EXPECT_PRED_FORMAT2(sameBytes, readFile(kept), older);
}

// Another program's file read by a merge: what the merge could not take is kept as well.
TEST_P(UntakenLinesTest, AMergeKeepsTheOtherProgramsFileAsRead) {
    writeFile(path, duneEmma);
    FileWaits soon{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                             std::chrono::milliseconds(5000)};
    TextDatabase database(path, SystemCalls::real(), soon);
    std::string copy = dir.file("copy");
    writeFile(copy, GetParam().file);
    ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
    EXPECT_TRUE(database.add(Book("Walden", "", "", "")));
    expectKept(GetParam().file);
}

// Behind a symbolic link, the copy goes beside the file the link names.
TEST_P(UntakenLinesTest, BehindALinkTheCopyIsKeptBesideTheTarget) {
    ASSERT_EQ(::mkdir(dir.file("sync").c_str(), 0755), 0);
    std::string target = dir.file("sync/books.txt");
    ASSERT_EQ(::rename(path.c_str(), target.c_str()), 0);
    ASSERT_EQ(::unlink(kept.c_str()), 0);
    ASSERT_EQ(::symlink("sync/books.txt", path.c_str()), 0);
    { TextDatabase database(path); }
    EXPECT_EQ(dir.listing(), "books.txt sync");
    struct stat status {};
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    if (GetParam().kept) {
        EXPECT_EQ(readFile(target + "~"), GetParam().file);
    } else {
        EXPECT_NE(::access((target + "~").c_str(), F_OK), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UntakenLinesTest,
    ::testing::Values(
        UntakenCase{"empty_last_note_without_line_break",
                    "Dune\nFrank Herbert\nSF\n\nEmma\nJane Austen\nNovel\n", "Dune", true},
        UntakenCase{"record_cut_off_after_its_title", "Dune\nFrank Herbert\nSF\n\nOrlando\n",
                    "Dune", true},
        UntakenCase{"a_blank_line_at_the_end", "Dune\nFrank Herbert\nSF\n\n\n", "Dune", true},
        UntakenCase{"a_second_record_with_a_title_already_read",
                    "Dune\nFrank Herbert\nSF\n\nEmma\nJane Austen\nNovel\n\nDune\nother\n\n\n",
                    "Dune,Emma", true},
        UntakenCase{"the_same_out_of_title_order",
                    "Emma\nJane Austen\nNovel\n\nDune\nFrank Herbert\nSF\n\nEmma\nother\n\n\n",
                    "Dune,Emma", true},
        UntakenCase{"every_line_taken", "Dune\nFrank Herbert\nSF\n\n", "Dune", false},
        UntakenCase{"a_last_note_without_line_break_holding_a_character",
                    "Dune\nFrank Herbert\nSF\nfirst", "Dune", false},
        UntakenCase{"empty", "", "", false}),
    CaseName());

}  // namespace folianto
