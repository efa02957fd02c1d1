// The built program, given patterns on which the expression engine runs for ever: every search
// ends with a message, the window goes on answering, and quitting saves as usual, also in the
// middle of a search.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/ProgramTest.h"

namespace folianto {

namespace program {

namespace {

// Books on which "(a*)*(?!)" costs the engine about a second each: a search over them runs
// into the time limit.
std::string runawayBooks() {
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += std::string(21, 'a') + " " + std::to_string(1999 - i) + "\n\n\n\n";
    return content;
}

} // namespace

TEST_F(ProgramTest, RunawayPatternsEndWithAMessageAndTheWindowGoesOn) {
    // In reverse title order, so that the save at the end shows in the file.
    writeFile(dir.file("books.txt"), emma + dune);
    start();
    mainWindowOnly();
    const char* const runaways[] = {"(?!(*SKIP))", "(*SKIP)(?!)", "(?<!(*SKIP))", "a++(?#x)b"};
    // Each pattern in each field.
    for (int field = 0; field < 4; ++field) {
        for (const char* pattern : runaways) {
            Texts query(4);
            query[static_cast<std::size_t>(field)] = pattern;
            type(query);
            press(search);
            answerMessage();
        }
    }
    // A search that works: "^E" finds Emma alone. Moving into the list selects its first row,
    // which fills the fields; deleting that book shows what the search listed.
    type({"^E", "", "", ""});
    press(search);
    moveTo(remove);
    keys("Tab");
    keys("shift+Tab");
    press(remove);
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(file(), dune);
}

TEST_F(ProgramTest, ASearchThatRunsOutOfTimeEndsWithAMessage) {
    writeFile(dir.file("books.txt"), runawayBooks());
    start();
    mainWindowOnly();
    type({"(a*)*(?!)", "", "", ""});
    press(search);
    answerMessage();
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(file().size(), runawayBooks().size());
}

TEST_F(ProgramTest, QuitStopsARunningSearchAndSaves) {
    const std::string books = runawayBooks();
    writeFile(dir.file("books.txt"), books);
    start();
    mainWindowOnly();
    type({"(a*)*(?!)", "", "", ""});
    press(search);
    // The search is under way once the fields refuse input; the quit button still works.
    quit();
    EXPECT_EQ(exitStatus(), 0) << state();
    // Saved in title order: the file was in reverse order.
    const std::string saved = file();
    ASSERT_EQ(saved.size(), books.size());
    EXPECT_EQ(saved.substr(0, 26), std::string(21, 'a') + " 1800");
    EXPECT_TRUE(windows().empty());
}

} // namespace program

}  // namespace folianto
