// Every system call of the save, failed in turn, once and for good: books.txt always holds
// the old catalogue or the new one, nothing is left beside it, and the failure is reported.
// Also where another program replaced the file since it was read, so that the save reads it
// again first.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <iostream>
#include <sstream>

#include "database/TextDatabase.h"
#include "tests/support/BookPrinting.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/CaseName.h"
#include "tests/support/CatalogueFile.h"
#include "tests/support/FaultyCalls.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace {

const FaultyCalls::Call allCalls[] = {
    FaultyCalls::Open,      FaultyCalls::CreateTemporary, FaultyCalls::Write,
    FaultyCalls::Fsync,     FaultyCalls::Close,           FaultyCalls::Rename,
    FaultyCalls::Unlink,    FaultyCalls::Fchmod,          FaultyCalls::Fchown,
    FaultyCalls::Fallocate, FaultyCalls::Ftruncate,       FaultyCalls::Stat,
    FaultyCalls::Lstat,     FaultyCalls::Readlink,        FaultyCalls::Fstat,
    FaultyCalls::Read,      FaultyCalls::Flock,           FaultyCalls::ListDirectory,
    FaultyCalls::Pread,     FaultyCalls::Lseek};

// The copy renamed over the file settles at once: the faults, not the waiting, are the point.
const FileWaits soon{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                               std::chrono::milliseconds(5000)};

struct Scenario {
    const char* name;
    int books;
    bool inPlace; // the directory takes no new file
    bool replaced = false; // the same books renamed over the file after it was read
};

class SaveFaultsTest : public ::testing::TestWithParam<Scenario>, protected CatalogueFile {
protected:
    FaultyCalls calls;
    const Book added{"Title 0000000a", "added", "", ""};
    std::string before, after;
    int injected = 0;

    void SetUp() override {
        before = catalogueOf(GetParam().books);
        writeFile(path, before);
        TextDatabase database(path);
        database.add(added);
        after = file();
    }

    void prepare() {
        writeFile(path, before);
        resetFaults();
    }

    // Called once the database has read the file: as a sync tool delivers a copy.
    void replaceIfAsked() {
        if (!GetParam().replaced)
            return;
        std::string copy = dir.file("copy");
        writeFile(copy, before);
        ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
    }

    // No fault but the scenario's own: a directory that takes no new file.
    void resetFaults() {
        calls.reset();
        if (GetParam().inPlace)
            calls.failAt(FaultyCalls::CreateTemporary, 1, EACCES, true);
    }

    // How often each call is made by one add, or by one final save after a removal (a
    // shorter catalogue), counted on a save that succeeds.
    std::map<FaultyCalls::Call, int> usesOfOneSave(bool finalSave) {
        prepare();
        auto database = std::make_unique<TextDatabase>(path, calls, soon);
        replaceIfAsked();
        std::map<FaultyCalls::Call, int> start;
        for (auto call : allCalls)
            start[call] = calls.count(call);
        if (finalSave) {
            database->remove(Book("Title 0000000", "", "", ""));
            database.reset();
        } else {
            EXPECT_TRUE(database->add(added));
            EXPECT_EQ(file(), after);
        }
        std::map<FaultyCalls::Call, int> uses;
        for (auto call : allCalls)
            uses[call] = calls.count(call) - start[call];
        return uses;
    }

};

} // namespace

TEST_P(SaveFaultsTest, AddThatMeetsAFailingCall) {
    auto uses = usesOfOneSave(false);
    int points = 0;
    for (auto call : allCalls) {
        for (int nth = 1; nth <= uses[call]; ++nth, ++points) {
            for (bool persistent : {false, true}) {
                prepare();
                TextDatabase database(path, calls, soon);
                replaceIfAsked();
                calls.failAt(call, nth, call == FaultyCalls::Write ? ENOSPC : EIO, persistent);
                ++injected;
                bool threw = false;
                try {
                    database.add(added);
                } catch (const Database::Error& error) {
                    threw = true;
                    EXPECT_STREQ(error.what(), "unable to save database");
                }
                std::string now = file();
                SCOPED_TRACE(testing::Message() << "call " << call << " use " << nth
                                                << (persistent ? " for good" : " once"));
                ASSERT_TRUE(now == before || now == after) << "torn: " << now.size() << " bytes";
                if (!threw) {
                    EXPECT_EQ(now, after);
                }
                // A failed add keeps nothing: memory agrees with what the user was told.
                EXPECT_EQ(database.books().size(), GetParam().books + (threw ? 0u : 1u));
                EXPECT_EQ(dir.listing(), "books.txt");
                resetFaults(); // the database's own final save ends the round
            }
        }
    }
    std::cout << GetParam().name << ": " << injected << " faults at " << points
              << " points of an add\n";
    EXPECT_GE(points, 8);
}

