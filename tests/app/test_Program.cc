#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <set>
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

// The user the permission cases run as when the tests run as root, who may do anything.
constexpr uid_t nobody = 65534;

// What this file's hostile-input and permission cases ran, for the record of the run.
struct Figures {
    int cases = 0, clicks = 0, unprivileged = 0;
    std::size_t bytes = 0;
    ~Figures() {
        std::cout << "program under hostile input: " << cases << " cases, " << clicks
                  << " clicks, " << bytes << " bytes, " << unprivileged
                  << " runs as an unprivileged user\n";
    }
} figures;

const std::string beowulf = "Beowulf\n\n\nanonymous\n";
const std::string dune = "Dune\nFrank Herbert\nScience fiction\n\n";
const std::string emma = "Emma\nJane Austen\nNovel\n1815\n";

// The window's keyboard focus chain: the fields, then the action buttons. The genre field's
// drop-down button takes a stop of its own after the genre field once there are genres to
// choose from.
enum Focus { bookField, authorField, genreField, miscField, search, add, update, remove };

// How the program is started besides its arguments.
struct Launch {
    // When not zero, its files stay below that many bytes.
    rlim_t fileSizeLimit = 0;
    // When not zero, its address space stays below that many bytes.
    rlim_t memoryLimit = 0;
    // Run as the unprivileged user, the directory and its files handed to that user.
    bool unprivileged = false;
};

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
        // The sanitizer builds report here what they found in the program.
        const std::string err = std::filesystem::exists(outputs.file("stderr"))
                                    ? readFile(outputs.file("stderr"))
                                    : "";
        for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                   "runtime error:", "UndefinedBehaviorSanitizer"})
            EXPECT_EQ(err.find(report), std::string::npos)
                << "the program's standard error:\n"
                << err.substr(0, 20000);
    }

    void start(const Texts& arguments = {}, const Launch& how = {}) {
        std::vector<std::string> args;
        if (how.unprivileged && ::geteuid() == 0) {
            args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            ASSERT_EQ(::chown(dir.path().c_str(), nobody, nobody), 0);
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
        }
        if (how.unprivileged)
            ++figures.unprivileged;
        args.push_back(FOLIANTO_PROGRAM);
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string out = outputs.file("stdout"), err = outputs.file("stderr");
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::chdir(dir.path().c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
                !std::freopen(err.c_str(), "a", stderr))
                ::_exit(127);
            // A sanitizer's report ends the program at once, with a status that is not 0.
            ::setenv("ASAN_OPTIONS", "halt_on_error=1:detect_leaks=1", 1);
            ::setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 1);
            if (how.fileSizeLimit) {
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit;
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = how.fileSizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (how.memoryLimit) {
                struct rlimit limit = {how.memoryLimit, how.memoryLimit};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            ::execvp(argv[0], argv.data());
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
    // The window's type; empty when it has gone away since it was listed.
    std::string windowType(const std::string& id) {
        return output("xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null");
    }
    bool isDialog(const std::string& id) {
        return windowType(id).find("_DIALOG") != std::string::npos;
    }
    // Waits for the main window alone to be up and gives it the keyboard.
    void mainWindowOnly() {
        ASSERT_TRUE(eventually([&] {
            auto up = windows();
            if (up.size() != 1)
                return false;
            const std::string type = windowType(up[0]);
            if (type.find("_NET_WM_WINDOW_TYPE") == std::string::npos ||
                type.find("_DIALOG") != std::string::npos)
                return false;
            window = up[0];
            // A window just mapped may not take the focus yet: ask again until it does.
            return std::system(("xdotool windowfocus --sync " + window + " >/dev/null 2>&1")
                                   .c_str()) == 0;
        })) << "the window does not come up alone; " << state();
    }
    // What the test sees of the program, for a failure message.
    std::string state() {
        std::string text = "visible windows:";
        for (auto& id : windows())
            text += " " + id + " (" + windowType(id) + ")";
        std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(status, line);
        text += "; process: " + (line.empty() ? std::string("gone") : line.substr(0, 60));
        // A program that could not reach the display has ended through its failure log.
        if (std::filesystem::exists(dir.file("log.txt")))
            text += "; log.txt: " + readFile(dir.file("log.txt"));
        const std::string err = outputs.file("stderr");
        if (std::filesystem::exists(err))
            text += "; standard error:\n" + readFile(err).substr(0, 4000);
        return text;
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
    // Sends keys at once, or, while a batch is being gathered, adds them to it.
    void keys(const std::string& names) {
        if (batching)
            batch += " " + names;
        else
            xdotool("key " + names);
    }
    // Sends the keys gathered since the batch began in one go, without waiting for the program.
    void sendBatch() {
        batching = false;
        if (!batch.empty())
            xdotool("key --delay 1" + batch);
        batch.clear();
    }
    void moveTo(int target) {
        for (int step = stop(focus); step < stop(target); ++step)
            keys("Tab");
        for (int step = stop(focus); step > stop(target); --step)
            keys("shift+Tab");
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
        keys("space");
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
    bool batching = false;
    std::string batch;
};

// The permission cases need a user whom permissions bind.
#define REQUIRE_UNPRIVILEGED_USER()                                                            \
    do {                                                                                       \
        if (::geteuid() == 0 && std::system("setpriv --version >/dev/null 2>&1") != 0) {       \
            GTEST_SKIP() << "running as root without setpriv: the permission cases cannot run"; \
        }                                                                                      \
    } while (false)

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
    // Texts that are not UTF-8, in title order: saved back byte for byte. (Megabyte values
    // are the window test's: drawing one in the list takes the toolkit too long under the
    // sanitizers.)
    const std::string hostile = beowulf + "ab\xc3\n\xff\xfe\n\xc3\nGen\x80re\n" +
                                "\xc0\xaf\n\xed\xa0\x80\n\n\x80\n";
    for (const Case& c : {Case{"missing", false, "", ""}, Case{"empty", true, "", ""},
                          Case{"large", true, large, sorted},
                          Case{"hostile texts", true, hostile, hostile}}) {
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
    ++figures.cases;
    figures.bytes += hostile.size();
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
    start({}, {before.size() + 8});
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
    REQUIRE_UNPRIVILEGED_USER();
    struct Case {
        const char* name;
        bool unprivileged;
        // Puts something that is no readable catalogue in the place of "books.txt".
        std::function<void()> spoil;
        std::function<bool()> untouched;
    };
    const std::string path = dir.file("books.txt");
    const std::string content = beowulf + dune;
    const Case cases[] = {
        {"a directory in its place", false, [&] { std::filesystem::create_directory(path); },
         [&] { return std::filesystem::is_directory(path) && std::filesystem::is_empty(path); }},
        {"an unreadable file", true,
         [&] {
             writeFile(path, content);
             ::chmod(path.c_str(), 0200);
         },
         [&] {
             ::chmod(path.c_str(), 0600);
             return readFile(path) == content;
         }}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        c.spoil();
        genreChoices = false;
        start({}, {0, 0, c.unprivileged});
        answerMessage();
        type({"Dune", "", "", ""});
        for (Focus action : {search, add, remove}) {
            press(action);
            answerMessage();
        }
        quit();
        EXPECT_EQ(exitStatus(), 0) << c.name;
        EXPECT_TRUE(c.untouched()) << c.name << ": written over";
        EXPECT_EQ(dir.listing(), "books.txt") << c.name;
        EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.name;
        ++figures.cases;
    }
}

TEST_F(ProgramTest, AFileMadeReadOnlyWhileRunningIsReportedAtQuitAndKeepsItsContent) {
    REQUIRE_UNPRIVILEGED_USER();
    const std::string before = emma + dune + beowulf;
    writeFile(dir.file("books.txt"), before);
    start({}, {0, 0, true});
    mainWindowOnly();
    type({"Dune", "", "", ""});
    press(remove);
    handled();
    ASSERT_EQ(::chmod(dir.file("books.txt").c_str(), 0444), 0);
    // The add is refused with its message, and the fields keep the book for another try.
    type({"Anathem", "Neal Stephenson", "", ""});
    press(add);
    answerMessage();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(readFile(outputs.file("stdout")),
              "unable to save database\nunable to guarantee data consistensy");
    EXPECT_EQ(file(), before);
    EXPECT_EQ(dir.listing(), "books.txt");
    figures.cases += 1;
    figures.clicks += 3;
}

TEST_F(ProgramTest, ALogThatCannotBeWrittenChangesNothingElse) {
    REQUIRE_UNPRIVILEGED_USER();
    struct Case {
        const char* name;
        mode_t directoryMode;
        bool logPresent;
    };
    for (const Case& c : {Case{"read-only log.txt", 0755, true},
                          Case{"read-only directory, no log.txt", 0555, false}}) {
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        std::filesystem::remove(dir.file("log.txt"));
        writeFile(dir.file("books.txt"), emma + beowulf);
        if (c.logPresent) {
            writeFile(dir.file("log.txt"), "earlier");
            ::chmod(dir.file("log.txt").c_str(), 0444);
        }
        ASSERT_EQ(::chmod(dir.path().c_str(), c.directoryMode), 0);
        // No display to open: the failure that is logged.
        ::setenv("DISPLAY", ":nonexistent", 1);
        start({}, {0, 0, true});
        EXPECT_EQ(exitStatus(), 0) << c.name;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        setToolkitEnvironment(server.display());
        // The catalogue is saved all the same (in place where the directory takes no file).
        EXPECT_EQ(file(), beowulf + emma) << c.name;
        EXPECT_EQ(dir.listing(), c.logPresent ? "books.txt log.txt" : "books.txt") << c.name;
        if (c.logPresent) {
            EXPECT_EQ(readFile(dir.file("log.txt")), "earlier") << c.name;
        }
        EXPECT_EQ(readFile(outputs.file("stdout")), "") << c.name;
        ++figures.cases;
    }
}

TEST_F(ProgramTest, ManyClicksInQuickSuccessionLeaveTheFileAsAModelSays) {
    writeFile(dir.file("books.txt"), beowulf + dune);
    std::set<std::string> model = {"Beowulf", "Dune"};
    start();
    mainWindowOnly();
    // Every key of the whole run is sent in one go; the program takes them as they come.
    std::mt19937 random(20261222);
    batching = true;
    const int clicks = 200;
    for (int click = 0; click < clicks; ++click) {
        const std::string title = "b" + std::to_string(random() % 12);
        moveTo(bookField);
        keys("ctrl+a BackSpace");
        for (char c : title)
            keys(std::string(1, c));
        const Focus action = random() % 3 == 0 ? search : random() % 2 ? add : remove;
        press(action);
        if (action == add)
            model.insert(title);
        else if (action == remove)
            model.erase(title);
    }
    sendBatch();
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    std::string expected;
    for (const std::string& title : model)
        expected += title == "Beowulf" ? beowulf : title == "Dune" ? dune : title + "\n\n\n\n";
    EXPECT_EQ(file(), expected);
    EXPECT_EQ(dir.listing(), "books.txt");
    ++figures.cases;
    figures.clicks += clicks;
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

TEST_F(ProgramTest, RunningOutOfMemoryInTheFirstRefreshIsLoggedAfterTheCatalogueIsSaved) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit "
                    "can stop the program at a chosen point in this build";
#endif
    // The address space the program needs with an empty catalogue and its window up.
    start();
    mainWindowOnly();
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    rlim_t peak = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0)
            peak = std::stoull(line.substr(7)) * 1024;
    ASSERT_GT(peak, 0u);
    quit();
    ASSERT_EQ(exitStatus(), 0);

    // A catalogue of a few huge notes, out of title order. With room for it once, the load
    // and the toolkit's start go through, and the refresh's copy of it does not.
    const std::size_t note = 16 << 20;
    std::string content;
    for (int i = 3; i >= 0; --i)
        content += "Big " + std::to_string(i) + "\n\n\n" + std::string(note, 'x') + "\n";
    writeFile(dir.file("books.txt"), content);
    writeFile(dir.file("log.txt"), "earlier failures\n");
    start({}, {0, peak + content.size()});
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(readFile(dir.file("log.txt")), "earlier failures\nan unexpected error occured");
    std::string sorted;
    for (int i = 0; i <= 3; ++i)
        sorted += "Big " + std::to_string(i) + "\n\n\n" + std::string(note, 'x') + "\n";
    EXPECT_TRUE(file() == sorted) << "the catalogue was not saved in title order";
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
    EXPECT_EQ(dir.listing(), "books.txt log.txt");
    ++figures.cases;
    figures.bytes += content.size();
}

} // namespace
