// The catalogue in a network folder that two machines mount: servers of the test's own on
// 127.0.0.1 (sshd through sshfs, smbd through gvfs), their folder mounted twice, one mount a
// machine. The built program runs in a mount as a user runs it there; the books are read from
// the server's own disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/AccessibilityBus.h"
#include "tests/app/NetworkShare.h"
#include "tests/app/ProgramTest.h"
#include "tests/app/StartedProcess.h"
#include "tests/support/CaseName.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {

namespace {

struct ShareCase {
    const char* name;
    NetworkShare::Kind kind;
};

void PrintTo(const ShareCase& c, std::ostream* out) {
    *out << c.name;
}

// A book with a title alone, as the window's client adds it.
std::string titled(const std::string& title) {
    return title + "\n\n\n\n";
}

// What the window's accessibility client does through a program's widgets.
int atspi(pid_t program, const std::string& action, const std::string& title) {
    return std::system((std::string(CLIENT) + " window " + std::to_string(program) + " " + action +
                        " '" + title + "'")
                           .c_str());
}

// The user who plants a lock file in the shared folder.
constexpr uid_t otherUser = 61001;

// The titles of a catalogue file, in its order.
std::vector<std::string> titlesOf(const std::string& content) {
    std::vector<std::string> titles;
    std::istringstream lines(content);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i)
        if (i % 4 == 0)
            titles.push_back(line);
    return titles;
}

} // namespace

class NetworkFolderTest : public ProgramTest, public ::testing::WithParamInterface<ShareCase> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        const std::string why = NetworkShare::unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        share = NetworkShare::start(GetParam().kind);
        ASSERT_EQ(share->failure(), "");
        served = share->serverFolder() + "/books.txt";
    }

    void TearDown() override {
        windows.clear();
        ProgramTest::TearDown();
        share.reset();
    }

    // The built program's window on a machine's mount, driven over the accessibility bus.
    StartedProcess& windowOn(int machine) {
        windows.push_back(std::make_unique<StartedProcess>(
            std::vector<std::string>{FOLIANTO_PROGRAM},
            outputs.file("window" + std::to_string(windows.size())), share->mount(machine)));
        return *windows.back();
    }

    // One --import of a CSV file on a machine's mount; its exit status.
    int import(int machine, const std::string& csv) {
        StartedProcess command({FOLIANTO_PROGRAM, "--import", csv}, outputs.file("import"),
                               share->mount(machine));
        return command.exitStatus();
    }

    // What the server's books.txt holds.
    std::string servedFile() const {
        return std::filesystem::exists(served) ? readFile(served) : "(none)";
    }

    // The names in the server's folder besides books.txt.
    std::string leftOver() const {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(share->serverFolder()))
            if (entry.path().filename() != "books.txt")
                names += entry.path().filename().string() + " ";
        return names;
    }

    std::unique_ptr<NetworkShare> share;
    std::string served;
    std::vector<std::unique_ptr<StartedProcess>> windows;
};

// One window on the share adds a book, deletes one and quits: the server's file holds the
// change, the run ends with status 0, and nothing is left beside books.txt.
TEST_P(NetworkFolderTest, OneWindowAddsDeletesAndQuits) {
    AccessibilityBus bus;
    ASSERT_EQ(bus.failure(), "");
    writeFile(served, dune + emma);
    StartedProcess& only = windowOn(0);
    ASSERT_EQ(atspi(only.id(), "listed", "Emma"), 0) << "the window does not list the catalogue";
    ASSERT_EQ(atspi(only.id(), "add", "Zazie"), 0);
    EXPECT_PRED_FORMAT2(sameBytes, servedFile(), dune + emma + titled("Zazie"));
    ASSERT_EQ(atspi(only.id(), "delete", "Dune"), 0);
    ::kill(only.id(), SIGTERM);
    EXPECT_EQ(only.exitStatus(), 0) << readFile(outputs.file("window0"));
    EXPECT_PRED_FORMAT2(sameBytes, servedFile(), emma + titled("Zazie"));
    EXPECT_EQ(leftOver(), "");
}

// Two machines take turns at adding, each in its own window: neither writes over the other's
// books, and both end with status 0.
TEST_P(NetworkFolderTest, TwoWindowsOnTwoMachinesKeepEachOthersBooks) {
    AccessibilityBus bus;
    ASSERT_EQ(bus.failure(), "");
    writeFile(served, dune + emma);
    StartedProcess& a = windowOn(0);
    StartedProcess& b = windowOn(1);
    ASSERT_EQ(atspi(a.id(), "listed", "Emma"), 0) << "window A does not list the catalogue";
    ASSERT_EQ(atspi(b.id(), "listed", "Emma"), 0) << "window B does not list the catalogue";
    ASSERT_EQ(atspi(a.id(), "add", "From A"), 0);
    ASSERT_EQ(atspi(b.id(), "add", "From B"), 0);
    ASSERT_EQ(atspi(a.id(), "add", "Again A"), 0);
    ASSERT_EQ(atspi(b.id(), "add", "Again B"), 0);
    ::kill(a.id(), SIGTERM);
    ::kill(b.id(), SIGTERM);
    EXPECT_EQ(a.exitStatus(), 0) << readFile(outputs.file("window0"));
    EXPECT_EQ(b.exitStatus(), 0) << readFile(outputs.file("window1"));
    EXPECT_PRED_FORMAT2(sameBytes, servedFile(),
                        titled("Again A") + titled("Again B") + dune + emma + titled("From A") +
                            titled("From B"));
}

