#include "tests/app/ProgramTest.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace folianto {

namespace program {

namespace {

// The leak checker's options for a run as another user. That user may not enter the tree that
// holds the suppressions (a clone in /root), and the checker that cannot read them fails the
// run: the copy it reads lies in folder, which every user may pass. Empty when no
// suppressions are given.
std::string leakOptionsFor(const std::string& folder) {
    const char* given = std::getenv("LSAN_OPTIONS");
    if (!given)
        return "";
    std::string options = given;
    const std::string key = "suppressions=";
    const std::size_t start = options.find(key);
    if (start == std::string::npos)
        return "";
    const std::size_t from = start + key.size();
    const std::size_t end = options.find(':', from);
    const std::string copy = folder + "/lsan.supp";
    std::filesystem::copy_file(options.substr(from, end - from), copy,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0644);
    ::chmod(folder.c_str(), 0711);
    return options.replace(from, end == std::string::npos ? std::string::npos : end - from, copy);
}

} // namespace

std::string output(const std::string& command) {
    std::string text;
    // The command's exit status is dropped: one that fails simply yields whatever it printed,
    // often nothing.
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
    // A fatal assertion leaves only this function; the caller carries on after a failed command.
    ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
}

// Runs when the test process exits normally. Forked children leave through exec or _exit, so they
// don't print the totals again.
Figures::~Figures() {
    std::cout << "program under hostile input: " << cases << " cases, " << clicks << " clicks, "
              << bytes << " bytes, " << unprivileged << " runs as an unprivileged user\n";
}

Figures figures;

// Each book is four lines: title, author, genre and misc. Here author and genre are empty.
const std::string beowulf = "Beowulf\n\n\nanonymous\n";
const std::string dune = "Dune\nFrank Herbert\nScience fiction\n\n";
const std::string emma = "Emma\nJane Austen\nNovel\n1815\n";

void ProgramTest::SetUp() {
    setToolkitEnvironment(server.display());
}

void ProgramTest::TearDown() {
    // After exitStatus() the id is -1, and kill() with -1 would signal every process this user may
    // signal.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // The sanitizer builds report here what they found in the program.
    const std::string err =
        std::filesystem::exists(outputs.file("stderr")) ? readFile(outputs.file("stderr")) : "";
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "UndefinedBehaviorSanitizer"})
        EXPECT_EQ(err.find(report), std::string::npos) << "the program's standard error:\n"
                                                       << err.substr(0, 20000);
}

