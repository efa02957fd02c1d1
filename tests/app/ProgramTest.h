#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/CatalogueFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

namespace folianto {

// Everything the program tests share: they drive one built program each.
namespace program {

using Texts = std::vector<std::string>;

// What a shell command prints on its standard output.
std::string output(const std::string& command);
void xdotool(const std::string& arguments);

// The user the permission cases run as when the tests run as root, who may do anything.
constexpr uid_t nobody = 65534;

// What the hostile-input and permission cases ran, for the record of the run.
struct Figures {
    int cases = 0, clicks = 0, unprivileged = 0;
    std::size_t bytes = 0;
    ~Figures();
};
extern Figures figures;

extern const std::string beowulf;
extern const std::string dune;
extern const std::string emma;

// The window's keyboard focus chain: the fields, then the action buttons. The genre field's
// drop-down button takes no stop of its own.
enum Focus { bookField, authorField, genreField, miscField, search, add, update, remove };

// How the program is started besides its arguments.
struct Launch {
    // When not zero, its files stay below that many bytes.
    rlim_t fileSizeLimit = 0;
    // When not zero, its address space stays below that many bytes.
    rlim_t memoryLimit = 0;
    // Run as the unprivileged user, the directory and its files handed to that user.
    bool unprivileged = false;
    // Where it runs, when not the test's directory (a network folder's mount).
    std::string folder{};
};

// The built program, started in a fresh directory as a user would, on a private display.
class ProgramTest : public ::testing::Test, protected CatalogueFile {
protected:
    void SetUp() override;
    void TearDown() override;

    void start(const Texts& arguments = {}, const Launch& how = {});
    // The program's visible windows.
    Texts windows();
    // The window's type; empty when it has gone away since it was listed.
    std::string windowType(const std::string& id);
    bool isDialog(const std::string& id);
    // Waits for the main window alone to be up and gives it the keyboard.
    void mainWindowOnly();
    // What the test sees of the program, for a failure message.
    std::string state();
    // Waits for a message box, answers it with its default button and waits for it to go. (GTK
    // keeps an invisible input window of its own mapped once a drop has been received, so the
    // main window need not be the only one left.)
    void answerWithDefault();
    // The same, then waits for the main window alone and gives it the keyboard.
    void answerMessage();
    // Sends keys at once, or, while a batch is being gathered, adds them to it.
    void keys(const std::string& names);
    // Sends the keys gathered since the batch began in one go, without waiting for the program.
    void sendBatch();
    void moveTo(int target);
    void type(const Texts& texts);
    void press(Focus button);
    // Answers the message box of an add that failed, which leaves the cursor on its button.
    void addFailed();
    // Every event sent so far has been handled once the answer to "update entry" is in.
    void handled();
    int exitStatus();
    void quit();

    XServer server;
    TempDir outputs;
    pid_t pid = -1;
    std::string window;
    int focus = bookField;
    bool batching = false;
    std::string batch;
};

} // namespace program

// The permission cases need a user whom permissions bind.
#define REQUIRE_UNPRIVILEGED_USER()                                                                \
    do {                                                                                           \
        if (::geteuid() == 0 && std::system("setpriv --version >/dev/null 2>&1") != 0) {           \
            GTEST_SKIP() << "running as root without setpriv: the permission cases cannot run";    \
        }                                                                                          \
    } while (false)

}  // namespace folianto
