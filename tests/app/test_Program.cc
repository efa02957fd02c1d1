#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {

namespace {

enum Catalogue { Missing, Empty, Large, HostileTexts };

// The catalogue that the program starts on.
struct Start {
    const char* name;
    Catalogue catalogue;
};

class StartTest : public ProgramTest, public ::testing::WithParamInterface<Start> {};

} // namespace

TEST_P(StartTest, StartsOnAMissingAnEmptyAndALargeCatalogue) {
    std::string large, sorted;
    std::vector<std::string> records;
    for (int i = 0; i < 10000; ++i)
        records.push_back("Book " + std::to_string(200000 - i) + "\nAuthor " +
                          std::to_string(i % 97) + "\nGenre " + std::to_string(i % 13) +
                          "\nnote\n");
    for (const auto& record : records)
        large += record;
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        sorted += *it;
    // Texts that are not UTF-8, in title order: saved back byte for byte. (Megabyte values
    // are the window test's: drawing one in the list takes the toolkit too long under the
    // sanitizers.)
    const std::string hostile =
        beowulf + "ab\xc3\n\xff\xfe\n\xc3\nGen\x80re\n" + "\xc0\xaf\n\xed\xa0\x80\n\n\x80\n";
    const Catalogue catalogue = GetParam().catalogue;
    const std::string content = catalogue == Large ? large : catalogue == HostileTexts ? hostile : "";
    const std::string saved = catalogue == Large ? sorted : content;
    if (catalogue != Missing)
        writeFile(dir.file("books.txt"), content);
    start();
    mainWindowOnly();
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_TRUE(file() == saved) << "not the catalogue in title order";
    EXPECT_EQ(dir.listing(), "books.txt");
    if (catalogue == HostileTexts) {
        ++figures.cases;
        figures.bytes += hostile.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, StartTest,
                         ::testing::Values(Start{"missing", Missing}, Start{"empty", Empty},
                                           Start{"large", Large},
                                           Start{"hostile texts", HostileTexts}),
                         CaseName());

TEST_F(ProgramTest, QuitAndCloseRequestBothSaveInTitleOrder) {
    for (bool byCloseRequest : {false, true}) {
        writeFile(dir.file("books.txt"), emma + dune + beowulf);
        start();
        mainWindowOnly();
        type({"Zazie", "Queneau", "Novel", "metro"});
        press(add);
        ASSERT_TRUE(waitUntil("Zazie in books.txt",
                              [&] { return file().find("Zazie") != std::string::npos; }));
        type({"Dune", "", "", ""});
        press(remove);
        type({"Anathem", "Neal Stephenson", "", ""});
        press(add);
        handled();
        if (byCloseRequest)
            ASSERT_EQ(std::system((std::string(CLOSE_REQUEST) + " " + window).c_str()), 0);
        else
            quit();
        EXPECT_EQ(exitStatus(), 0);
        EXPECT_PRED_FORMAT2(sameBytes, file(),
                            "Anathem\nNeal Stephenson\n\n\n" + beowulf + emma +
                                "Zazie\nQueneau\nNovel\nmetro\n")
            << (byCloseRequest ? "close request" : "quit button");
        EXPECT_EQ(dir.listing(), "books.txt");
    }
}

// Options it does not know end the run with status 2 (test_CommandLine); arguments that are
// not options, those after "--" included, are ignored.
TEST_F(ProgramTest, IgnoresArgumentsThatAreNoOptions) {
    writeFile(dir.file("books.txt"), beowulf + dune);
    start({"books.txt", "--name=folianto-test", "more", "--", "--no-such-option", "-x"});
    mainWindowOnly();
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + dune);
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(ProgramTest, FailuresAreShownAndLoseNothing) {
    const std::string longField = "Long\n" + std::string(40, 'a') + "\n\n\n";
    const std::string before = beowulf + dune + emma + longField;
    writeFile(dir.file("books.txt"), before);
    // Room for the catalogue as it is, not for one more book.
    start({}, {before.size() + 8});
    mainWindowOnly();
    // After a message about a field's pattern the cursor is in that field.
    for (const auto& [query, after] : {std::pair{Texts{"(", "", "", ""}, bookField},
                                       std::pair{Texts{"", "(a+a+)+b", "", ""}, search}}) {
        type(query);
        press(search);
        answerMessage();
        focus = after;
    }
    type({"Anathem", "Neal Stephenson", "Science fiction", "2008"});
    press(add);
    addFailed();
    EXPECT_PRED_FORMAT2(sameBytes, file(), before);
    // With the limit lifted, the same click saves the book: the fields kept its texts.
    struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &unlimited, nullptr), 0);
    press(add);
    ASSERT_TRUE(waitUntil("books.txt to change", [&] { return file() != before; }));
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        "Anathem\nNeal Stephenson\nScience fiction\n2008\n" + before);
    EXPECT_EQ(dir.listing(), "books.txt");
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
}