void ProgramTest::start(const Texts& arguments, const Launch& how) {
    std::vector<std::string> args;
    if (how.unprivileged && ::geteuid() == 0) {
        args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(::chown(dir.path().c_str(), nobody, nobody), 0);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
    }
    if (how.unprivileged)
        ++figures.unprivileged;
    const std::string leakOptions =
        how.unprivileged && ::geteuid() == 0 ? leakOptionsFor(outputs.path()) : "";
    args.push_back(FOLIANTO_PROGRAM);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = outputs.file("stdout"), err = outputs.file("stderr");
    const std::string folder = how.folder.empty() ? dir.path() : how.folder;
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "a", stderr))
            ::_exit(127);
        // A sanitizer's report ends the program at once, with a status that is not 0.
        ::setenv("ASAN_OPTIONS", "halt_on_error=1:detect_leaks=1", 1);
        ::setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 1);
        // One malloc arena: each thread that allocates would otherwise reserve an arena of its
        // own (64 MiB of address space), and which threads do depends on timing, so that the
        // address space of two runs would differ by multiples of that.
        ::setenv("MALLOC_ARENA_MAX", "1", 1);
        if (!leakOptions.empty())
            ::setenv("LSAN_OPTIONS", leakOptions.c_str(), 1);
        if (how.fileSizeLimit) {
            // As a shell's "ulimit -f" does: the signal that a write past the limit raises
            // is left as it is, for the program to deal with.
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

Texts ProgramTest::windows() {
    std::istringstream ids(output("xdotool search --onlyvisible --pid " + std::to_string(pid)));
    Texts found;
    for (std::string id; ids >> id;)
        found.push_back(id);
    return found;
}

std::string ProgramTest::windowType(const std::string& id) {
    return output("xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null");
}

bool ProgramTest::isDialog(const std::string& id) {
    return windowType(id).find("_DIALOG") != std::string::npos;
}

void ProgramTest::mainWindowOnly() {
    ASSERT_TRUE(waitUntil("the main window alone, with the keyboard", [&] {
        auto up = windows();
        if (up.size() != 1)
            return false;
        const std::string type = windowType(up[0]);
        if (type.find("_NET_WM_WINDOW_TYPE") == std::string::npos ||
            type.find("_DIALOG") != std::string::npos)
            return false;
        window = up[0];
        // A window just mapped may not take the focus yet: ask again until it does.
        return std::system(("xdotool windowfocus --sync " + window + " >/dev/null 2>&1").c_str()) ==
               0;
    })) << state();
}

std::string ProgramTest::state() {
    std::string text = "visible windows:";
    for (auto& id : windows())
        text += " " + id + " (" + windowType(id) + ")";
    std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(status, line);
    text += "; process: " + (line.empty() ? std::string("gone") : line.substr(0, 60));
    // Whether the display is still there, its server left unreaped for its own destructor.
    siginfo_t server_status{};
    // With WNOHANG, waitid also returns 0 while the server still runs; si_pid then stays 0, which
    // tells the two cases apart.
    if (::waitid(P_PID, static_cast<id_t>(server.processId()), &server_status,
                 WEXITED | WNOHANG | WNOWAIT) == 0 &&
        server_status.si_pid != 0)
        text += "; the X server ended (code " + std::to_string(server_status.si_code) +
                ", status " + std::to_string(server_status.si_status) + ")";
    // A program that could not reach the display has ended through its failure log.
    if (std::filesystem::exists(dir.file("log.txt")))
        text += "; log.txt: " + readFile(dir.file("log.txt"));
    const std::string err = outputs.file("stderr");
    if (std::filesystem::exists(err))
        text += "; standard error:\n" + readFile(err).substr(0, 4000);
    return text;
}

void ProgramTest::answerWithDefault() {
    std::string dialog;
    ASSERT_TRUE(waitUntil("a message box", [&] {
        for (auto& id : windows())
            if (isDialog(id))
                dialog = id;
        return !dialog.empty();
    })) << state();
    xdotool("windowfocus --sync " + dialog);
    xdotool("key --clearmodifiers Return");
    ASSERT_TRUE(waitUntil("the message box to go", [&] {
        for (auto& id : windows())
            if (id == dialog)
                return false;
        return true;
    })) << state();
}

void ProgramTest::answerMessage() {
    answerWithDefault();
    mainWindowOnly();
}

void ProgramTest::keys(const std::string& names) {
    if (batching)
        batch += " " + names;
    else
        xdotool("key " + names);
}

// Batching ends first, so later keys go out directly; the text is cleared so the next batch starts
// empty.
void ProgramTest::sendBatch() {
    batching = false;
    if (!batch.empty())
        xdotool("key --delay 1" + batch);
    batch.clear();
}

void ProgramTest::moveTo(int target) {
    for (int step = focus; step < target; ++step)
        keys("Tab");
    for (int step = focus; step > target; --step)
        keys("shift+Tab");
    focus = target;
}

// Needs at least four texts, none containing a single quote, since each is quoted for the shell.
// Call it outside a batch: the texts are sent at once, but the Tabs between fields would be
// queued.
void ProgramTest::type(const Texts& texts) {
    const int fields[] = {bookField, authorField, genreField, miscField};
    for (int i = 0; i < 4; ++i) {
        moveTo(fields[i]);
        xdotool("key ctrl+a BackSpace");
        if (!texts[i].empty())
            xdotool("type --delay 5 -- '" + texts[i] + "'");
    }
}

void ProgramTest::press(Focus button) {
    moveTo(button);
    keys("space");
    // After an add the cursor is back in the book field; after a failed one, whose message
    // box the test answers, on the button (addFailed).
    if (button == add)
        focus = bookField;
}

void ProgramTest::addFailed() {
    answerMessage();
    focus = add;
}

void ProgramTest::handled() {
    press(update);
    answerMessage();
}

int ProgramTest::exitStatus() {
    int status = -1;
    const auto ended =
        waitUntil("the program to end", [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    pid = -1;
    EXPECT_TRUE(ended);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Only sends the shortcut; exitStatus() does the waiting.
void ProgramTest::quit() {
    xdotool("key alt+q");
}

} // namespace program

}  // namespace folianto
