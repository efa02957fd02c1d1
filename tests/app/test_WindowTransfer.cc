// The window's import as a user meets it, on the built program over a private accessibility
// bus: a large dropped file read while the window answers, its progress shown and cancelled,
// or the run ended during it, books.txt as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/app/AccessibilityBus.h"
#include "tests/app/ProgramTest.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {

namespace {

class WindowTransferTest : public ProgramTest {
protected:
    // Starts the window over this catalogue, with a screen reader's bus.
    void startOver(const std::string& catalogue) {
        writeFile(dir.file("books.txt"), catalogue);
        bus = std::make_unique<AccessibilityBus>();
        ASSERT_TRUE(bus->failure().empty()) << bus->failure();
        start();
        mainWindowOnly();
    }
    // The texts of the message boxes shown now, once one is, as a screen reader reads them.
    std::string boxes() {
        return output(std::string(CLIENT) + " texts " + std::to_string(pid) + " --open 2>&1");
    }
    // Whether the window's list, asked over the bus, answers that it shows the title.
    bool listed(const std::string& title) {
        return std::system((std::string(CLIENT) + " window " + std::to_string(pid) + " listed '" +
                            title + "'")
                               .c_str()) == 0;
    }
    void drop(const std::string& path) {
        const std::string uri = "file://" + path;
        ASSERT_EQ(std::system((std::string(DROP_FILE) + " " + window + " '" + uri + "'").c_str()),
                  0)
            << state();
    }
    // Starts the window over Dune and drops a file of named columns that takes the reading
    // some seconds, two million rows; returns what the box over the window says.
    std::string dropLargeFile() {
        const std::string path = outputs.file("large.csv");
        writeLargeFile(path);
        startOver(dune);
        drop(path);
        return boxes();
    }
    static void writeLargeFile(const std::string& path) {
        std::ofstream out(path);
        out << "title,author,genre,misc\n";
        for (int i = 0; i < 2000000; ++i)
            out << "Book number " << i << ",Author " << i % 5000 << ",Genre " << i % 40
                << ",a note of some length for row " << i << '\n';
    }
    std::unique_ptr<AccessibilityBus> bus;
};

const std::string reading = "message\tlabel\tReading large.csv\u2026\n";

// While the file is read the window answers a screen reader's query, and the box shows the
// reading with Cancel alone; Cancel ends it with nothing asked and nothing changed.
TEST_F(WindowTransferTest, ALargeDropShowsItsProgressWhileTheWindowAnswersAndCancelChangesNothing) {
    const std::string shown = dropLargeFile();
    ASSERT_NE(shown.find(reading), std::string::npos) << shown;
    EXPECT_NE(shown.find("button\tCancel\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("button\tImport\n"), std::string::npos) << shown;
    EXPECT_TRUE(listed("Dune"));
    // The query was answered during the reading: the box still shows it.
    const std::string still = boxes();
    ASSERT_NE(still.find(reading), std::string::npos) << still;
    // Return takes the box's one button, Cancel.
    answerWithDefault();
    EXPECT_TRUE(listed("Dune"));
    xdotool("windowfocus --sync " + window);
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune);
}

// The session's end during a reading ends the run at once, its thread joined, books.txt as
// it was.
TEST_F(WindowTransferTest, TheSessionsEndDuringAReadEndsTheRunAndChangesNothing) {
    const std::string shown = dropLargeFile();
    ASSERT_NE(shown.find(reading), std::string::npos) << shown;
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune);
}

} // namespace

} // namespace program

} // namespace folianto
