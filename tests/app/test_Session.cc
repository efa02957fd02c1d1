// How a desktop session ends the program, and the window keeping up with the catalogue file:
// the built program, started as a user starts it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ProgramTest.h"
#include "tests/app/SessionBus.h"
#include "tests/support/CaseName.h"
#include "tests/support/SameBytes.h"

namespace folianto {

namespace program {

namespace {

// A child process for the life of the object, in the given directory with the given settings
// added to the environment.
class Child {
public:
    Child(std::vector<std::string> args, const std::string& log, const std::string& directory = ".",
          const std::vector<std::string>& settings = {}) {
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            for (const auto& setting : settings)
                ::putenv(const_cast<char*>(setting.c_str()));
            if (::chdir(directory.c_str()) != 0 || !std::freopen(log.c_str(), "w", stdout) ||
                !std::freopen(log.c_str(), "a", stderr))
                ::_exit(127);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Child() {
        end(SIGKILL);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    void end(int signal) {
        if (pid > 0) {
            ::kill(pid, signal);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    pid_t pid;
};

// A headless Wayland compositor with a runtime directory of its own.
class Compositor {
public:
    explicit Compositor(const std::string& log)
        : weston({"weston", "--backend=headless-backend.so", "--socket=" + socket}, log, ".",
                 {"XDG_RUNTIME_DIR=" + runtime.path()}) {}

    bool up() const {
        struct stat status;
        return ::stat((runtime.path() + "/" + socket).c_str(), &status) == 0 &&
               S_ISSOCK(status.st_mode);
    }
    // Where a program finds the compositor.
    void reach() const {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        ::setenv("GDK_BACKEND", "wayland", 1);
        ::unsetenv("DISPLAY");
    }

    const std::string socket = "wayland-folianto";
    TempDir runtime;
    Child weston;
};

// What the window's accessibility client does through the program's widgets.
int atspi(pid_t program, const std::string& action, const std::string& title) {
    return std::system((std::string(CLIENT) + " window " + std::to_string(program) + " " + action +
                        " '" + title + "'")
                           .c_str());
}

// The program talks to assistive technology on the given session bus.
void useAccessibilityBus(const SessionBus& bus) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    ::unsetenv("NO_AT_BRIDGE");
}

// A key's value in the desktop entry; empty when it has none.
std::string desktopEntry(const std::string& key) {
    std::istringstream entry(readFile(DESKTOP_ENTRY));
    for (std::string line; std::getline(entry, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

// The desktop entry's name, under which the desktop looks it up.
std::string desktopId() {
    return std::filesystem::path(DESKTOP_ENTRY).stem().string();
}

// Another program saves the catalogue as a sync tool delivers it: a new file renamed over it.
void saveElsewhere(const TempDir& dir, const std::string& content) {
    writeFile(dir.file("elsewhere"), content);
    std::filesystem::rename(dir.file("elsewhere"), dir.file("books.txt"));
}

} // namespace

using SessionTest = ProgramTest;

// The window's app_id is the desktop entry's name, as the program tells the compositor (its
// side of the Wayland protocol, which the client library prints when asked); its title is the
// program's name, as without the app_id.
TEST_F(SessionTest, OnWaylandTheWindowIsKnownByTheDesktopEntrysName) {
    Compositor compositor(outputs.file("weston.log"));
    ASSERT_TRUE(waitUntil("the compositor", [&] { return compositor.up(); }))
        << readFile(outputs.file("weston.log"));
    compositor.reach();
    ::setenv("WAYLAND_DEBUG", "client", 1);
    writeFile(dir.file("books.txt"), beowulf + dune);
    start();
    ::unsetenv("WAYLAND_DEBUG");
    // What the program asked of its window, each request's arguments as they went.
    auto asked = [&](const std::string& request) {
        if (!std::filesystem::exists(outputs.file("stderr")))
            return std::string();
        const std::string sent = readFile(outputs.file("stderr"));
        const std::string call = "xdg_toplevel@";
        for (std::size_t at = sent.find(call); at != std::string::npos;
             at = sent.find(call, at + 1)) {
            const std::size_t open = sent.find('.', at) + 1;
            if (sent.compare(open, request.size() + 1, request + "(") == 0)
                return sent.substr(open + request.size() + 1,
                                   sent.find(')', open) - open - request.size() - 1);
        }
        return std::string();
    };
    ASSERT_TRUE(waitUntil("the window's application id", [&] { return !asked("set_app_id").empty(); }))
        << state();
    EXPECT_EQ(asked("set_app_id"), '"' + desktopId() + '"');
    EXPECT_EQ(asked("set_title"), "\"folianto\"");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + dune);
}

// The window's X11 class is the desktop entry's StartupWMClass; its title is the program's name.
TEST_F(SessionTest, OnX11TheWindowsClassIsTheDesktopEntrysStartupWMClass) {
    ASSERT_EQ(desktopEntry("StartupWMClass"), "Folianto");
    writeFile(dir.file("books.txt"), beowulf + dune);
    start();
    mainWindowOnly();
    EXPECT_EQ(output("xprop -id " + window + " WM_CLASS WM_NAME"),
              "WM_CLASS(STRING) = \"" + desktopId() + "\", \"" + desktopEntry("StartupWMClass") +
                  "\"\nWM_NAME(STRING) = \"folianto\"\n");
    quit();
    EXPECT_EQ(exitStatus(), 0);
}

// A signal that ends the program, with the window alone or with a message box open.
struct Ending {
    int signal;
    const char* name;
    bool duringMessageBox;
};

void PrintTo(const Ending& c, std::ostream* out) {
    *out << c.name;
}

class SignalTest : public ProgramTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SignalTest, EachSignalAfterADeleteEndsAsQuitDoes) {
    const Ending& c = GetParam();
    writeFile(dir.file("books.txt"), beowulf + dune + emma);
    start();
    mainWindowOnly();
    type({"Dune", "", "", ""});
    press(remove);
    handled();
    if (c.duringMessageBox) {
        press(update);
        ASSERT_TRUE(waitUntil("a message box", [&] {
            for (auto& id : windows())
                if (isDialog(id))
                    return true;
            return false;
        })) << "no message box";
    }
    // The delete is still only in the window's catalogue.
    ASSERT_PRED_FORMAT2(sameBytes, file(), beowulf + dune + emma);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma);
    EXPECT_EQ(dir.listing(), "books.txt");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(Ending{SIGTERM, "SIGTERM", false},
                                           Ending{SIGHUP, "SIGHUP", false},
                                           Ending{SIGINT, "SIGINT", false},
                                           Ending{SIGTERM, "SIGTERMDuringAMessageBox", true}),
                         CaseName());

TEST_F(SessionTest, TheXServerEndedAfterADeleteSavesFirst) {
    writeFile(dir.file("books.txt"), beowulf + dune + emma);
    start();
    mainWindowOnly();
    type({"Dune", "", "", ""});
    press(remove);
    handled();
    ASSERT_PRED_FORMAT2(sameBytes, file(), beowulf + dune + emma);
    ASSERT_EQ(::kill(server.processId(), SIGKILL), 0);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma);
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
}

TEST_F(SessionTest, TheXServerEndedWithASaveThatFailsSaysSoOnStandardOutput) {
    REQUIRE_UNPRIVILEGED_USER();
    writeFile(dir.file("books.txt"), beowulf + dune + emma);
    Launch unprivileged;
    unprivileged.unprivileged = true;
    start({}, unprivileged);
    mainWindowOnly();
    type({"Dune", "", "", ""});
    press(remove);
    handled();
    // The user may no longer write the catalogue.
    ASSERT_EQ(::chmod(dir.file("books.txt").c_str(), 0444), 0);
    ASSERT_EQ(::kill(server.processId(), SIGKILL), 0);
    // A run that could not save does not end as one that did.
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + dune + emma);
    EXPECT_EQ(readFile(outputs.file("stdout")),
              "unable to save database\nunable to guarantee data consistensy");
    EXPECT_EQ(dir.listing(), "books.txt");
}

TEST_F(SessionTest, TheWaylandCompositorEndedAfterADeleteSavesFirst) {
    // No keyboard reaches a headless compositor's window: the delete is made through the
    // window's own field and button by an accessibility client, as a screen reader user makes
    // it. The program's toolkit would end the process at the broken connection.
    SessionBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no session bus";
    Compositor compositor(outputs.file("weston.log"));
    ASSERT_TRUE(waitUntil("the compositor", [&] { return compositor.up(); }))
        << readFile(outputs.file("weston.log"));
    useAccessibilityBus(bus);
    compositor.reach();
    writeFile(dir.file("books.txt"), beowulf + dune + emma);
    start();
    ASSERT_EQ(atspi(pid, "delete", "Dune"), 0) << state();
    ASSERT_PRED_FORMAT2(sameBytes, file(), beowulf + dune + emma);
    compositor.weston.end(SIGKILL);
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma);
    EXPECT_EQ(readFile(outputs.file("stdout")), "");
}

TEST_F(SessionTest, ABookSavedByASecondWindowIsListedInTheFirstWithoutAClick) {
    SessionBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no session bus";
    useAccessibilityBus(bus);
    writeFile(dir.file("books.txt"), beowulf + emma);
    start();
    mainWindowOnly();
    ASSERT_EQ(atspi(pid, "listed", "Emma"), 0) << state();
    // The first window is left alone from here on, its fields holding what the user is typing;
    // refreshing the genre choices would empty the genre field.
    type({"Half", "", "Poetry", ""});
    Child second({FOLIANTO_PROGRAM}, outputs.file("second"), dir.path());
    ASSERT_EQ(atspi(second.pid, "add", "Zazie"), 0);
    ASSERT_NE(file().find("Zazie"), std::string::npos);
    EXPECT_EQ(atspi(pid, "listed", "Zazie"), 0) << "the first window does not list the book";
    // The fields kept their texts, and the first window's own save keeps the other's book.
    second.end(SIGTERM);
    xdotool("windowfocus --sync " + window);
    press(add);
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma + "Half\n\nPoetry\n\n" + "Zazie\n\n\n\n");
}

TEST_F(SessionTest, ASearchShownIsRunAgainWhenAnotherProgramSaves) {
    SessionBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no session bus";
    useAccessibilityBus(bus);
    writeFile(dir.file("books.txt"), beowulf + dune + emma);
    start();
    mainWindowOnly();
    ASSERT_EQ(atspi(pid, "listed", "Emma"), 0) << state();
    type({"^D", "", "", ""});
    press(search);
    ASSERT_EQ(atspi(pid, "unlisted", "Emma"), 0) << "the search does not show its result";
    saveElsewhere(dir, beowulf + "Daisy\n\n\n\n" + dune + emma + "Zazie\n\n\n\n");
    // The other program's book that the search finds is listed, and only what it finds.
    EXPECT_EQ(atspi(pid, "listed", "Daisy"), 0) << "the reload is not shown";
    EXPECT_EQ(atspi(pid, "listed", "Dune"), 0);
    for (const char* title : {"Beowulf", "Emma", "Zazie"})
        EXPECT_EQ(atspi(pid, "absent", title), 0) << title << " is listed after the reload";
    // An empty search shows the whole catalogue, and a reload after it the whole one again.
    type({"", "", "", ""});
    press(search);
    ASSERT_EQ(atspi(pid, "listed", "Zazie"), 0);
    saveElsewhere(dir,
                  beowulf + "Daisy\n\n\n\n" + dune + emma + "Walden\n\n\n\n" + "Zazie\n\n\n\n");
    EXPECT_EQ(atspi(pid, "listed", "Walden"), 0);
    EXPECT_EQ(atspi(pid, "listed", "Emma"), 0);
    quit();
    EXPECT_EQ(exitStatus(), 0);
}

TEST_F(SessionTest, AnAddRefusedAsTheOtherProgramsTitleListsTheOtherProgramsBook) {
    SessionBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no session bus";
    useAccessibilityBus(bus);
    writeFile(dir.file("books.txt"), beowulf + emma);
    start();
    mainWindowOnly();
    ASSERT_EQ(atspi(pid, "listed", "Emma"), 0) << state();
    // The user types a book and reaches "add entry"; the window is stopped before it sees
    // the other program's save, and the click waits for it with the keys before it.
    type({"Zazie", "typed here", "", ""});
    moveTo(add);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const std::string theirs = "Zazie\nQueneau\nNovel\nmetro\n";
    saveElsewhere(dir, beowulf + emma + theirs);
    xdotool("windowfocus --sync " + window);
    keys("space");
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // The add is refused (the title is the other program's now) and the list shows its book.
    EXPECT_EQ(atspi(pid, "listed", "Queneau"), 0) << "the other program's book is not listed";
    EXPECT_EQ(atspi(pid, "absent", "typed here"), 0);
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulf + emma + theirs);
}

} // namespace program

}  // namespace folianto