// A book that the other machine saves is listed in a window left alone, the fields keeping
// what the user is typing there, which its own save then adds beside the other's book.
TEST_P(NetworkFolderTest, TheOtherMachinesBookIsListedWithoutAClick) {
    AccessibilityBus bus;
    ASSERT_EQ(bus.failure(), "");
    writeFile(served, dune + emma);
    Launch here;
    here.folder = share->mount(1);
    start({}, here);
    mainWindowOnly();
    ASSERT_EQ(atspi(pid, "listed", "Emma"), 0) << state();
    type({"Half", "", "Poetry", ""});
    const std::string csv = outputs.file("zazie.csv");
    writeFile(csv, "title,author,genre,misc\nZazie,Queneau,Novel,metro\n");
    ASSERT_EQ(import(0, csv), 0) << readFile(outputs.file("import"));
    const auto saved = std::chrono::steady_clock::now();
    EXPECT_EQ(atspi(pid, "listed", "Queneau"), 0) << "the other machine's book is not listed";
    RecordProperty("listed_after_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - saved)
                                        .count()));
    xdotool("windowfocus --sync " + window);
    press(add);
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, servedFile(),
                        dune + emma + "Half\n\nPoetry\n\n" + "Zazie\nQueneau\nNovel\nmetro\n");
}

// Four importers, two on each machine, each importing fifteen books one at a time: every
// import that says it imported its book has it in the file, and every other one says it was
// refused and has not.
TEST_P(NetworkFolderTest, FourImportersOnTwoMachinesLoseNoBook) {
    writeFile(served, dune + emma);
    constexpr int importers = 4, imports = 15;
    std::vector<std::unique_ptr<StartedProcess>> running;
    for (int importer = 0; importer < importers; ++importer) {
        std::string script = "for i in $(seq -w 1 " + std::to_string(imports) +
                             "); do "
                             "printf 'title,author\\nBook " +
                             std::to_string(importer) + "-%s,Importer\\n' $i > '" + outputs.path() +
                             "/in" + std::to_string(importer) +
                             ".csv'; " FOLIANTO_PROGRAM " --import '" + outputs.path() + "/in" +
                             std::to_string(importer) + ".csv'; echo \"status $?\"; done";
        running.push_back(std::make_unique<StartedProcess>(
            std::vector<std::string>{"bash", "-c", script},
            outputs.file("importer" + std::to_string(importer)), share->mount(importer % 2)));
    }
    for (auto& importer : running)
        EXPECT_EQ(importer->exitStatus(), 0);
    std::vector<std::string> titles = titlesOf(servedFile());
    std::set<std::string> held(titles.begin(), titles.end());
    int said = 0, refused = 0;
    for (int importer = 0; importer < importers; ++importer) {
        const std::string printed = readFile(outputs.file("importer" + std::to_string(importer)));
        std::istringstream lines(printed);
        std::string line;
        for (int i = 1; std::getline(lines, line);) {
            if (line.rfind("status ", 0) == 0) {
                ++i;
                continue;
            }
            char title[32];
            std::snprintf(title, sizeof title, "Book %d-%02d", importer, i);
            if (line.find("unable to save database") != std::string::npos) {
                ++refused;
                EXPECT_EQ(held.count(title), 0U) << title << " was refused, but is in the file";
            }
            if (line.rfind("Imported 1 book", 0) == 0) {
                ++said;
                EXPECT_EQ(held.count(title), 1U)
                    << title << " said imported, but is not in the file";
            }
        }
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2 * imports) << printed;
    }
    std::cout << said << " of " << importers * imports << " imports said imported, " << refused
              << " refused, " << held.size() - 2 << " in the file\n";
    // A refusal ("unable to save database", nothing changed) loses nothing; on gvfs's SMB
    // folder a save may still wait out its bound while the three others take the lock file
    // in turn, so refusals are counted and shown rather than ruled out.
    EXPECT_EQ(said + refused, importers * imports);
    EXPECT_EQ(held.size(), static_cast<std::size_t>(said + 2));
    EXPECT_EQ(held.count("Dune") + held.count("Emma"), 2U);
}

