// A file's reading beside the window, held by the test until it lets it go: the window's main
// loop runs meanwhile, the reading's box shows its name with Cancel alone, Cancel and a stop
// end the reading with nothing told, and what it gave or threw reaches the window's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/ImportedBooks.h"
#include "core/ReadProgress.h"
#include "core/TransferFailure.h"
#include "gui/ImportProgress.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WidgetTree.h"
#include "tests/support/WindowHarness.h"

namespace folianto {

namespace {

class ImportProgressTest : public ::testing::Test {
protected:
    // Starts a reading that runs until the test lets it go, or it is cancelled.
    void startHeld(ImportProgress::Reading then = [](ReadProgress&) { return ImportedBooks(); }) {
        ASSERT_TRUE(reading.start(
            "held.csv",
            [this, then](ReadProgress& progress) {
                readingThread = std::this_thread::get_id();
                progress.reached(1, 4);
                while (!letGo) {
                    if (progress.cancelled()) {
                        sawCancel = true;
                        progress.check();
                    }
                    std::this_thread::yield();
                }
                return then(progress);
            },
            [this](ImportedBooks&) {
                finishedOn = std::this_thread::get_id();
                ++told;
            },
            [this](std::exception_ptr failure) {
                this->failure = failure;
                ++told;
            }));
    }
    // The reading's box, once it is shown.
    Gtk::MessageDialog* box() {
        for (auto shown : Gtk::Window::list_toplevels()) {
            auto dialog = dynamic_cast<Gtk::MessageDialog*>(shown);
            if (dialog && dialog->get_visible())
                return dialog;
        }
        return nullptr;
    }

    Gtk::Window window;
    ImportProgress reading{window};
    std::atomic<bool> letGo{false}, sawCancel{false};
    std::thread::id readingThread, finishedOn;
    std::exception_ptr failure;
    int told = 0;
};

TEST_F(ImportProgressTest, TheWindowRunsWhileAReadingIsHeldAndCancelEndsItWithNothingTold) {
    window.show();
    startHeld();
    // The main loop runs while the reading is held: a timeout of its own comes round.
    bool ticked = false;
    Glib::signal_timeout().connect_once([&] { ticked = true; }, 50);
    EXPECT_TRUE(waitUntil(
        "the main loop to run", [&] { return ticked; }, runMainLoop));
    Gtk::MessageDialog* shown = nullptr;
    ASSERT_TRUE(waitUntil(
        "the reading's box", [&] { return (shown = box()) != nullptr; }, runMainLoop));
    EXPECT_EQ(shown->property_text().get_value(), "Reading held.csv\u2026");
    EXPECT_EQ(shown->get_transient_for(), &window);
    std::vector<std::string> buttons;
    for (auto button : all<Gtk::Button>(*shown))
        if (button->get_visible())
            buttons.push_back(button->get_label());
    EXPECT_EQ(buttons, std::vector<std::string>{"Cancel"});
    EXPECT_TRUE(reading.running());
    shown->response(Gtk::RESPONSE_CANCEL);
    EXPECT_TRUE(waitUntil(
        "the reading to end", [&] { return !reading.running(); }, runMainLoop));
    EXPECT_TRUE(sawCancel);
    EXPECT_NE(readingThread, std::this_thread::get_id());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(box(), nullptr);
    // The next file may be read.
    letGo = true;
    startHeld();
    EXPECT_TRUE(waitUntil(
        "the next reading to end", [&] { return told == 1; }, runMainLoop));
}

TEST_F(ImportProgressTest, WhatTheReadingGivesOrThrowsReachesTheWindowsThreadAndOneReadingRuns) {
    startHeld([](ReadProgress&) -> ImportedBooks {
        throw TransferFailure(TransferFailure::Kind::noHeader, "held.csv", 1);
    });
    EXPECT_FALSE(reading.start(
        "other.csv", [](ReadProgress&) { return ImportedBooks(); }, [](ImportedBooks&) {},
        [](std::exception_ptr) {}));
    letGo = true;
    ASSERT_TRUE(waitUntil(
        "the failure told", [&] { return told == 1; }, runMainLoop));
    EXPECT_THROW(std::rethrow_exception(failure), TransferFailure);
    startHeld();
    ASSERT_TRUE(waitUntil(
        "the books told", [&] { return told == 2; }, runMainLoop));
    EXPECT_EQ(finishedOn, std::this_thread::get_id());
    EXPECT_FALSE(reading.running());
}

// A stop (the window hidden, the run ending) cancels the reading and waits for its thread.
TEST_F(ImportProgressTest, AStopCancelsTheReadingAndJoinsItsThread) {
    startHeld();
    reading.stop();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(reading.running());
    drainEvents();
    EXPECT_EQ(told, 0);
    EXPECT_EQ(box(), nullptr);
}

} // namespace

} // namespace folianto
