// A search that hangs in its matcher, waited for by the window: the main loop keeps running,
// only the kept button stays usable, and hiding the window stops the search at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "database/search/Search.h"
#include "database/search/SearchProcess.h"
#include "gui/MainLoopWaiter.h"
#include "tests/support/SearchFailureKind.h"

namespace folianto {

namespace {

// A matcher that never returns, as the expression engine on a construct nobody knows yet.
std::vector<std::size_t> hang(const Search&, const BookSet&) {
    for (;;)
        ::pause();
}

class MainLoopWaiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.add(box);
        box.pack_start(entry);
        box.pack_start(other);
        box.pack_start(quit);
        window.show_all();
        catalogue.insert(Book("Dune", "Frank Herbert", "", ""));
    }

    // Runs action from the main loop once the wait has begun (the fields are insensitive).
    void whileWaiting(std::function<void()> action) {
        Glib::signal_timeout().connect(
            [this, action] {
                if (entry.get_sensitive())
                    return true;
                action();
                return false;
            },
            5);
    }

    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    Gtk::Entry entry;
    Gtk::Button other{"other"};
    Gtk::Button quit{"quit"};
    BookSet catalogue;
    const Search query{Book("(a*)*(?!)", "", "", "")};
};

} // namespace

TEST_F(MainLoopWaiterTest, HidingTheWindowStopsAHangingMatcher) {
    int ticks = 0;
    bool quitSensitive = false, otherSensitive = true;
    // The main loop runs during the wait: a timer ticks, and hiding the window stops it.
    auto ticker = Glib::signal_timeout().connect(
        [&ticks] {
            ++ticks;
            return true;
        },
        1);
    whileWaiting([&] {
        quitSensitive = quit.get_sensitive();
        otherSensitive = other.get_sensitive();
        window.hide();
    });
    const SearchProcess process(&hang, std::chrono::hours(1));
    {
        MainLoopWaiter waiter(window, quit);
        EXPECT_EQ(searchFailureOf([&] { process.run(query, catalogue, waiter); }),
                  SearchFailure::Kind::stopped);
    }
    ticker.disconnect();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(quitSensitive);
    EXPECT_FALSE(otherSensitive);
    // Afterwards everything is as it was.
    EXPECT_TRUE(entry.get_sensitive());
    EXPECT_TRUE(other.get_sensitive());
}

TEST_F(MainLoopWaiterTest, TheTimeLimitStopsAHangingMatcherWithTheLoopRunning) {
    int ticks = 0;
    auto ticker = Glib::signal_timeout().connect(
        [&ticks] {
            ++ticks;
            return true;
        },
        1);
    const SearchProcess process(&hang, std::chrono::milliseconds(300));
    MainLoopWaiter waiter(window, quit);
    try {
        process.run(query, catalogue, waiter);
        FAIL() << "the search was not stopped";
    } catch (const SearchFailure& error) {
        EXPECT_EQ(error.kind(), SearchFailure::Kind::timeLimit);
        EXPECT_EQ(error.limit(), std::chrono::milliseconds(300));
        EXPECT_STREQ(error.what(), "the search was stopped after 300 milliseconds: the pattern "
                                   "takes too long to match");
    }
    ticker.disconnect();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(window.get_visible());
}

TEST_F(MainLoopWaiterTest, AHiddenWindowStopsAtOnceAndAnAnswerEndsTheWait) {
    const SearchProcess process;
    MainLoopWaiter waiter(window, quit);
    EXPECT_EQ(process.run(query, catalogue, waiter).size(), 0u);
    EXPECT_EQ(process.run(Search(Book("D.ne", "", "", "")), catalogue, waiter).size(), 1u);
    window.hide();
    EXPECT_EQ(searchFailureOf([&] { process.run(query, catalogue, waiter); }),
              SearchFailure::Kind::stopped);
}

// The window keeps one waiter for all its requests: each request's first wait makes the
// window insensitive, and it stays so until the request is over.
TEST_F(MainLoopWaiterTest, OneWaiterServesRequestAfterRequest) {
    // The limit only keeps a wait that never disables the window from hanging the test.
    const SearchProcess process(&hang, std::chrono::seconds(30));
    MainLoopWaiter waiter(window, quit);
    for (int request = 0; request < 2; ++request) {
        bool otherSensitive = true;
        window.show();
        EXPECT_FALSE(waiter.waiting()) << "request " << request;
        whileWaiting([&] {
            otherSensitive = other.get_sensitive();
            window.hide();
        });
        EXPECT_EQ(searchFailureOf([&] { process.run(query, catalogue, waiter); }),
                  SearchFailure::Kind::stopped);
        EXPECT_FALSE(otherSensitive) << "request " << request;
        // Between the searches of one request nothing else may reach the catalogue.
        EXPECT_TRUE(waiter.waiting()) << "request " << request;
        EXPECT_FALSE(entry.get_sensitive()) << "request " << request;
        waiter.endWaits();
        EXPECT_FALSE(waiter.waiting()) << "request " << request;
        EXPECT_TRUE(entry.get_sensitive()) << "request " << request;
        EXPECT_TRUE(other.get_sensitive()) << "request " << request;
    }
}

}  // namespace folianto