namespace {

enum Spoiled { DirectoryInItsPlace, UnreadableFile };

// Something that is no readable catalogue in the place of "books.txt".
struct NoDatabase {
    const char* name;
    Spoiled spoiled;
    bool unprivileged;
};

class NoDatabaseTest : public ProgramTest, public ::testing::WithParamInterface<NoDatabase> {
protected:
    void spoil() {
        if (GetParam().spoiled == DirectoryInItsPlace) {
            std::filesystem::create_directory(path);
        } else {
            writeFile(path, content);
            ::chmod(path.c_str(), 0200);
        }
    }
    bool untouched() {
        if (GetParam().spoiled == DirectoryInItsPlace)
            return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
        ::chmod(path.c_str(), 0600);
        return readFile(path) == content;
    }

    const std::string content = beowulf + dune;
};

} // namespace

TEST_P(NoDatabaseTest, WithoutADatabaseSaysSoAndWritesNothing) {
    REQUIRE_UNPRIVILEGED_USER();
    const NoDatabase& c = GetParam();
    spoil();
    start({}, {0, 0, c.unprivileged});
    answerMessage();
    type({"Dune", "", "", ""});
    for (Focus action : {search, add, remove}) {
        press(action);
        if (action == add)
            addFailed();
        else
            answerMessage();
    }
    quit();
    EXPECT_EQ(exitStatus(), 0) << c.name;
    EXPECT_TRUE(untouched()) << c.name << ": written over";
    EXPECT_EQ(dir.listing(), "books.txt") << c.name;
    EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.name;
    ++figures.cases;
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, NoDatabaseTest,
    ::testing::Values(NoDatabase{"a directory in its place", DirectoryInItsPlace, false},
                      NoDatabase{"an unreadable file", UnreadableFile, true}),
    CaseName());

TEST_F(ProgramTest, AFileMadeReadOnlyWhileRunningIsReportedAtQuitAndKeepsItsContent) {
    REQUIRE_UNPRIVILEGED_USER();
    const std::string before = emma + dune + beowulf;
    writeFile(dir.file("books.txt"), before);
    start({}, {0, 0, true});
    mainWindowOnly();
    type({"Dune", "", "", ""});
    press(remove);
    handled();
    ASSERT_EQ(::chmod(dir.file("books.txt").c_str(), 0444), 0);
    // The add is refused with its message, and the fields keep the book for another try.
    type({"Anathem", "Neal Stephenson", "", ""});
    press(add);
    addFailed();
    // So is the save at Quit, and the window stays; the second Quit ends the run unsaved.
    quit();
    answerMessage();
    quit();
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(readFile(outputs.file("stdout")),
              "unable to save database\nunable to guarantee data consistensy");
    EXPECT_PRED_FORMAT2(sameBytes, file(), before);
    EXPECT_EQ(dir.listing(), "books.txt");
    figures.cases += 1;
    figures.clicks += 4;
}

namespace {

// A log.txt that cannot be written.
struct UnwritableLog {
    const char* name;
    mode_t directoryMode;
    bool logPresent;
};

class UnwritableLogTest : public ProgramTest,
                          public ::testing::WithParamInterface<UnwritableLog> {};

} // namespace

TEST_P(UnwritableLogTest, ALogThatCannotBeWrittenChangesNothingElse) {
    REQUIRE_UNPRIVILEGED_USER();
    const UnwritableLog& c = GetParam();
    writeFile(dir.file("books.txt"), emma + beowulf);
    if (c.logPresent) {
        writeFile(dir.file("log.txt"), "earlier");
        ::chmod(dir.file("log.txt").c_str(), 0444);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
    // No display to open: the failure that is logged.
    ::setenv("DISPLAY", ":nonexistent", 1);
    start({}, {0, 0, true});
    EXPECT_EQ(exitStatus(), 1) << c.name;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    setToolkitEnvironment(server.display());
    // The catalogue is saved all the same (in place where the directory takes no file).
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma) << c.name;
    EXPECT_EQ(dir.listing(), c.logPresent ? "books.txt log.txt" : "books.txt") << c.name;
    if (c.logPresent) {
        EXPECT_EQ(readFile(dir.file("log.txt")), "earlier") << c.name;
    }
    EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.name;
    ++figures.cases;
}

INSTANTIATE_TEST_SUITE_P(
    Logs, UnwritableLogTest,
    ::testing::Values(UnwritableLog{"read-only log.txt", 0755, true},
                      UnwritableLog{"read-only directory, no log.txt", 0555, false}),
    CaseName());

