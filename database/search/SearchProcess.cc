#include "database/search/SearchProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/SearchFailure.h"
#include "core/SearchWaiter.h"
#include "database/search/Search.h"
#include "database/search/SearchReply.h"

namespace folianto {

namespace {

// The child: runs the matcher, writes its answer and ends without running anything of the
// parent's (no exit handlers, no destructors, so no save of the catalogue).
[[noreturn]] void runChild(int out, const SearchProcess::Matcher& matcher, const Search& search,
                           const BookSet& catalogue) {
    std::string reply = searchReply::encode([&] { return matcher(search, catalogue); });
    const char* data = reply.data();
    std::size_t left = reply.size();
    while (left > 0) {
        ssize_t written = ::write(out, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ::_exit(1);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::_exit(0);
}

// The child process and the reading end of its pipe, until both are done with: a child still
// running then is killed. Every way out of the parent's side goes through here.
class Child {
public:
    Child(pid_t pid, int fd) : pid(pid), fd(fd) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            reap();
        }
        if (fd >= 0)
            ::close(fd);
    }

    // Waits for the child's end; its status.
    int reap() {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return status;
    }

    pid_t pid;
    int fd;
};

} // namespace

SearchProcess::SearchProcess()
    : SearchProcess(&Search::matches, std::chrono::milliseconds(defaultSearchTimeLimit)) {}

SearchProcess::SearchProcess(Matcher matcher, std::chrono::milliseconds searchTimeLimit)
    : matcher(std::move(matcher)), searchTimeLimit(searchTimeLimit) {}

BookSet SearchProcess::run(const Search& search, const BookSet& catalogue,
                           SearchWaiter& waiter) const {
    // No refusal here: it builds the patterns, which may exhaust the stack, so the child's
    // matcher makes it (Search::matches).
    std::vector<std::size_t> positions =
        search.needsEngine() ? runInChild(search, catalogue, waiter) : search.matches(catalogue);
    return Search::select(catalogue, positions);
}

std::vector<std::size_t> SearchProcess::runInChild(const Search& search, const BookSet& catalogue,
                                                   SearchWaiter& waiter) const {
    const auto deadline = SearchWaiter::Clock::now() + searchTimeLimit;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw SearchFailure::of(SearchFailure::Kind::cannotStart, errno);
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw SearchFailure::of(SearchFailure::Kind::cannotStart, error);
    }
    if (pid == 0) {
        // A program that ends at once (its display gone, a kill) takes its search with it,
        // rather than leave a child matching for ever.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        ::close(ends[0]);
        runChild(ends[1], matcher, search, catalogue);
    }
    ::close(ends[1]);
    Child child(pid, ends[0]);
    ::fcntl(child.fd, F_SETFL, ::fcntl(child.fd, F_GETFL) | O_NONBLOCK);

    std::string reply;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(child.fd, buffer, sizeof buffer);
        if (got > 0) {
            reply.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0)
            break; // the child closed its end: its answer is whole
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw SearchFailure::of(SearchFailure::Kind::cannotRead, errno);
        switch (waiter.wait(child.fd, deadline)) {
        case SearchWaiter::Event::readable:
            continue;
        case SearchWaiter::Event::timeUp:
            throw SearchFailure::timeLimit(searchTimeLimit);
        case SearchWaiter::Event::stopped:
            throw SearchFailure::of(SearchFailure::Kind::stopped);
        }
    }
    int status = child.reap();
    if (WIFSIGNALED(status))
        throw SearchFailure::of(SearchFailure::Kind::endedBySignal, WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw SearchFailure::of(SearchFailure::Kind::endedWithStatus, WEXITSTATUS(status));
    return searchReply::decode(reply, catalogue.size());
}

}  // namespace folianto
