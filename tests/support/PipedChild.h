#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace folianto {

// A process forked from this one that is driven through two pipes, one line a request and one
// line an answer; the lines escape nothing, so they hold no line break. Processes forked later
// from this one may talk to it too.
class PipedChild {
public:
    // What the child runs, given the read end of its requests and the write end of its
    // answers; it ends the process itself (_exit), never returning.
    using Serve = std::function<void(int requests, int answers)>;

    // Forks the child; std::runtime_error when there is no pipe or no process to be had.
    explicit PipedChild(const Serve& serve);
    // Closes both pipes, which ends a child that reads to the end, and waits for it.
    ~PipedChild();
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    // Sends a request; false when the child no longer takes them.
    bool send(const std::string& request);
    // The next answer; false when none comes.
    bool receive(std::string& answer);
    // Closes both pipes and waits for the child: its wait status, or -1 after an earlier end.
    int end();

    // The child's side: one line written whole, or read without its line break.
    static bool writeLine(int fd, const std::string& line);
    static bool readLine(int fd, std::string& line);
    // Writes the whole of text to fd, a pipe's or a file's; false when it cannot.
    static bool writeAll(int fd, const std::string& text);

private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

} // namespace folianto