TEST_F(ProgramTest, ManyClicksInQuickSuccessionLeaveTheFileAsAModelSays) {
    writeFile(dir.file("books.txt"), beowulf + dune);
    std::set<std::string> model = {"Beowulf", "Dune"};
    start();
    mainWindowOnly();
    // Every key of the whole run is sent in one go; the program takes them as they come.
    std::mt19937 random(20261222);
    batching = true;
    const int clicks = 200;
    for (int click = 0; click < clicks; ++click) {
        const std::string title = "b" + std::to_string(random() % 12);
        moveTo(bookField);
        keys("ctrl+a BackSpace");
        for (char c : title)
            keys(std::string(1, c));
        const Focus action = random() % 3 == 0 ? search : random() % 2 ? add : remove;
        press(action);
        if (action == add)
            model.insert(title);
        else if (action == remove)
            model.erase(title);
    }
    sendBatch();
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    std::string expected;
    for (const std::string& title : model)
        expected += title == "Beowulf" ? beowulf : title == "Dune" ? dune : title + "\n\n\n\n";
    EXPECT_PRED_FORMAT2(sameBytes, file(), expected);
    EXPECT_EQ(dir.listing(), "books.txt");
    ++figures.cases;
    figures.clicks += clicks;
}

TEST_F(ProgramTest, AFailureThatEndsTheRunIsLoggedAfterTheCatalogueIsSaved) {
    writeFile(dir.file("books.txt"), emma + beowulf);
    writeFile(dir.file("log.txt"), "earlier");
    // No display to open.
    ::setenv("DISPLAY", ":nonexistent", 1);
    start();
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(readFile(dir.file("log.txt")), "earlieran unexpected error occured");
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma);
}

// Starts under a limit on the address space, taken as room beyond what the program needs with
// an empty catalogue and its window up.
class MemoryLimitTest : public ProgramTest {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit "
                        "can stop the program at a chosen point in this build";
#endif
        ProgramTest::SetUp();
        // Every thread's own malloc arena reserves 64 MiB of address space, whether or not
        // that thread allocated yet when the peak is read: one arena for all keeps the measure
        // the same from run to run.
        ::setenv("MALLOC_ARENA_MAX", "1", 1);
        // Without a limit the toolkit loads a software OpenGL driver of some 150 MiB, and with
        // a tight one it goes without: the second run would have that much to spare. Both go
        // without.
        ::setenv("GDK_GL", "disable", 1);
        // The toolkit starts more or fewer threads from run to run, each with a stack of the
        // stack limit's size: small stacks keep that from moving the measure by more than the
        // room to spare. The program inherits the limit; this process's threads keep theirs.
        ASSERT_EQ(::getrlimit(RLIMIT_STACK, &usualStack), 0);
        struct rlimit stack = usualStack;
        stack.rlim_cur = std::min<rlim_t>(stack.rlim_max, 1 << 20);
        ASSERT_EQ(::setrlimit(RLIMIT_STACK, &stack), 0);
        stackLimited = true;
        start();
        mainWindowOnly();
        std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmPeak:", 0) == 0)
                peak = std::stoull(line.substr(7)) * 1024;
        ASSERT_GT(peak, 0u);
        quit();
        ASSERT_EQ(exitStatus(), 0);
    }
    void TearDown() override {
        if (stackLimited)
            ::setrlimit(RLIMIT_STACK, &usualStack);
        ::unsetenv("MALLOC_ARENA_MAX");
        ::unsetenv("GDK_GL");
        ProgramTest::TearDown();
    }
    // Starts the program on the catalogue with room for it two and a half times and a little.
    void startWithRoomFor(const std::string& catalogue) {
        writeFile(dir.file("books.txt"), catalogue);
        start({}, {0, peak + 2 * catalogue.size() + catalogue.size() * 6 / 10});
        ::setrlimit(RLIMIT_STACK, &usualStack);
        stackLimited = false;
    }

    rlim_t peak = 0;
    struct rlimit usualStack {};
    bool stackLimited = false;
};

// Eight books of 16 MiB each, out of title order (0 3 6 1 4 7 2 5), the huge text in the field
// given (2 genre, 3 misc); and the same in title order, as a save writes them.
struct HugeCatalogue {
    explicit HugeCatalogue(int field) {
        auto record = [field](int title) {
            std::string fields[4] = {"Big " + std::to_string(title), "", "", ""};
            fields[field] = std::string(16 << 20, static_cast<char>('a' + title));
            return fields[0] + "\n" + fields[1] + "\n" + fields[2] + "\n" + fields[3] + "\n";
        };
        for (int i = 0; i < 8; ++i) {
            content += record((i * 3) % 8);
            sorted += record(i);
        }
    }
    std::string content, sorted;
};

