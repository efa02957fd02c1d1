/*
 * Runs a function in a forked process and exchanges single lines with it over two pipes, one each
 * way. The constructor forks, send and receive talk to the child, and end closes the pipes and
 * waits for it to exit.
 */
#include "tests/support/PipedChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace folianto {

PipedChild::PipedChild(const Serve& serve) {
    int requests[2], answers[2];
    if (::pipe(requests) != 0 || ::pipe(answers) != 0)
        throw std::runtime_error("no pipe");
    pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("no fork");
    // The child closes the ends it does not use: holding the writing end of its own request pipe,
    // it would never see end-of-file. It leaves by _exit, so it never returns into the test's
    // code.
    if (pid == 0) {
        ::close(requests[1]);
        ::close(answers[0]);
        serve(requests[0], answers[1]);
        ::_exit(1);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    toChild = requests[1];
    fromChild = answers[0];
}

PipedChild::~PipedChild() {
    end();
}

bool PipedChild::send(const std::string& request) {
    return writeLine(toChild, request);
}

bool PipedChild::receive(std::string& answer) {
    return readLine(fromChild, answer);
}

int PipedChild::end() {
    // Makes a second call harmless, such as the destructor's after an explicit end.
    if (pid <= 0)
        return -1;
    ::close(toChild);
    ::close(fromChild);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    // The raw status from waitpid, to be read with WIFEXITED and its kin.
    return status;
}

bool PipedChild::writeLine(int fd, const std::string& line) {
    return writeAll(fd, line + "\n");
}

bool PipedChild::writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        // A pipe may take part of the data, so the loop goes on from where the last write stopped.
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

bool PipedChild::readLine(int fd, std::string& line) {
    line.clear();
    for (char c;;) {
        // One byte at a time, so nothing after the newline is taken from the pipe and lost to the
        // next reader. End-of-file before a newline gives false.
        if (::read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

} // namespace folianto
