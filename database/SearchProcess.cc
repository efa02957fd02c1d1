#include "database/SearchProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/regex.hpp>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "core/Messages.h"
#include "core/SearchWaiter.h"
#include "database/Search.h"

namespace {

// The child's answer: one byte for its kind, then what that kind carries.
enum Kind : char {
    positionsKind = 'P',    // a count, then that many positions
    regexErrorKind = 'R',   // the error's code, its place in the pattern, its text
    runtimeErrorKind = 'E', // the text of any other failure of the engine
    unsupportedKind = 'N',  // the text of a refusal of the pattern
    outOfMemoryKind = 'M',
    unknownKind = 'U',
};

template <typename Number> void put(std::string& out, Number number) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

template <typename Number> bool take(const std::string& in, std::size_t& at, Number& number) {
    if (in.size() - at < sizeof number)
        return false;
    std::memcpy(&number, in.data() + at, sizeof number);
    at += sizeof number;
    return true;
}

std::string answer(const SearchProcess::Matcher& matcher, const Search& search,
                   const BookSet& catalogue) {
    std::string out;
    try {
        std::vector<std::size_t> positions = matcher(search, catalogue);
        out += positionsKind;
        put<std::uint64_t>(out, positions.size());
        for (std::size_t position : positions)
            put<std::uint64_t>(out, position);
    } catch (const Search::Unsupported& refusal) {
        out.assign(1, unsupportedKind);
        out += refusal.what();
    } catch (const boost::regex_error& error) {
        out.assign(1, regexErrorKind);
        put<std::int32_t>(out, static_cast<std::int32_t>(error.code()));
        put<std::int64_t>(out, static_cast<std::int64_t>(error.position()));
        out += error.what();
    } catch (const std::bad_alloc&) {
        out.assign(1, outOfMemoryKind);
    } catch (const std::exception& error) {
        out.assign(1, runtimeErrorKind);
        out += error.what();
    } catch (...) {
        out.assign(1, unknownKind);
    }
    return out;
}

// The child: runs the matcher, writes its answer and ends without running anything of the
// parent's (no exit handlers, no destructors, so no save of the catalogue).
[[noreturn]] void runChild(int out, const SearchProcess::Matcher& matcher, const Search& search,
                           const BookSet& catalogue) {
    std::string reply = answer(matcher, search, catalogue);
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

std::string seconds(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0)
        return std::to_string(limit.count() / 1000) + " seconds";
    return std::to_string(limit.count()) + " milliseconds";
}

std::vector<std::size_t> decode(const std::string& reply, std::size_t books) {
    const SearchProcess::Failed garbled(
        gettext_noop("the search failed: its answer was incomplete"));
    if (reply.empty())
        throw garbled;
    std::size_t at = 1;
    switch (reply[0]) {
    case positionsKind: {
        std::uint64_t count = 0;
        if (!take(reply, at, count) || count > books || (reply.size() - at) / 8 != count ||
            (reply.size() - at) % 8 != 0)
            throw garbled;
        std::vector<std::size_t> positions;
        positions.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t position = 0;
            take(reply, at, position);
            if (position >= books || (!positions.empty() && position <= positions.back()))
                throw garbled;
            positions.push_back(static_cast<std::size_t>(position));
        }
        return positions;
    }
    case regexErrorKind: {
        std::int32_t code = 0;
        std::int64_t position = 0;
        if (!take(reply, at, code) || !take(reply, at, position))
            throw garbled;
        throw boost::regex_error(reply.substr(at),
                                 static_cast<boost::regex_constants::error_type>(code),
                                 static_cast<std::ptrdiff_t>(position));
    }
    case runtimeErrorKind:
        throw std::runtime_error(reply.substr(at));
    case unsupportedKind:
        throw Search::Unsupported(reply.substr(at));
    case outOfMemoryKind:
        throw std::bad_alloc();
    default:
        throw SearchProcess::Failed(gettext_noop("the search failed for an unknown reason"));
    }
}

} // namespace

SearchProcess::TooLong::TooLong(std::chrono::milliseconds limit) noexcept
    : std::runtime_error("the search was stopped after " + seconds(limit) +
                         ": the pattern takes too long to match") {}

SearchProcess::Stopped::Stopped() noexcept : std::runtime_error("the search was stopped") {}

SearchProcess::Failed::Failed(const std::string& message) noexcept : std::runtime_error(message) {}

SearchProcess::SearchProcess()
    : SearchProcess(&Search::matches, std::chrono::milliseconds(defaultTimeLimit)) {}

SearchProcess::SearchProcess(Matcher matcher, std::chrono::milliseconds timeLimit)
    : matcher(std::move(matcher)), timeLimit(timeLimit) {}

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
    const auto deadline = SearchWaiter::Clock::now() + timeLimit;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot start the search");
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::system_error(error, std::generic_category(), "cannot start the search");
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
            throw std::system_error(errno, std::generic_category(), "cannot read the search");
        switch (waiter.wait(child.fd, deadline)) {
        case SearchWaiter::Event::readable:
            continue;
        case SearchWaiter::Event::timeUp:
            throw TooLong(timeLimit);
        case SearchWaiter::Event::stopped:
            throw Stopped();
        }
    }
    int status = child.reap();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                              : "status " + std::to_string(WEXITSTATUS(status));
        throw Failed("the search failed: the process that matched the pattern ended with " + how);
    }
    return decode(reply, catalogue.size());
}
