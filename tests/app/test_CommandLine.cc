#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/SameBytes.h"

namespace folianto {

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

namespace {

// The help: what the program does, where its catalogue is, its options and the toolkit's.
const Texts help = {"Usage:\n  folianto [", "catalogue", "books.txt in the current folder",
                    "--help",      "--version", "--display", "--class",
                    "GTK+ Options"};

// A command line that asks for the help or the version, and what it prints.
struct Printing {
    const char* name;
    Texts arguments;
    Texts printed;
};

class PrintingTest : public ProgramTest, public ::testing::WithParamInterface<Printing> {};

TEST_P(PrintingTest, HelpAndVersionPrintOnStandardOutputAndTouchNoFile) {
    const Printing& c = GetParam();
    const std::string name = c.arguments[0] + " (" + std::to_string(c.arguments.size()) + ")";
    start(c.arguments);
    EXPECT_EQ(exitStatus(), 0) << name;
    const std::string out = readFile(outputs.file("stdout"));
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

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PrintingTest,
    ::testing::Values(Printing{"help", {"--help"}, help}, Printing{"h", {"-h"}, help},
                      Printing{"helpAfterAFile", {"books.txt", "--help"}, help},
                      // What follows --help or --version is not looked at.
                      Printing{"helpBeforeAnUnknownOption", {"--help", "--no-such-option"}, help},
                      Printing{"version", {"--version"}, {"folianto " FOLIANTO_VERSION "\n"}},
                      Printing{"versionBeforeADisplay",
                               {"--version", "--display=:nonexistent"},
                               {"folianto " FOLIANTO_VERSION "\n"}}),
    CaseName());

// An option that the program does not know, and the word that its message names.
struct UnknownOption {
    const char* name;
    Texts arguments;
    std::string named;
};

class UnknownOptionTest : public ProgramTest,
                          public ::testing::WithParamInterface<UnknownOption> {};

TEST_P(UnknownOptionTest, AnOptionItDoesNotKnowIsOneLineOnStandardErrorAndStatus2) {
    const UnknownOption& c = GetParam();
    writeFile(dir.file("books.txt"), dune + beowulf);
    start(c.arguments);
    EXPECT_EQ(exitStatus(), 2) << c.named;
    const std::string err = readFile(outputs.file("stderr"));
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_EQ(err.rfind("folianto: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n') << err;
    EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.named;
    // Not even the catalogue is rewritten.
    EXPECT_EQ(dir.listing(), "books.txt") << c.named;
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune + beowulf) << c.named;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UnknownOptionTest,
    ::testing::Values(UnknownOption{"longOption", {"--no-such-option"}, "--no-such-option"},
                      UnknownOption{"shortOption", {"-x"}, "-x"},
                      UnknownOption{"betweenAFileAndMore",
                                    {"books.txt", "--no-such-option", "more"},
                                    "--no-such-option"},
                      UnknownOption{"toolkitHelp", {"--help-all"}, "--help-all"},
                      // A toolkit option without its value.
                      UnknownOption{"displayWithoutItsValue", {"--display"}, "--display"},
                      UnknownOption{"beforeHelp", {"--no-such-option", "--help"},
                                    "--no-such-option"}),
    CaseName());

// A display that cannot be opened, how it is named, and the message.
struct NoDisplay {
    const char* name;
    // DISPLAY: the fixture's own display when null, unset when empty.
    const char* display;
    Texts arguments;
    std::string message;
};

class NoDisplayTest : public ProgramTest, public ::testing::WithParamInterface<NoDisplay> {};

TEST_P(NoDisplayTest, WithoutADisplayItSaysWhichAndEndsWithStatus1AfterTheLog) {
    const NoDisplay& c = GetParam();
    writeFile(dir.file("books.txt"), emma + beowulf);
    writeFile(dir.file("log.txt"), "earlier");
    if (c.display && *c.display)
        ::setenv("DISPLAY", c.display, 1);
    else if (c.display)
        ::unsetenv("DISPLAY");
    start(c.arguments);
    EXPECT_EQ(exitStatus(), 1) << c.name;
    setToolkitEnvironment(server.display());
    EXPECT_EQ(readFile(outputs.file("stderr")), c.message) << c.name;
    EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.name;
    EXPECT_EQ(readFile(dir.file("log.txt")), "earlieran unexpected error occured") << c.name;
    // The catalogue is saved all the same, in title order.
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma) << c.name;
    EXPECT_EQ(dir.listing(), "books.txt log.txt") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplay{"DISPLAY", ":nonexistent", {}, "folianto: cannot open display :nonexistent\n"},
        // The option names the display to open, whatever DISPLAY says.
        NoDisplay{"displayOption",
                  nullptr,
                  {"--display=:nonexistent"},
                  "folianto: cannot open display :nonexistent\n"},
        NoDisplay{"no display set", "", {}, "folianto: cannot open display (none set)\n"}),
    CaseName());

// An option that prints, to a standard output that takes nothing.
struct Unwritten {
    const char* name;
    const char* option;
};

class UnwrittenTest : public ProgramTest, public ::testing::WithParamInterface<Unwritten> {};

TEST_P(UnwrittenTest, HelpOrVersionThatCannotBeWrittenIsAFailure) {
    const char* option = GetParam().option;
    const std::string command = "cd '" + dir.path() + "' && '" FOLIANTO_PROGRAM "' " + option +
                                " >/dev/full 2>'" + outputs.file("stderr") + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << option;
    EXPECT_EQ(WEXITSTATUS(status), 1) << option;
    EXPECT_EQ(readFile(outputs.file("stderr")), "folianto: cannot write to standard output\n")
        << option;
    EXPECT_EQ(dir.listing(), "") << option;
}

INSTANTIATE_TEST_SUITE_P(Options, UnwrittenTest,
                         ::testing::Values(Unwritten{"help", "--help"},
                                           Unwritten{"version", "--version"}),
                         CaseName());

} // namespace

} // namespace program

}  // namespace folianto