// An import killed while it holds the lock file leaves it on the server; the other machine's
// next import takes it over and saves, and leaves nothing behind. The import is held under
// its lock by a writer of this machine that keeps books.txt open (the import waits for it
// under the lock file), so that the kill comes while the lock is held, whatever the speed.
TEST_P(NetworkFolderTest, WhatAKilledSaveLeftIsTakenOverByTheOtherMachine) {
    writeFile(served, dune + emma);
    const std::string csv0 = outputs.file("volume.csv");
    writeFile(csv0, "title,author\nVolume One,Someone\n");
    const std::string onMount = share->mount(0) + "/books.txt";
    const int writer = ::open(onMount.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(writer, 0) << onMount;
    {
        StartedProcess killed({FOLIANTO_PROGRAM, "--import", csv0}, outputs.file("killed"),
                              share->mount(0));
        // Once the lock file names its holder, whose process and time are its last lines: a
        // kill between its creation and that writing leaves an empty lock file, which the other
        // machine may only take as stale after LockFile::staleAfter.
        const bool locked = waitUntil("the import's save to hold the lock file", [&] {
            const std::string lock = served + ".lock";
            const std::string bytes = std::filesystem::exists(lock) ? readFile(lock) : "";
            return (bytes.find("\ntime=") != std::string::npos && bytes.back() == '\n') ||
                   !killed.running();
        });
        const bool running = killed.running();
        if (running)
            killed.end(SIGKILL);
        ::close(writer);
        ASSERT_TRUE(locked);
        ASSERT_TRUE(running) << "the import ended before it could be killed: "
                             << readFile(outputs.file("killed"));
    }
    const std::string left = leftOver();
    RecordProperty("left_by_the_kill", left);
    // Its lock stays, naming a process that is gone.
    EXPECT_NE(left.find("books.txt.lock"), std::string::npos) << left;
    const std::string csv = outputs.file("zazie.csv");
    writeFile(csv, "title,author,genre,misc\nZazie,Queneau,Novel,metro\n");
    EXPECT_EQ(import(1, csv), 0) << "left: " << left << "\n" << readFile(outputs.file("import"));
    const std::string after = servedFile();
    EXPECT_NE(after.find("Zazie\nQueneau\nNovel\nmetro\n"), std::string::npos);
    EXPECT_NE(after.find(dune + emma), std::string::npos) << "the old books were lost";
    EXPECT_EQ(leftOver(), "") << "left by the kill: " << left;
}

// A lock file that another user planted in the shared folder (on the server's side, the folder
// sticky and writable by all, as a family's common folder is): a regular file naming another
// machine, or a link to a file of this user's. Neither holds this user's imports back for
// longer than a stale lock lasts, nor is anything written through it.
TEST_P(NetworkFolderTest, ALockFilePlantedByAnotherUserBlocksNoSaveForEver) {
    writeFile(served, dune + emma);
    const std::string victim = share->serverFolder() + "/../precious.txt";
    writeFile(victim, "precious\n");
    ASSERT_EQ(::chmod(share->serverFolder().c_str(), 01777), 0);
    // Through the mounts too, which would show the folder's old mode until their caches expire
    // (gvfs's SMB folder takes no mode: it shows its files as the user's own).
    for (int machine = 0; machine < 2; ++machine)
        ::chmod(share->mount(machine).c_str(), 01777);
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a planted link" : "a planted file");
        const std::string lock = served + ".lock";
        if (link)
            ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0);
        else
            // Planted twenty seconds ago, so that where it passes for this user's own lock of
            // another machine, it goes stale within the test's wait.
            writeFile(lock, "folianto lock\nhost=elsewhere\npid=1\ntime=" +
                                std::to_string(std::time(nullptr) - 20) + ".0\n");
        if (!link) {
            struct timespec planted[2] = {{std::time(nullptr) - 20, 0},
                                          {std::time(nullptr) - 20, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), planted, 0), 0);
        }
        ASSERT_EQ(::lchown(lock.c_str(), otherUser, otherUser), 0);
        const std::string title = link ? "Linked" : "Planted";
        const std::string csv = outputs.file(title + ".csv");
        writeFile(csv, "title,author\n" + title + ",Someone\n");
        int refused = 0;
        EXPECT_TRUE(waitUntil("an import to go through past the planted lock", [&] {
            if (import(1, csv) == 0)
                return true;
            ++refused;
            EXPECT_NE(readFile(outputs.file("import")).find("unable to save database"),
                      std::string::npos);
            return false;
        }));
        RecordProperty(title + "_refused_imports", refused);
        EXPECT_NE(servedFile().find(titled(title).substr(0, title.size() + 1) + "Someone\n"),
                  std::string::npos);
        EXPECT_EQ(readFile(victim), "precious\n");
        std::filesystem::remove(lock);
    }
    EXPECT_NE(servedFile().find(dune + emma), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shares, NetworkFolderTest,
                         ::testing::Values(ShareCase{"Sshfs", NetworkShare::Kind::sshfs},
                                           ShareCase{"GvfsSmb", NetworkShare::Kind::gvfsSmb}),
                         CaseName());

} // namespace program

} // namespace folianto
