#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "XServer.h"

namespace {

using Texts = std::vector<std::string>;

// Waits for a condition. The limit only keeps a broken run from hanging; it is no timing.
bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        ::pclose(pipe);
    }
    return text;
}

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
}

const std::string beowulf = "Beowulf\n\n\nanonymous\n";
const std::string dune = "Dune\nFrank Herbert\nScience fiction\n\n";
const std::string emma = "Emma\nJane Austen\nNovel\n1815\n";

// The window's keyboard focus chain: the fields, then the action buttons. The genre field's
// drop-down button takes a stop of its own after the genre field once there are genres to
// choose from.
enum Focus { bookField, authorField, genreField, miscField, search, add, update, remove };

// The built program, started in a fresh directory as a user would, on a private display.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        setToolkitEnvironment(server.display());
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts the program; fileSizeLimit, when not zero, keeps its files below that many bytes.
    void start(const Texts& arguments = {}, rlim_t fileSizeLimit = 0) {
        std::vector<std::string> args = {FOLIANTO_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string out = outputs.file("stdout");
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout))
                ::_exit(127);
            if (fileSizeLimit) {
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit;
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = fileSizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        focus = bookField;
    }
    // The program's visible windows.
    Texts windows() {
        std::istringstream ids(output("xdotool search --onlyvisible --pid " + std::to_string(pid)));
        Texts found;
        for (std::string id; ids >> id;)
            found.push_back(id);
        return found;
    }
    bool isDialog(const std::string& id) {
        return output("xprop -id " + id + " _NET_WM_WINDOW_TYPE").find("_DIALOG") !=
               std::string::npos;
    }
    // Waits for the main window alone to be up and gives it the keyboard.
    void mainWindowOnly() {
        ASSERT_TRUE(eventually([&] {
            auto up = windows();
            return up.size() == 1 && !isDialog(up[0]);
        })) << "the window does not come up alone";
        window = windows()[0];
        xdotool("windowfocus --sync " + window);
    }
    // Waits for a message box, answers it with its OK button and returns to the window.
    void answerMessage() {
        std::string dialog;
        ASSERT_TRUE(eventually([&] {
            for (auto& id : windows())
                if (isDialog(id))
                    dialog = id;
            return !dialog.empty();
        })) << "no message box";
        xdotool("windowfocus --sync " + dialog);
        xdotool("key --clearmodifiers Return");
        mainWindowOnly();
    }
    int stop(int position) {
        return position + (genreChoices && position > genreField ? 1 : 0);
    }
    void moveTo(int target) {
        for (int step = stop(focus); step < stop(target); ++step)
            xdotool("key Tab");
        for (int step = stop(focus); step > stop(target); --step)
            xdotool("key shift+Tab");
        focus = target;
    }
    void type(const Texts& texts) {
        const int fields[] = {bookField, authorField, genreField, miscField};
        for (int i = 0; i < 4; ++i) {
            moveTo(fields[i]);
            xdotool("key ctrl+a BackSpace");
            if (!texts[i].empty())
                xdotool("type --delay 5 -- '" + texts[i] + "'");
        }
    }
    void press(Focus button) {
        moveTo(button);
        xdotool("key space");
    }
    // Every event sent so far has been handled once the answer to "update entry" is in.
    void handled() {
        press(update);
        answerMessage();
    }
    int exitStatus() {
        int status = -1;
        bool ended = eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        pid = -1;
        EXPECT_TRUE(ended) << "the program does not end";
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    void quit() {
        xdotool("key alt+q");
    }
    std::string file() {
        return readFile(dir.file("books.txt"));
    }

    XServer server;
    TempDir dir;
    TempDir outputs;
    pid_t pid = -1;
    std::string window;
    int focus = bookField;
    bool genreChoices = true;
};

