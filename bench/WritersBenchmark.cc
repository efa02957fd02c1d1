// Times the look for other processes that hold books.txt open for writing, as the built program
// pays for it, with many processes holding many descriptors: `folianto --export -` on a small
// catalogue (the export waits for the catalogue's writers first), alone and beside a crowd of
// processes that each hold descriptors on /dev/null.
//   build/bench/folianto_writers_bench [--processes=N] [--descriptors=M] [--runs=R]
// (600 processes of 1,000 descriptors and 5 runs unless given; as root the crowd may be
// another user's, whose /proc entries the look may open too.)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/GeneratedCatalogue.h"
#include "bench/Timing.h"

namespace {

using folianto::bench::Clock;
using folianto::bench::median;

struct Options {
    int processes = 600;
    int descriptors = 1000;
    int runs = 5;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&arg](const char* key) {
            return std::atoi(arg.c_str() + std::string(key).size());
        };
        if (arg.rfind("--processes=", 0) == 0)
            options.processes = std::max(0, value("--processes="));
        else if (arg.rfind("--descriptors=", 0) == 0)
            options.descriptors = std::max(1, value("--descriptors="));
        else if (arg.rfind("--runs=", 0) == 0)
            options.runs = std::max(1, value("--runs="));
    }
    return options;
}

// A process holding that many descriptors until it is killed; it goes with the bench.
pid_t holder(int descriptors, int ready) {
    pid_t pid = ::fork();
    if (pid == 0) {
        for (int i = 0; i < descriptors; ++i)
            if (::open("/dev/null", O_RDONLY) < 0)
                break;
        char byte = 1;
        if (::write(ready, &byte, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    return pid;
}

// The wall time of one `folianto --export -` in folder, its output dropped; negative when it
// failed.
double exportSeconds(const std::string& folder) {
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (::chdir(folder.c_str()) != 0 || null < 0 || ::dup2(null, 1) < 0)
            ::_exit(127);
        ::execl(FOLIANTO_BUILT_PROGRAM, FOLIANTO_BUILT_PROGRAM, "--export", "-",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void report(const char* what, const std::string& folder, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(exportSeconds(folder));
    if (*std::min_element(times.begin(), times.end()) < 0) {
        std::printf("  %-44s the export failed\n", what);
        return;
    }
    std::printf("  %-44s median %8.3f s (min %.3f, max %.3f)\n", what, median(times),
                *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    char folder[] = "/tmp/folianto-writers-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    folianto::bench::writeCatalogue(std::string(folder) + "/books.txt", 10);
    std::printf("folianto --export - of 10 books\n");
    report("alone", folder, options.runs);
    int ready[2];
    if (::pipe(ready) != 0)
        return 1;
    std::vector<pid_t> crowd;
    for (int i = 0; i < options.processes; ++i)
        crowd.push_back(holder(options.descriptors, ready[1]));
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        char byte;
        if (::read(ready[0], &byte, 1) != 1)
            break;
    }
    const std::string beside = "beside " + std::to_string(options.processes) + " processes of " +
                               std::to_string(options.descriptors) + " descriptors";
    report(beside.c_str(), folder, options.runs);
    for (pid_t pid : crowd)
        ::kill(pid, SIGKILL);
    for (pid_t pid : crowd)
        ::waitpid(pid, nullptr, 0);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return 0;
}
