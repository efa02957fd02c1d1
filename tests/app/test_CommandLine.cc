/*
 * Runs the built program with various command lines and checks its exit status, what it prints on
 * each standard stream and what it leaves in its folder. Most cases go through the fixture:
 * prepare files, start the program, wait for its exit status, then read the captured output and
 * list the folder. Status 0 goes with help and version, 2 with an option that is refused, 1 with a
 * display or an output that fails. Catalogues are written out of title order, so a save shows in
 * the file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/ProgramTest.h"
#include "tests/support/SameBytes.h"

namespace program {

namespace {

// How many lines a text holds, a last one without its line break included.
int lines(const std::string& text) {
    int count = 0;
    // Each pass jumps past one line break, or to the end when none is left: "a\nb" moves from 0 to
    // 2 to 3 and counts 2, "a\n" counts 1, and an empty text 0.
    for (std::string::size_type at = 0; at < text.size(); ++count) {
        const auto end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

} // namespace

TEST_F(ProgramTest, HelpAndVersionPrintOnStandardOutputAndTouchNoFile) {
    struct Case {
        Texts arguments;
        Texts printed;
    };
    // The help: what the program does, where its catalogue is, its options and the toolkit's.
    const Texts help = {"Usage:\n  folianto [", "catalogue", "books.txt in the current folder",
                        "--help",      "--version", "--display", "--class",
                        "GTK+ Options"};
    for (const Case& c :
         {Case{{"--help"}, help}, Case{{"-h"}, help}, Case{{"books.txt", "--help"}, help},
          // What follows --help or --version is not looked at.
          Case{{"--help", "--no-such-option"}, help},
          Case{{"--version"}, {"folianto " FOLIANTO_VERSION "\n"}},
          Case{{"--version", "--display=:nonexistent"}, {"folianto " FOLIANTO_VERSION "\n"}}}) {
        // The number of arguments tells apart cases that begin alike: "--help (1)" and "--help
        // (2)".
        const std::string name = c.arguments[0] + " (" + std::to_string(c.arguments.size()) + ")";
        start(c.arguments);
        EXPECT_EQ(exitStatus(), 0) << name;
        const std::string out = readFile(outputs.file("stdout"));
        // Help is searched for its fragments, as its full wording may vary; the version must match
        // to the last byte.
        if (c.printed == help) {
            for (const std::string& text : help)
                EXPECT_NE(out.find(text), std::string::npos) << name << ": no " << text << " in\n"
                                                             << out;
        } else {
            EXPECT_EQ(out, c.printed[0]) << name;
        }
        EXPECT_EQ(readFile(outputs.file("stderr")), "") << name;
        EXPECT_EQ(dir.listing(), "") << name;
    }
}

TEST_F(ProgramTest, AnOptionItDoesNotKnowIsOneLineOnStandardErrorAndStatus2) {
    // Dune before Beowulf is not title order, so even a save without changes would alter the bytes
    // compared below.
    writeFile(dir.file("books.txt"), dune + beowulf);
    struct Case {
        Texts arguments;
        std::string named;
    };
    // The first bad option decides: here --no-such-option wins over a later --help, while in the
    // test above an earlier --help wins over it.
    for (const Case& c : {Case{{"--no-such-option"}, "--no-such-option"}, Case{{"-x"}, "-x"},
                          Case{{"books.txt", "--no-such-option", "more"}, "--no-such-option"},
                          Case{{"--help-all"}, "--help-all"},
                          // A toolkit option without its value.
                          Case{{"--display"}, "--display"},
                          Case{{"--no-such-option", "--help"}, "--no-such-option"}}) {
        // Without the last case's text, whatever is read below comes from this run. Removing a
        // file that does not exist is no error.
        std::filesystem::remove(outputs.file("stderr"));
        start(c.arguments);
        EXPECT_EQ(exitStatus(), 2) << c.named;
        const std::string err = readFile(outputs.file("stderr"));
        EXPECT_EQ(lines(err), 1) << err;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(err.rfind("folianto: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
        // Checked separately because lines() also counts a last line that has no line break.
        EXPECT_EQ(err.back(), '\n') << err;
        EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.named;
        // Not even the catalogue is rewritten.
        EXPECT_EQ(dir.listing(), "books.txt") << c.named;
        EXPECT_PRED_FORMAT2(sameBytes, file(), dune + beowulf) << c.named;
    }
}

TEST_F(ProgramTest, WithoutADisplayItSaysWhichAndEndsWithStatus1AfterTheLog) {
    struct Case {
        const char* name;
        // DISPLAY: the fixture's own display when null, unset when empty.
        const char* display;
        Texts arguments;
        std::string message;
    };
    for (const Case& c :
         {Case{"DISPLAY", ":nonexistent", {}, "folianto: cannot open display :nonexistent\n"},
          // The option names the display to open, whatever DISPLAY says.
          Case{"--display",
               nullptr,
               {"--display=:nonexistent"},
               "folianto: cannot open display :nonexistent\n"},
          Case{"no display set", "", {}, "folianto: cannot open display (none set)\n"}}) {
        std::filesystem::remove(outputs.file("stderr"));
        writeFile(dir.file("books.txt"), emma + beowulf);
        writeFile(dir.file("log.txt"), "earlier");
        // A null display falls through both branches and leaves DISPLAY as it is. This has to
        // happen before the start, for the program to see it.
        if (c.display && *c.display)
            ::setenv("DISPLAY", c.display, 1);
        else if (c.display)
            ::unsetenv("DISPLAY");
        start(c.arguments);
        EXPECT_EQ(exitStatus(), 1) << c.name;
        // The next case needs a working DISPLAY again: with :nonexistent left over, the --display
        // case would pass even if the option were ignored.
        setToolkitEnvironment(server.display());
        EXPECT_EQ(readFile(outputs.file("stderr")), c.message) << c.name;
        EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.name;
        // The two texts run together because the earlier log ends without a line break; this shows
        // that the message is appended and the old log kept.
        EXPECT_EQ(readFile(dir.file("log.txt")), "earlieran unexpected error occured") << c.name;
        // The catalogue is saved all the same, in title order.
        EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma) << c.name;
        EXPECT_EQ(dir.listing(), "books.txt log.txt") << c.name;
    }
}

TEST_F(ProgramTest, HelpOrVersionThatCannotBeWrittenIsAFailure) {
    for (const char* option : {"--help", "--version"}) {
        // Every write to /dev/full fails for lack of space. The shell makes that redirection, and
        // enters the test's folder first so that a stray file would show in the listing.
        const std::string command = "cd '" + dir.path() + "' && '" FOLIANTO_PROGRAM "' " + option +
                                    " >/dev/full 2>'" + outputs.file("stderr") + "'";
        const int status = std::system(command.c_str());
        // The value from system() is a wait status; WEXITSTATUS means something only after a
        // normal exit, so the test stops here otherwise.
        ASSERT_TRUE(WIFEXITED(status)) << option;
        EXPECT_EQ(WEXITSTATUS(status), 1) << option;
        EXPECT_EQ(readFile(outputs.file("stderr")), "folianto: cannot write to standard output\n")
            << option;
        EXPECT_EQ(dir.listing(), "") << option;
    }
}

} // namespace program
