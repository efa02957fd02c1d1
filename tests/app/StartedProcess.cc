/*
 * Forks and executes a program, then tracks it by pid, which stays positive only until the child
 * is reaped. Ending it and reading its exit status both go through running(), which collects the
 * wait status once and keeps it.
 */
#include "tests/app/StartedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/WaitUntil.h"

namespace folianto {

namespace program {

StartedProcess::StartedProcess(const std::vector<std::string>& arguments, const std::string& log,
                               const std::string& directory,
                               const std::vector<std::string>& settings, int orphaned) {
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = settings;
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        // Never left behind by a test that was killed.
        ::prctl(PR_SET_PDEATHSIG, orphaned);
        // A parent that died before prctl took effect would send no signal, so a changed parent
        // ends the child here.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        for (auto& setting : environment)
            ::putenv(setting.data());
        // Opened before chdir, so a relative log path starts from the test's own folder.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (::chdir(directory.c_str()) != 0 || out < 0 || in < 0 || ::dup2(in, 0) < 0 ||
            ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(127);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
}

StartedProcess::~StartedProcess() {
    end(SIGKILL);
}

bool StartedProcess::running() {
    if (pid <= 0)
        return false;
    int got = 0;
    if (::waitpid(pid, &got, WNOHANG) == pid) {
        status = got;
        // Once reaped, the number may be reused, so no later signal may go to it.
        pid = -1;
        return false;
    }
    return true;
}

int StartedProcess::end(int signal) {
    if (!running())
        return -1;
    ::kill(pid, signal);
    ::waitpid(pid, &status, 0);
    pid = -1;
    return status;
}

int StartedProcess::exitStatus() {
    waitUntil("the end of a program the test started", [&] { return !running(); });
    if (running())
        end(SIGKILL);
    // Exit code 2 gives 2; death by SIGKILL, as after the timeout, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace program

} // namespace folianto
