// The one way a piece of work runs beside its caller: in a thread of its own, waited for on
// every way out of the scope that holds it, its failure passed on; or here, when it is small
// or the system gives no thread.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/JoinedThread.h"
#include "tests/support/CaseName.h"
#include "tests/support/WithoutThreads.h"

namespace folianto {

namespace {

struct WayOut {
    std::string name;
    bool throws;
};

class JoinedThreadWayOut : public ::testing::TestWithParam<WayOut> {};

// Leaves a scope whose work still runs when the scope leaves, and reads what the scope held:
// the scope waits for it, so that what it copied is whole and nothing it read was gone.
TEST_P(JoinedThreadWayOut, WaitsForTheWorkBeforeTheScopeIsLeft) {
    std::string copied;
    std::thread::id ranIn;
    std::promise<void> leaving;
    auto leave = [&] {
        std::string held = "what the scope holds";
        JoinedThread work([&] {
            ranIn = std::this_thread::get_id();
            leaving.get_future().wait();
            copied = held;
        });
        EXPECT_TRUE(work.threaded());
        leaving.set_value();
        if (GetParam().throws)
            throw std::runtime_error("a way out");
    };
    if (GetParam().throws)
        EXPECT_THROW(leave(), std::runtime_error);
    else
        leave();
    EXPECT_EQ(copied, "what the scope holds");
    EXPECT_NE(ranIn, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Scopes, JoinedThreadWayOut,
                         ::testing::Values(WayOut{"an early return", false},
                                           WayOut{"an exception", true}),
                         CaseName());

// What the work throws in its thread comes out of join, once.
TEST(JoinedThread, PassesTheWorksFailureOnAtTheJoin) {
    JoinedThread work([] { throw std::runtime_error("no such book"); });
    EXPECT_TRUE(work.threaded());
    try {
        work.join();
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no such book");
    }
    EXPECT_NO_THROW(work.join());
}

// Its failure untaken, the end of the scope ends the program, as a std::thread's would.
TEST(JoinedThreadDeathTest, EndsTheProgramOnAFailureNobodyTook) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH({ JoinedThread work([] { throw std::runtime_error("untaken"); }); }, "");
}

// Work not worth a thread runs here, before the constructor returns, and its failure comes
// out of the constructor.
TEST(JoinedThread, RunsSmallWorkHere) {
    std::thread::id ranIn;
    JoinedThread work([&] { ranIn = std::this_thread::get_id(); }, false);
    EXPECT_EQ(ranIn, std::this_thread::get_id());
    EXPECT_FALSE(work.threaded());
    EXPECT_NO_THROW(work.join());
    EXPECT_THROW(JoinedThread([] { throw std::runtime_error("here"); }, false), std::runtime_error);
}

// Where the kernel gives no thread, the work runs here, or what is to run instead of it; the
// same work with a thread to be had runs in it.
TEST(JoinedThread, RunsTheWorkHereWhenNoThreadCanBeStarted) {
    // 0 when all went as it should, else which check failed.
    const int end = runWithoutThreads([] {
        const std::thread::id here = std::this_thread::get_id();
        std::thread::id ranIn;
        JoinedThread work([&] { ranIn = std::this_thread::get_id(); });
        if (ranIn != here || work.threaded())
            return 1;
        bool workRan = false, insteadRan = false;
        JoinedThread other([&] { workRan = true; }, [&] { insteadRan = true; });
        if (workRan || !insteadRan || other.threaded())
            return 2;
        try {
            JoinedThread failing([] { throw std::runtime_error("here"); });
            return 3;
        } catch (const std::runtime_error&) {
        }
        return 0;
    });
    ASSERT_NE(end, threadsStarted) << "the system gave a thread to a user out of processes";
    EXPECT_EQ(end, 0);
    bool workRan = false, insteadRan = false;
    {
        JoinedThread other([&] { workRan = true; }, [&] { insteadRan = true; });
        EXPECT_TRUE(other.threaded());
    }
    EXPECT_TRUE(workRan);
    EXPECT_FALSE(insteadRan);
}

} // namespace

} // namespace folianto
