// The last save of a run, as the built program makes it: signals that arrive during it, and a
// save that cannot be made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"

namespace folianto {

namespace program {

namespace {

// Where two texts first differ, and a few bytes of each from there, for a failure message.
std::string difference(const std::string& got, const std::string& wanted) {
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    return "the file (" + std::to_string(got.size()) + " bytes) differs from the one wanted (" +
           std::to_string(wanted.size()) + " bytes) at byte " + std::to_string(at) + ": \"" +
           got.substr(at, 40) + "\" instead of \"" + wanted.substr(at, 40) + "\"";
}

// A catalogue of that many books in title order, as a save writes it; the book numbered
// without is left out.
std::string catalogue(int books, int without = -1) {
    std::string text;
    char title[32];
    for (int i = 0; i < books; ++i) {
        if (i == without)
            continue;
        std::snprintf(title, sizeof title, "Volume %06d", i);
        text += std::string(title) + "\nAuthor " + std::to_string(i % 977) + "\nGenre " +
                std::to_string(i % 7) + "\n\n";
    }
    return text;
}

const char* signalName(int number) {
    return number == SIGTERM ? "SIGTERM" : number == SIGHUP ? "SIGHUP" : "SIGINT";
}

} // namespace

using FinalSaveTest = ProgramTest;

// A session's end sends SIGTERM and then SIGHUP a moment later; Ctrl+C is often pressed
// twice. The final save of a large catalogue takes longer than those moments, and it runs to
// its end whenever the second signal comes.
TEST_F(FinalSaveTest, ASecondSignalDuringTheFinalSaveWaitsForItsEnd) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitized program reads and saves several times slower: a quarter of the books
    // still keep it saving past the longest gap, and the whole run within its time.
    constexpr int books = 50000, deleted = 12345;
#else
    constexpr int books = 200000, deleted = 123456;
#endif
    const std::string before = catalogue(books), after = catalogue(books, deleted);
    struct Pair {
        int first, second;
    };
    const Pair pairs[] = {
        {SIGTERM, SIGHUP}, {SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGHUP, SIGINT}};
    int cut = 0;
    for (int gap = 1; gap <= 30; ++gap) {
        const Pair& pair = pairs[gap % 4];
        const std::string what = std::string(signalName(pair.first)) + ", then " +
                                 signalName(pair.second) + " " + std::to_string(gap) + " ms later";
        writeFile(dir.file("books.txt"), before);
        start();
        mainWindowOnly();
        char title[32];
        std::snprintf(title, sizeof title, "Volume %06d", deleted);
        type({title, "", "", ""});
        press(remove);
        handled();
        ASSERT_EQ(file().size(), before.size()) << "the delete was saved at once";
        ASSERT_EQ(::kill(pid, pair.first), 0);
        const auto sent = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(gap));
        ::kill(pid, pair.second); // the program may have ended already
        const int status = exitStatus();
        const std::string saved = file();
        EXPECT_EQ(status, 0) << what;
        EXPECT_TRUE(saved == after) << what << ": " << difference(saved, after);
        EXPECT_EQ(dir.listing(), "books.txt") << what;
        if (status != 0 || saved != after)
            ++cut;
    }
    std::printf("final saves cut off by a second signal: %d of 30\n", cut);
}