TEST_F(MemoryLimitTest, RunningOutOfMemoryInTheFirstRefreshIsLoggedAfterTheCatalogueIsSaved) {
    // Huge genres, all different. The load holds them about twice (the file's bytes and the
    // books), and the first refresh three times before it has counted them (the books, the
    // counts and the genres in use): with room for them two and a half times and a little,
    // the load and the toolkit's start go through, and the refresh does not. What is left when
    // the count fails stays free for the toolkit's threads, which may start at any moment, and
    // for the save.
    const HugeCatalogue catalogue(2);
    writeFile(dir.file("log.txt"), "earlier failures\n");
    startWithRoomFor(catalogue.content);
    EXPECT_EQ(exitStatus(), 1) << "standard error: " << readFile(outputs.file("stderr"));
    EXPECT_EQ(readFile(dir.file("log.txt")), "earlier failures\nan unexpected error occured");
    EXPECT_TRUE(file() == catalogue.sorted) << "the catalogue was not saved in title order";
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
    EXPECT_EQ(dir.listing(), "books.txt log.txt");
    ++figures.cases;
    figures.bytes += catalogue.content.size();
}

TEST_F(MemoryLimitTest, AStartHoldsTheBooksOnceBesideTheListsRows) {
    // Huge notes: the load holds them about twice (the file's bytes and the books), and the
    // start with its window up twice as well (the books and the list's rows). The same room in
    // which the huge genres' count fails is enough; a copy of the catalogue for the list would
    // need a third time.
    const HugeCatalogue catalogue(3);
    startWithRoomFor(catalogue.content);
    mainWindowOnly();
    quit();
    EXPECT_EQ(exitStatus(), 0) << "standard error: " << readFile(outputs.file("stderr"));
    EXPECT_TRUE(file() == catalogue.sorted) << "the catalogue was not saved in title order";
    EXPECT_EQ(dir.listing(), "books.txt");
    ++figures.cases;
    figures.bytes += catalogue.content.size();
}

TEST_F(ProgramTest, WhatAKilledSaveLeftIsGoneAfterTheNextSave) {
    writeFile(dir.file("books.txt"), dune + emma);
    // A save killed half-way leaves its temporary file beside the catalogue, cut short.
    writeFile(dir.file(".books.txt.saving-Kq3xZ1"), dune + "Em");
    ASSERT_EQ(::chmod(dir.file(".books.txt.saving-Kq3xZ1").c_str(), 0600), 0);
    writeFile(dir.file("notes.txt"), "mine");
    start();
    mainWindowOnly();
    handled();
    EXPECT_EQ(dir.listing(), ".books.txt.saving-Kq3xZ1 books.txt notes.txt")
        << "the leftover goes with a save, not at start";
    type({"Beowulf", "", "", "anonymous"});
    press(add);
    ASSERT_TRUE(waitUntil("the three books in books.txt",
                          [&] { return file() == beowulf + dune + emma; }));
    EXPECT_EQ(dir.listing(), "books.txt notes.txt");
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + dune + emma);
    EXPECT_EQ(readFile(dir.file("notes.txt")), "mine");
}

namespace {

// The most memory the process has held, in bytes (its peak resident set).
std::size_t peakResident(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoul(line.substr(6)) * 1024;
    return 0;
}

} // namespace

// A row whose note is ten megabytes, selected: the window answers at once, with the memory of
// a few copies of the note (the toolkit laying out all of it took about ninety), the note
// shown cut; a copy of the book under another title holds the note whole.
TEST_F(ProgramTest, AHugeNoteFillsTheFieldsAndIsKeptWhole) {
    std::string note;
    while (note.size() < (10u << 20))
        note += "Spice, sand and w\xC3\xB6rms. ";
    const std::string small = "A small\nx\ngenre\nn\n";
    const std::string huge = "B huge\nauthor\ngenre\n" + note + "\n";
    writeFile(dir.file("books.txt"), small + huge);
    start();
    mainWindowOnly();
    const std::size_t before = peakResident(pid);
    // The list comes after the action buttons; its second row.
    moveTo(remove);
    keys("Tab Down");
    focus = remove + 1;
    handled();
    const std::size_t grown = peakResident(pid) - before;
    std::cout << "selecting a note of " << note.size() << " bytes: the peak resident set grew "
              << grown << " bytes" << std::endl;
    EXPECT_LT(grown, 30 * note.size());
    // The note's field cannot be edited: emptying it leaves it as it is.
    type({"Copy", "author", "genre", ""});
    press(add);
    const std::string copy = "Copy\nauthor\ngenre\n" + note + "\n";
    ASSERT_TRUE(waitUntil("the copy saved whole",
                          [&] { return file().size() == (small + huge + copy).size(); }))
        << file().size();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_TRUE(file() == small + huge + copy) << "the copy does not hold the note whole";
    ++figures.cases;
    figures.bytes += note.size();
}

} // namespace program

}  // namespace folianto