TEST_P(SaveFaultsTest, FinalSaveThatMeetsAFailingCall) {
    auto uses = usesOfOneSave(true);
    int points = 0;
    for (auto call : allCalls) {
        for (int nth = 1; nth <= uses[call]; ++nth, ++points) {
            for (bool persistent : {false, true}) {
                prepare();
                std::string output;
                {
                    auto database = std::make_unique<TextDatabase>(path, calls, soon);
                    database->remove(Book("Title 0000000", "", "", ""));
                    replaceIfAsked();
                    calls.failAt(call, nth, EIO, persistent);
                    ++injected;
                    CapturedOutput captured;
                    database.reset();
                    output = captured.text();
                }
                SCOPED_TRACE(testing::Message() << "call " << call << " use " << nth
                                                << (persistent ? " for good" : " once"));
                std::string now = file();
                std::string removed = before.substr(before.find("Title 0000001"));
                ASSERT_TRUE(now == before || now == removed) << "torn: " << now.size();
                if (now == before || !output.empty()) {
                    EXPECT_EQ(output,
                              "unable to save database\nunable to guarantee data consistensy");
                }
                EXPECT_EQ(dir.listing(), "books.txt");
            }
        }
    }
    std::cout << GetParam().name << ": " << injected << " faults at " << points
              << " points of the final save\n";
    EXPECT_GE(points, 8);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, SaveFaultsTest,
                         ::testing::Values(Scenario{"small", 3, false},
                                           Scenario{"large", 40000, false},
                                           Scenario{"small_in_place", 3, true},
                                           Scenario{"large_in_place", 40000, true},
                                           Scenario{"small_replaced", 3, false, true},
                                           Scenario{"large_replaced", 40000, false, true},
                                           Scenario{"small_in_place_replaced", 3, true, true}),
                         CaseName());

namespace {

// What a folder refuses for good, as the FUSE folders of network shares do.
struct Refusals {
    const char* name;
    std::vector<FaultyCalls::Refusal> refused;
    bool shared = true;
};

class RefusingFolderTest : public ::testing::TestWithParam<Refusals>, protected CatalogueFile {
protected:
    FaultyCalls calls;

    void SetUp() override {
        for (auto what : GetParam().refused)
            calls.refuse(what);
        calls.pretendShared(GetParam().shared);
    }
};

} // namespace

// The start creates the missing file, an add and an import save, the lines the reader could
// not take are kept as numbered copies, and the end saves: what the folder cannot keep (the
// mode, the extended attributes) is left as it makes it, and no book is lost.
TEST_P(RefusingFolderTest, TheStartTheSavesAndTheCopiesWorkAndLoseNothing) {
    const Book dune{"Dune", "Frank Herbert", "Science fiction", ""};
    const Book emma{"Emma", "Jane Austen", "Novel", "1815"};
    const Book hobbit{"The Hobbit", "J. R. R. Tolkien", "Fantasy", ""};
    {
        TextDatabase database(path, calls, soon);
        EXPECT_EQ(dir.listing(), "books.txt");
        EXPECT_EQ(file(), "");
        EXPECT_TRUE(database.add(dune));
        EXPECT_EQ(file(), "Dune\nFrank Herbert\nScience fiction\n\n");
        BookSet imported{emma, hobbit};
        EXPECT_EQ(database.addAll(imported), 2u);
        EXPECT_EQ(file(), "Dune\nFrank Herbert\nScience fiction\n\nEmma\nJane Austen\nNovel\n"
                          "1815\nThe Hobbit\nJ. R. R. Tolkien\nFantasy\n\n");
        database.remove(emma);
    }
    EXPECT_EQ(file(), "Dune\nFrank Herbert\nScience fiction\n\nThe Hobbit\nJ. R. R. "
                      "Tolkien\nFantasy\n\n");
    // An attribute of the file where the disk keeps them; a record cut off at its end, twice.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ::setxattr(path.c_str(), "user.origin", "share", 5, 0);
    const std::string whole = file();
    for (const std::string& cut : {std::string("Half"), std::string("Other half\nby")}) {
        writeFile(path, whole + cut);
        TextDatabase database(path, calls, soon);
        EXPECT_TRUE(database.add(Book("Zed " + cut.substr(0, 4), "", "", "")));
        EXPECT_EQ(file(), whole + "Zed " + cut.substr(0, 4) + "\n\n\n\n");
    }
    EXPECT_EQ(dir.listing(), "books.txt books.txt.~1~ books.txt~");
    EXPECT_EQ(readFile(path + "~"), whole + "Other half\nby");
    EXPECT_EQ(readFile(path + ".~1~"), whole + "Half");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RefusingFolderTest,
    ::testing::Values(
        Refusals{"no writing open of an existing file", {FaultyCalls::Refusal::WritingOpen}},
        Refusals{"no mode", {FaultyCalls::Refusal::ModeChange}},
        Refusals{"no extended attributes", {FaultyCalls::Refusal::Attributes}},
        Refusals{"no rename that keeps its target", {FaultyCalls::Refusal::NoReplaceRename}},
        Refusals{"none of them on a local disk",
                 {FaultyCalls::Refusal::WritingOpen, FaultyCalls::Refusal::ModeChange,
                  FaultyCalls::Refusal::Attributes, FaultyCalls::Refusal::NoReplaceRename},
                 false},
        Refusals{"none of them, as gvfs's SMB folder",
                 {FaultyCalls::Refusal::WritingOpen, FaultyCalls::Refusal::ModeChange,
                  FaultyCalls::Refusal::Attributes, FaultyCalls::Refusal::NoReplaceRename}}),
    CaseName());

}  // namespace folianto
