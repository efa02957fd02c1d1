// The watch on books.txt: another program's save, delivered by a rename or written in place,
// calls back, also when books.txt is a symbolic link into another folder. No display: the
// watch needs a main loop only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <giomm/init.h>
#include <glibmm/main.h>

#include "database/file/FileReplacer.h"
#include "database/file/SystemCalls.h"
#include "gui/FileWatch.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

namespace folianto {

namespace {

struct Case {
    const char* name;
    bool behindALink;        // books.txt a link to sync/books.txt
    bool inPlace;            // the file written in place rather than renamed over
    bool retargeted = false; // the link made to name sync/other.txt first
};

class FileWatchTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        Gio::init();
    }

    void startWatch(const std::string& path) {
        // The file that the catalogue's saves write to, as the window asks its controller.
        auto fileSavedTo = [path] { return FileReplacer(SystemCalls::real()).resolveLinks(path); };
        watch = std::make_unique<FileWatch>(path, fileSavedTo, [this] {
            ++calls;
            if (loop)
                loop->quit();
            return true;
        });
    }

    // Runs the main loop until the watch has called back, or for at most the bound: a
    // watch that never calls back fails instead of hanging.
    bool calledBackAfter(const std::function<void()>& change) {
        loop = Glib::MainLoop::create();
        calls = 0;
        Glib::signal_idle().connect_once(change);
        bool timedOut = false;
        auto bound = Glib::signal_timeout().connect_seconds(
            [&] {
                timedOut = true;
                loop->quit();
                return false;
            },
            30);
        loop->run();
        bound.disconnect();
        return !timedOut;
    }

    TempDir dir;
    int calls = 0;
    Glib::RefPtr<Glib::MainLoop> loop;
    std::unique_ptr<FileWatch> watch;
};

} // namespace

TEST_P(FileWatchTest, AnotherProgramsSaveCallsBack) {
    const Case& c = GetParam();
    std::string path = dir.file("books.txt"), target = path;
    if (c.behindALink) {
        ASSERT_EQ(::mkdir(dir.file("sync").c_str(), 0755), 0);
        target = dir.file("sync/books.txt");
        writeFile(dir.file("sync/other.txt"), "");
        ASSERT_EQ(::symlink(c.retargeted ? "sync/other.txt" : "sync/books.txt", path.c_str()), 0);
    }
    writeFile(target, "Dune\nFrank Herbert\nSF\n\n");
    startWatch(path);
    if (c.retargeted) {
        // The link now names sync/books.txt: the watch follows it there.
        std::string link = dir.file(".link");
        ASSERT_EQ(::symlink("sync/books.txt", link.c_str()), 0);
        ASSERT_TRUE(calledBackAfter([&] { std::rename(link.c_str(), path.c_str()); }));
    }
    ASSERT_TRUE(calledBackAfter([&] {
        if (c.inPlace) {
            writeFile(target, "Emma\nJane Austen\nNovel\n\n");
        } else {
            std::string copy = target + ".sync-tmp";
            writeFile(copy, "Emma\nJane Austen\nNovel\n\n");
            std::rename(copy.c_str(), target.c_str());
        }
    })) << "the watch never called back";
    EXPECT_EQ(calls, 1);
    watch.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileWatchTest,
    ::testing::Values(Case{"renamed_over", false, false}, Case{"written_in_place", false, true},
                      Case{"behind_a_link_renamed_over", true, false},
                      Case{"behind_a_link_written_in_place", true, true},
                      Case{"behind_a_link_made_to_name_it", true, false, true}),
    CaseName());

}  // namespace folianto