TEST_F(ProgramTest, StartsOnAMissingAnEmptyAndALargeCatalogue) {
    std::string large, sorted;
    std::vector<std::string> records;
    for (int i = 0; i < 10000; ++i)
        records.push_back("Book " + std::to_string(200000 - i) + "\nAuthor " +
                          std::to_string(i % 97) + "\nGenre " + std::to_string(i % 13) +
                          "\nnote\n");
    for (const auto& record : records)
        large += record;
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        sorted += *it;
    struct Case {
        const char* name;
        bool present;
        std::string content, saved;
    };
    for (const Case& c : {Case{"missing", false, "", ""}, Case{"empty", true, "", ""},
                          Case{"large", true, large, sorted}}) {
        std::filesystem::remove(dir.file("books.txt"));
        genreChoices = !c.content.empty();
        if (c.present)
            writeFile(dir.file("books.txt"), c.content);
        start();
        mainWindowOnly();
        handled();
        quit();
        EXPECT_EQ(exitStatus(), 0) << c.name;
        EXPECT_TRUE(file() == c.saved) << c.name << ": not the catalogue in title order";
        EXPECT_EQ(dir.listing(), "books.txt") << c.name;
    }
}

TEST_F(ProgramTest, QuitAndCloseRequestBothSaveInTitleOrder) {
    for (bool byCloseRequest : {false, true}) {
        writeFile(dir.file("books.txt"), emma + dune + beowulf);
        start();
        mainWindowOnly();
        type({"Zazie", "Queneau", "Novel", "metro"});
        press(add);
        ASSERT_TRUE(eventually([&] { return file().find("Zazie") != std::string::npos; }));
        type({"Dune", "", "", ""});
        press(remove);
        type({"Anathem", "Neal Stephenson", "", ""});
        press(add);
        handled();
        if (byCloseRequest)
            ASSERT_EQ(std::system((std::string(CLOSE_REQUEST) + " " + window).c_str()), 0);
        else
            quit();
        EXPECT_EQ(exitStatus(), 0);
        EXPECT_EQ(file(), "Anathem\nNeal Stephenson\n\n\n" + beowulf + emma +
                              "Zazie\nQueneau\nNovel\nmetro\n")
            << (byCloseRequest ? "close request" : "quit button");
        EXPECT_EQ(dir.listing(), "books.txt");
    }
}

TEST_F(ProgramTest, IgnoresArgumentsItDoesNotKnow) {
    writeFile(dir.file("books.txt"), beowulf + dune);
    start({"--no-such-option", "books.txt", "-x", "--name=folianto-test", "--", "more"});
    mainWindowOnly();
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(file(), beowulf + dune);
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(ProgramTest, FailuresAreShownAndLoseNothing) {
    const std::string longField = "Long\n" + std::string(40, 'a') + "\n\n\n";
    const std::string before = beowulf + dune + emma + longField;
    writeFile(dir.file("books.txt"), before);
    // Room for the catalogue as it is, not for one more book.
    start({}, before.size() + 8);
    mainWindowOnly();
    for (const Texts& query : {Texts{"(", "", "", ""}, Texts{"", "(a+a+)+b", "", ""}}) {
        type(query);
        press(search);
        answerMessage();
    }
    type({"Anathem", "Neal Stephenson", "Science fiction", "2008"});
    press(add);
    answerMessage();
    EXPECT_EQ(file(), before);
    // With the limit lifted, the same click saves the book: the fields kept its texts.
    struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &unlimited, nullptr), 0);
    press(add);
    ASSERT_TRUE(eventually([&] { return file() != before; }));
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(file(), "Anathem\nNeal Stephenson\nScience fiction\n2008\n" + before);
    EXPECT_EQ(dir.listing(), "books.txt");
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
}

TEST_F(ProgramTest, WithoutADatabaseSaysSoAndWritesNothing) {
    std::filesystem::create_directory(dir.file("books.txt"));
    genreChoices = false;
    start();
    answerMessage();
    type({"Dune", "", "", ""});
    for (Focus action : {search, add, remove}) {
        press(action);
        answerMessage();
    }
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("books.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("books.txt")));
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(ProgramTest, AFailureThatEndsTheRunIsLoggedAfterTheCatalogueIsSaved) {
    writeFile(dir.file("books.txt"), emma + beowulf);
    writeFile(dir.file("log.txt"), "earlier");
    // No display to open.
    ::setenv("DISPLAY", ":nonexistent", 1);
    start();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(readFile(dir.file("log.txt")), "earlieran unexpected error occured");
    EXPECT_EQ(file(), beowulf + emma);
}

} // namespace
