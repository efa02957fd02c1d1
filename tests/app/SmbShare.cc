/*
 * Writes an smb.conf, adds root to a password database of its own, runs smbd on a free port and
 * mounts the share once for each of two machines. The port chosen in startServer is what
 * mountTwice puts into the address, so the server must come first. A step that fails records its
 * reason and returns false, which leaves out the rest, the guard included.
 */
#include "tests/app/SmbShare.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/WaitUntil.h"

namespace folianto {

namespace program {

namespace {

const std::string password = "shelves";

} // namespace

SmbShare::SmbShare() {
    if (startServer() && mountTwice()) {
        // gvfsd-fuse's mount holds the share's folder.
        std::vector<std::string> mountPoints;
        // fusermount3 needs the mount point itself, not a folder inside it: for an entry /a/fuse/x
        // in mounts the guard is given /a/fuse.
        for (const auto& folder : mounts)
            mountPoints.push_back(std::filesystem::path(folder).parent_path().string());
        guardMounts(mountPoints);
    }
}

SmbShare::~SmbShare() {
    // The machines go while smbd can still answer their mounts. The server is null when smbpasswd
    // failed, since it is created only after that.
    machines.clear();
    if (server)
        server->end(SIGTERM);
}

bool SmbShare::startServer() {
    const std::string samba = root.file("samba");
    for (const char* folder : {"private", "lock", "state", "cache", "pid", "ncalrpc"})
        std::filesystem::create_directories(samba + "/" + folder);
    port = freePort();
    const std::string conf = samba + "/smb.conf";
    // The state folders and the password database lie below root, apart from those of a Samba the
    // system may run. With force user, files are accessed as root whoever logs in.
    writeFile(conf, "[global]\n"
                    "  netbios name = FOLIANTOTEST\n"
                    "  workgroup = WORKGROUP\n"
                    "  server role = standalone server\n"
                    "  interfaces = 127.0.0.1\n"
                    "  bind interfaces only = yes\n"
                    "  smb ports = " +
                        std::to_string(port) +
                        "\n"
                        "  private dir = " +
                        samba +
                        "/private\n"
                        "  lock directory = " +
                        samba +
                        "/lock\n"
                        "  state directory = " +
                        samba +
                        "/state\n"
                        "  cache directory = " +
                        samba +
                        "/cache\n"
                        "  pid directory = " +
                        samba +
                        "/pid\n"
                        "  ncalrpc dir = " +
                        samba +
                        "/ncalrpc\n"
                        "  log file = " +
                        samba +
                        "/log.%m\n"
                        "  passdb backend = tdbsam:" +
                        samba +
                        "/private/passdb.tdb\n"
                        "  map to guest = never\n"
                        "  load printers = no\n"
                        "  disable spoolss = yes\n"
                        "  printing = bsd\n"
                        "  printcap name = /dev/null\n"
                        "  server min protocol = SMB2\n"
                        "[books]\n"
                        "  path = " +
                        served +
                        "\n"
                        "  read only = no\n"
                        "  force user = root\n");
    // With -s, smbpasswd reads the new password and its repetition from standard input, hence the
    // two lines of printf.
    if (!run("printf '%s\\n%s\\n' '" + password + "' '" + password + "' | smbpasswd -c '" + conf +
             "' -s -a root"))
        return fail("smbpasswd could not add the user");
    server = std::make_unique<StartedProcess>(
        std::vector<std::string>{"/usr/sbin/smbd", "--foreground", "--no-process-group",
                                 "--debug-stdout", "-s", conf},
        log);
    const std::string probe = "smbclient -p " + std::to_string(port) + " -U 'root%" + password +
                              "' //127.0.0.1/books -c ls";
    // The wait also ends when smbd does, so that a bad start is not waited out; the second
    // running() tells that case from an answer.
    if (!waitUntil("smbd to answer", [&] { return run(probe) || !server->running(); }) ||
        !server->running())
        return fail("smbd did not start");
    return true;
}

bool SmbShare::mountTwice() {
    for (int machine = 0; machine < 2; ++machine) {
        machines.push_back(
            std::make_unique<GvfsMachine>(root.file("machine" + std::to_string(machine)), log));
        std::string folder = machines.back()->mount(
            "smb://root@127.0.0.1:" + std::to_string(port) + "/books", password);
        // A machine that fails adds nothing to mounts, so an index there stays the machine's
        // number.
        if (folder.empty())
            return fail(machines.back()->failure());
        mounts.push_back(folder);
    }
    return true;
}

} // namespace program

} // namespace folianto