// A catalogue that this user may only read and that nothing of the user's changed: the file
// already holds what the last save would write, so the end of the run is no failure. A
// delete is unsaved, and is told as ever.
TEST_F(FinalSaveTest, AnUnchangedCatalogueThatMayOnlyBeReadEndsQuietly) {
    REQUIRE_UNPRIVILEGED_USER();
    const std::string before = beowulf + dune + emma;
    const std::string lines = "unable to save database\nunable to guarantee data consistensy";
    struct Ending {
        const char* name;
        bool signal;
        bool deleted;
    };
    for (const Ending& ending : {Ending{"Quit", false, false}, Ending{"SIGTERM", true, false},
                                 Ending{"a delete, then SIGTERM", true, true}}) {
        SCOPED_TRACE(ending.name);
        writeFile(dir.file("books.txt"), before);
        ASSERT_EQ(::chmod(dir.file("books.txt").c_str(), 0444), 0);
        Launch readOnly;
        readOnly.unprivileged = true;
        start({}, readOnly);
        mainWindowOnly();
        if (ending.deleted) {
            type({"Dune", "", "", ""});
            press(remove);
            handled();
        }
        if (ending.signal)
            ASSERT_EQ(::kill(pid, SIGTERM), 0);
        else
            quit();
        const int status = exitStatus();
        EXPECT_EQ(status, ending.deleted ? 1 : 0);
        EXPECT_EQ(readFile(outputs.file("stdout")), ending.deleted ? lines : "");
        EXPECT_EQ(file(), before);
        EXPECT_EQ(dir.listing(), "books.txt");
        ASSERT_EQ(::chmod(dir.file("books.txt").c_str(), 0644), 0);
    }
}

namespace {

enum class Then { quitAgain, makeRoomAndQuit, signal };

// A quit whose save is refused, and what the user does next.
struct Refused {
    const char* name;
    bool closeRequest;
    Then then;
};

class RefusedTest : public FinalSaveTest, public ::testing::WithParamInterface<Refused> {};

} // namespace

// Quit and closing the window save with the window still up. When that save fails, a message
// box says so and the window stays with the catalogue, so that the user can make room and
// quit again; the next quit ends the run, saved or not.
TEST_P(RefusedTest, AQuitThatCannotSaveSaysSoAndTheWindowStays) {
    const Refused& c = GetParam();
    const std::string before = beowulf + dune + emma + catalogue(100);
    const std::string afterDelete = beowulf + emma + catalogue(100);
    const std::string lines = "unable to save database\nunable to guarantee data consistensy";
    writeFile(dir.file("books.txt"), before);
    // The catalogue is read whole, but no save of it fits.
    Launch limited;
    limited.fileSizeLimit = before.size() / 2;
    start({}, limited);
    mainWindowOnly();
    type({"Dune", "", "", ""});
    press(remove);
    handled();
    const auto close = [&](bool request) {
        if (request)
            ASSERT_EQ(std::system((std::string(CLOSE_REQUEST) + " " + window).c_str()), 0);
        else
            quit();
    };
    close(c.closeRequest);
    // The box comes, and once it is answered the window is still there.
    answerMessage();
    const auto holds = [&](const std::string& wanted) {
        const std::string saved = file();
        EXPECT_TRUE(saved == wanted) << c.name << ": " << difference(saved, wanted);
    };
    holds(before);
    if (c.then == Then::signal) {
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
    } else {
        if (c.then == Then::makeRoomAndQuit) {
            struct rlimit limit;
            ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
            limit.rlim_cur = limit.rlim_max;
            ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
        }
        close(c.closeRequest && c.then == Then::quitAgain);
    }
    const int status = exitStatus();
    if (c.then == Then::makeRoomAndQuit) {
        EXPECT_EQ(status, 0) << c.name;
        holds(afterDelete);
        EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.name;
    } else {
        EXPECT_EQ(status, 1) << c.name;
        holds(before);
        EXPECT_EQ(readFile(outputs.file("stdout")), lines) << c.name;
    }
    EXPECT_EQ(dir.listing(), "books.txt") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RefusedTest,
    ::testing::Values(Refused{"Quit, then Quit again", false, Then::quitAgain},
                      Refused{"the window closed, then closed again", true, Then::quitAgain},
                      Refused{"Quit, room made, Quit again", false, Then::makeRoomAndQuit},
                      Refused{"the window closed, room made, Quit", true, Then::makeRoomAndQuit},
                      Refused{"Quit, then SIGTERM", false, Then::signal}),
    CaseName());

} // namespace program

}  // namespace folianto
