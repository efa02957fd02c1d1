/*
 * Runs a private gvfs for tests: a session bus, gvfsd on it and gvfsd-fuse, which shows mounted
 * shares as folders. The constructor starts them in that order, as each needs the one before, and
 * stops at the first failure, leaving the reason in failed. After that, mount has gio mount a
 * share through the same bus and returns the folder where it appears, or an empty string on
 * failure.
 */
#include "tests/app/GvfsMachine.h"

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace folianto {

namespace program {

namespace {

// The folder under gvfsd-fuse's mount that holds the share, once it is there.
std::string shareFolderIn(const std::string& fuse) {
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, so this can be asked again and again while waiting. The first match is returned,
    // so the answer is definite only while one share is mounted.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fuse, error))
        if (entry.path().filename().string().rfind("smb-share:", 0) == 0)
            return entry.path().string();
    return "";
}

} // namespace

GvfsMachine::GvfsMachine(const std::string& folder, const std::string& log)
    : folder(folder), log(log), fuse(folder + "/gvfs") {
    std::filesystem::create_directories(folder + "/runtime");
    std::filesystem::create_directories(fuse);
    ::chmod((folder + "/runtime").c_str(), 0700);
    // In the foreground, so that it goes with the test's process too.
    const std::string printed = folder + "/bus";
    bus = std::make_unique<StartedProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
        printed, ".", std::vector<std::string>{"XDG_RUNTIME_DIR=" + folder + "/runtime"});
    // Ends as well when the bus daemon has died, so that a failed start is not waited out. The
    // address, still empty then, tells the two cases apart.
    waitUntil("the machine's session bus", [&] {
        std::istringstream lines(std::filesystem::exists(printed) ? readFile(printed) : "");
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("unix:", 0) == 0)
                busAddress = line;
        return !busAddress.empty() || !bus->running();
    });
    if (busAddress.empty()) {
        failed = "no session bus for gvfs";
        return;
    }
    // The same settings as in sessionSettings, which gives them to shell commands. The two have to
    // agree, or gio would talk to another bus than the daemons.
    std::vector<std::string> settings = {"XDG_RUNTIME_DIR=" + folder + "/runtime",
                                         "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                                         "GVFS_REMOTE_VOLUME_MONITOR_IGNORE=1", "GIO_USE_VFS"};
    daemon = std::make_unique<StartedProcess>(
        std::vector<std::string>{"/usr/libexec/gvfsd", "--no-fuse"}, log, ".", settings);
    // Asked of the bus, which owns the name: a call to gvfsd's own name before it holds it would
    // have the bus start a second gvfsd, and the one started here, finding its name taken,
    // would end.
    if (!waitUntil("gvfsd on the machine's bus",
                   [&] {
                       // The pipeline's status is grep's, so 0 means that the bus answered true.
                       // The wait also ends when gvfsd is gone, which is why running is asked once
                       // more after it.
                       return std::system(("env " + sessionSettings() +
                                           " gdbus call --session --dest org.freedesktop.DBus "
                                           "--object-path /org/freedesktop/DBus --method "
                                           "org.freedesktop.DBus.NameHasOwner org.gtk.vfs.Daemon "
                                           "2>/dev/null | grep -q true")
                                              .c_str()) == 0 ||
                              !daemon->running();
                   }) ||
        !daemon->running()) {
        failed = "gvfsd did not start";
        return;
    }
    // Not waited for here: mount waits until the share's folder shows.
    fuseDaemon = std::make_unique<StartedProcess>(
        std::vector<std::string>{"/usr/libexec/gvfsd-fuse", "-f", fuse}, log, ".", settings);
}

GvfsMachine::~GvfsMachine() {
    // Taken down in the reverse order of the start. A pointer is null when the constructor stopped
    // before its process.
    if (fuseDaemon) {
        // Unmounted before its daemon ends; -z detaches the folder even while something still uses
        // it.
        std::system(("fusermount3 -u -z '" + fuse + "' >/dev/null 2>&1").c_str());
        fuseDaemon->end(SIGTERM);
    }
    if (daemon)
        daemon->end(SIGTERM);
    if (bus)
        bus->end(SIGTERM);
}

std::string GvfsMachine::sessionSettings() const {
    return "-u GIO_USE_VFS XDG_RUNTIME_DIR='" + folder + "/runtime' DBUS_SESSION_BUS_ADDRESS='" +
           busAddress + "' GVFS_REMOTE_VOLUME_MONITOR_IGNORE=1";
}

std::string GvfsMachine::mount(const std::string& uri, const std::string& password) {
    // One failure is final: later calls return at once, and the first reason is kept.
    if (!failed.empty())
        return "";
    // gio asks for the domain, then the password.
    const std::string command = "printf 'WORKGROUP\\n%s\\n' '" + password + "' | env " +
                                sessionSettings() + " timeout 60 gio mount '" + uri + "' >>'" +
                                log + "' 2>&1";
    // The status is that of timeout, which passes on gio's own or reports a failure after 60
    // seconds.
    if (std::system(command.c_str()) != 0) {
        failed = "gio mount " + uri + " failed";
        return "";
    }
    std::string share;
    // gio's success does not mean that the folder is visible yet. The condition stores each answer
    // in share, so the last one found is what is returned.
    if (!waitUntil("the share in gvfsd-fuse's folder",
                   [&] { return !(share = shareFolderIn(fuse)).empty(); }))
        failed = "the share did not show in " + fuse;
    return share;
}

} // namespace program

} // namespace folianto
