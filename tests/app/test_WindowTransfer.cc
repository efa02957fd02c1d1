// The window's import and export as a user meets them, on the built program over a private
// accessibility bus: a large dropped file read while the window answers, its progress shown
// and cancelled, or the run ended during it, books.txt as it was; Ctrl+O's chooser, then the
// drop's question; Ctrl+Shift+E's chooser in either layout, the file it writes read back, a
// file replaced once the user agrees, an export over the catalogue refused in a message box.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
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
    // Types a path into the chooser with this title, once it is up, then presses its button
    // over the bus once the field holds the path (a press over the bus keeps no order with keys
    // typed through the X server), the layout chosen first when given.
    void choose(const std::string& title, const std::string& path, const std::string& button,
                const std::string& layout = "") {
        std::string chooser;
        ASSERT_TRUE(waitUntil("the chooser", [&] {
            std::istringstream ids(output("xdotool search --onlyvisible --pid " +
                                          std::to_string(pid) + " --name '^" + title + "$'"));
            return static_cast<bool>(ids >> chooser);
        })) << state();
        xdotool("windowfocus --sync " + chooser);
        // An open chooser reads its folder after it shows, and a name opened before that, at
        // times, leaves the chooser up with nothing done: the file is waited for in its list,
        // as a user sees it there.
        if (button == "Open") {
            ASSERT_TRUE(listed(path)) << state();
        }
        // The location field of an open chooser; a save chooser's name field takes a path too.
        xdotool(button == "Open" ? "key --clearmodifiers ctrl+l" : "key --clearmodifiers ctrl+a");
        xdotool("type --delay 2 '" + path + "'");
        ASSERT_EQ(std::system((std::string(CLIENT) + " typed " + std::to_string(pid) + " '" + path +
                               "'")
                                  .c_str()),
                  0)
            << state();
        press(button, layout);
    }
    // Activates the button of the chooser or box shown now, as a screen reader does.
    void press(const std::string& button, const std::string& option = "") {
        ASSERT_EQ(std::system((std::string(CLIENT) + " press " + std::to_string(pid) + " '" +
                               button + "'" + (option.empty() ? "" : " '" + option + "'"))
                                  .c_str()),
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

// Ctrl+O: the chooser, then the drop's question and summary; the books in books.txt.
TEST_F(WindowTransferTest, CtrlOImportsTheChosenFileAfterTheQuestion) {
    // Beside books.txt, where the chooser opens.
    std::filesystem::copy_file(std::string(FIXTURES) + "/calibre.csv", dir.file("calibre.csv"));
    ASSERT_NO_FATAL_FAILURE(startOver(dune));
    xdotool("key --clearmodifiers ctrl+o");
    ASSERT_NO_FATAL_FAILURE(choose("Import Books", "calibre.csv", "Open"));
    const std::string question = boxes();
    EXPECT_NE(question.find("message\tlabel\tImport 3 books from calibre.csv?\n"),
              std::string::npos)
        << question;
    press("Import");
    const std::string summary = boxes();
    EXPECT_NE(summary.find("message\tlabel\tImported 3 books from calibre.csv"), std::string::npos)
        << summary;
    press("OK");
    ASSERT_TRUE(waitUntil("the chosen file's books in books.txt", [&] {
        return file().find("Good Omens\n") != std::string::npos;
    })) << file();
    EXPECT_EQ(file().find(dune), 0u);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

// Ctrl+Shift+E: the chooser writes the catalogue as `--export` does, in the layout chosen; a
// file there is replaced once the user agrees; the catalogue itself is refused in a message
// box, and stays.
// The chooser opens in the catalogue's folder, where the names typed go.
TEST_F(WindowTransferTest, CtrlShiftEExportsInTheLayoutChosenAndRefusesTheCatalogueItself) {
    ASSERT_NO_FATAL_FAILURE(startOver(dune + emma));
    xdotool("key --clearmodifiers ctrl+shift+e");
    ASSERT_NO_FATAL_FAILURE(choose("Export the Catalogue", "out.csv", "Export"));
    std::string summary = boxes();
    EXPECT_NE(summary.find("message\tlabel\tExported 2 books to out.csv.\n"), std::string::npos)
        << summary;
    press("OK");
    EXPECT_PRED_FORMAT2(sameBytes, readFile(dir.file("out.csv")),
                        "title,author,genre,misc\r\n"
                        "\"Dune\",\"Frank Herbert\",\"Science fiction\",\"\"\r\n"
                        "\"Emma\",\"Jane Austen\",\"Novel\",\"1815\"\r\n");

    // Over the same file, in Goodreads' layout: GTK asks first.
    xdotool("key --clearmodifiers ctrl+shift+e");
    ASSERT_NO_FATAL_FAILURE(choose("Export the Catalogue", "out.csv", "Export", "Goodreads"));
    press("Replace");
    summary = boxes();
    EXPECT_NE(summary.find("message\tlabel\tExported 2 books to out.csv.\n"), std::string::npos)
        << summary;
    press("OK");
    const std::string goodreads = readFile(dir.file("out.csv"));
    EXPECT_EQ(goodreads.rfind("Book Id,Title,Author,", 0), 0u) << goodreads;
    EXPECT_NE(goodreads.find("\"Emma\",\"Jane Austen\""), std::string::npos) << goodreads;

    xdotool("key --clearmodifiers ctrl+shift+e");
    ASSERT_NO_FATAL_FAILURE(choose("Export the Catalogue", "books.txt", "Export"));
    press("Replace");
    const std::string refusal = boxes();
    EXPECT_NE(refusal.find("books.txt"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("Exported"), std::string::npos) << refusal;
    press("OK");
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune + emma);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune + emma);
}

// While a file is dragged over the window the list shows GTK's drop highlight, which goes when
// the drag leaves: the window's picture with the file held over it differs from the one before,
// and is that one again after.
TEST_F(WindowTransferTest, AFileDraggedOverTheWindowHighlightsTheListUntilItLeaves) {
    writeFile(outputs.file("some.csv"), "title\nEmma\n");
    ASSERT_NO_FATAL_FAILURE(startOver(dune));
    // Nothing else changes the picture: the focus on a button, which does not blink as a
    // field's cursor does, and the pointer off the window, where no tooltip comes up.
    moveTo(search);
    xdotool("mousemove 1000 900");
    const std::string still = outputs.file("still.png"), now = outputs.file("now.png");
    const auto picture = [&](const std::string& file) {
        return std::system(("import -window " + window + " " + file).c_str()) == 0;
    };
    const auto same = [&] {
        return picture(now) &&
               std::system(
                   ("compare -metric AE " + still + " " + now + " null: 2>/dev/null").c_str()) == 0;
    };
    // Once the window has drawn the moves, two pictures in a row are the same.
    ASSERT_TRUE(waitUntil("the window's picture to stay as it is",
                          [&] { return picture(still) && same(); }));
    writeFile(outputs.file("hover.out"), "");
    FILE* drag = ::popen((std::string(DROP_FILE) + " --hover " + window + " 'file://" +
                          outputs.file("some.csv") + "' > " + outputs.file("hover.out"))
                             .c_str(),
                         "w");
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(waitUntil("the file held over the window",
                          [&] { return readFile(outputs.file("hover.out")) == "hovering\n"; }));
    EXPECT_TRUE(waitUntil("the list highlighted", [&] { return !same(); }));
    std::fputs("\n", drag);
    EXPECT_EQ(::pclose(drag), 0);
    EXPECT_TRUE(waitUntil("the highlight gone", same));
    EXPECT_PRED_FORMAT2(sameBytes, file(), dune);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

// Both keys are in the list's tooltip and in the shortcuts window, as a screen reader reads them.
TEST_F(WindowTransferTest, TheTooltipAndTheShortcutsWindowNameBothKeys) {
    ASSERT_NO_FATAL_FAILURE(startOver(dune));
    const auto windowSays = [&] {
        return output(std::string(CLIENT) + " said " + std::to_string(pid) + " 2>&1");
    };
    const std::string tooltip = windowSays();
    EXPECT_NE(tooltip.find("tooltip\tDrop a CSV or TSV file here to import its books, or press "
                           "Ctrl+O to choose one; Shift+Ctrl+E exports the catalogue\n"),
              std::string::npos)
        << tooltip;
    xdotool("key --clearmodifiers ctrl+question");
    ASSERT_TRUE(waitUntil("the shortcuts window", [&] { return windows().size() == 2; }))
        << state();
    std::string keys;
    EXPECT_TRUE(waitUntil("both keys in the shortcuts window", [&] {
        keys = windowSays();
        return keys.find("label\tImport books from a CSV or TSV file\n") != std::string::npos &&
               keys.find("label\tExport the catalogue as CSV\n") != std::string::npos;
    })) << keys;
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
}

} // namespace

} // namespace program

} // namespace folianto
