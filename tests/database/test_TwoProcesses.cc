// Two real processes with a database each on one books.txt, as two windows of the program
// are: adds, deletes, deletes followed by an add of the same title, saves and reloads from
// both in a random order, a third program that rewrites the file in place meanwhile, at
// times pausing between two records, and another that holds the folder's lock for a while;
// then both quit. Checked against what each confirmed: no confirmed book lost, no deleted
// book back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "database/TextDatabase.h"
#include "tests/support/CaseName.h"
#include "tests/support/FlockAwaited.h"
#include "tests/support/InPlaceWriter.h"
#include "tests/support/PipedChild.h"
#include "tests/support/TempDir.h"
#include "tests/support/TurnTakingCalls.h"
#include "tests/support/WaitUntil.h"

namespace folianto {

namespace {

// Short times for the file to settle: in these tests the writer's turns, not the clock, decide
// what a look at the file finds.
const FileWaits soon{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                               std::chrono::milliseconds(5000)};

// A database in a child process, driven through two pipes, one line a request and one line
// an answer: "a TITLE<tab>AUTHOR" adds (answer 1 or 0), "r TITLE" removes (the count, a space
// and the author of the book removed), "s" saves, "l" reloads (1 when the catalogue changed),
// "q" destroys the database and ends the process. An error is answered "E" and its message.
// When a writer is given, it takes a turn at each look of the database at the file.
class ChildDatabase {
public:
    ChildDatabase(const std::string& path, InPlaceWriter* writer)
        : child([&path, writer](int requests, int answers) {
              serve(path, writer, requests, answers);
          }) {}

    std::string ask(const std::string& request) {
        return send(request) ? receive() : "E no child";
    }
    // A request sent, its answer to be received later.
    bool send(const std::string& request) {
        return child.send(request);
    }
    std::string receive() {
        std::string answer;
        return child.receive(answer) ? answer : "E no answer";
    }

    // Quits and waits for the process: true when it ended normally, with status 0.
    bool quit() {
        bool answered = ask("q") == "1";
        int status = child.end();
        return answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    [[noreturn]] static void serve(const std::string& path, InPlaceWriter* writer, int in,
                                   int out) {
        auto answer = [out](const std::string& text) {
            if (!PipedChild::writeLine(out, text))
                ::_exit(3);
        };
        TurnTakingCalls calls([writer](TurnTakingCalls::Moment moment) {
            if (writer && moment == TurnTakingCalls::Look)
                writer->turn();
        });
        try {
            auto database = std::make_unique<TextDatabase>(path, calls, soon);
            for (std::string request; PipedChild::readLine(in, request);) {
                std::string title = request.size() > 2 ? request.substr(2) : "";
                try {
                    switch (request[0]) {
                    case 'a': {
                        auto tab = title.find('\t');
                        Book book(title.substr(0, tab), title.substr(tab + 1), "", "");
                        answer(database->add(book) ? "1" : "0");
                        break;
                    }
                    case 'r': {
                        BookSet held = database->books();
                        auto found = held.find(Book(title, "", "", ""));
                        std::string author = found == held.end() ? "" : found->at("author");
                        answer(std::to_string(database->remove(Book(title, "", "", ""))) + " " +
                               author);
                        break;
                    }
                    case 's':
                        database->save();
                        answer("1");
                        break;
                    case 'l':
                        answer(database->reload() ? "1" : "0");
                        break;
                    case 'q':
                        database.reset();
                        answer("1");
                        ::_exit(0);
                    default:
                        answer("E unknown request");
                    }
                } catch (const std::exception& error) {
                    answer(std::string("E ") + error.what());
                }
            }
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(1);
    }

    PipedChild child;
};

// The folder's lock as every save takes it (flock on the folder), taken by this process, the
// third beside the two windows.
class HeldLock {
public:
    explicit HeldLock(const std::string& folder)
        : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    }
    ~HeldLock() {
        ::close(fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Waits until another process waits for the lock in the kernel's queue.
    ::testing::AssertionResult waitedFor() const {
        return waitUntil("another process to wait for the folder's lock",
                         [this] { return flockAwaited(fd); });
    }

private:
    int fd;
};

// The books in a catalogue file: title to author.
std::map<std::string, std::string> booksIn(const std::string& path) {
    std::istringstream in(readFile(path));
    std::map<std::string, std::string> books;
    std::string title, author, genre, misc;
    while (std::getline(in, title) && std::getline(in, author) && std::getline(in, genre) &&
           std::getline(in, misc))
        books.emplace(title, author);
    return books;
}

} // namespace

// Where the windows open the catalogue.
struct Catalogue {
    const char* name;
    bool behindALink; // books.txt a link to sync/books.txt: one window opens the link, the
                      // other the file it names
};

class TwoProcesses : public ::testing::TestWithParam<Catalogue> {};

TEST_P(TwoProcesses, RandomInterleavingLosesNoConfirmedBookAndBringsNoDeletedOneBack) {
    constexpr int operations = 1500;
    TempDir dir;
    std::string path = dir.file("books.txt"), target = path;
    if (GetParam().behindALink) {
        ASSERT_EQ(::mkdir(dir.file("sync").c_str(), 0755), 0);
        target = dir.file("sync/books.txt");
        ASSERT_EQ(::symlink("sync/books.txt", path.c_str()), 0);
    }
    writeFile(target, "");
    // Where every save takes its lock: the folder of the file the link names.
    const std::string folder = target.substr(0, target.rfind('/'));
    // Another program rewriting the file in place, in turns the windows give it.
    InPlaceWriter writer(target);
    const std::string names[2] = {"window A", "window B"};
    ChildDatabase windows[2] = {ChildDatabase(path, &writer), ChildDatabase(target, &writer)};

    std::mt19937 random(20261222); // fixed: the same interleaving on every run
    // Confirmed by an add (a window's or the writer's), deleted by no one: title, author. The
    // author tells one book of a title from another.
    std::map<std::string, std::string> live;
    std::set<std::pair<std::string, std::string>> deleted; // removed where a window held them
    std::vector<std::string> liveTitles;
    std::string lastReplaced;
    enum Kind {
        Add, Duplicate, Remove, Replace, Save, Reload, Rewrite, Pause, Locked, LockedPastTheBound,
        kinds
    };
    int counts[kinds] = {}, interleavings = 0, previous = -1, replaced = 0, heldElsewhere = 0;
    auto pickLive = [&]() -> std::string {
        return liveTitles[std::uniform_int_distribution<std::size_t>(0, liveTitles.size() -
                                                                            1)(random)];
    };
    auto confirm = [&](const std::string& title, const std::string& author) {
        live[title] = author;
        if (std::find(liveTitles.begin(), liveTitles.end(), title) == liveTitles.end())
            liveTitles.push_back(title);
    };
    // A remove's answer: "1 AUTHOR" when the window held a book of that title.
    auto removed = [&](const std::string& title, const std::string& answer) -> bool {
        EXPECT_TRUE(answer.size() >= 2 && (answer[0] == '0' || answer[0] == '1')) << answer;
        if (answer[0] != '1')
            return false;
        std::string author = answer.substr(2);
        deleted.emplace(title, author);
        auto found = live.find(title);
        if (found != live.end() && found->second == author) {
            live.erase(found);
            liveTitles.erase(std::find(liveTitles.begin(), liveTitles.end(), title));
        }
        return true;
    };
    for (int n = 0; n < operations; ++n) {
        int who = static_cast<int>(random() % 2);
        interleavings += previous >= 0 && who != previous;
        previous = who;
        ChildDatabase& window = windows[who];
        int roll = static_cast<int>(random() % 100);
        Kind kind = roll < 35   ? Add
                    : roll < 43 ? Duplicate
                    : roll < 63 ? Remove
                    : roll < 71 ? Replace
                    : roll < 84 ? Save
                    : roll < 92 ? Reload
                    : roll < 95 ? Rewrite
                    : roll < 98 ? Pause
                                : Locked;
        if (liveTitles.empty() && (kind == Duplicate || kind == Remove || kind == Replace))
            kind = Add;
        // Each costs the whole bound: twice only.
        if (n == operations / 3 || n == 2 * operations / 3)
            kind = LockedPastTheBound;
        SCOPED_TRACE(testing::Message() << "operation " << n << " in " << names[who]);
        std::string author = names[who] + " #" + std::to_string(n);
        switch (kind) {
        case Add: { // a new title: always taken
            std::string title = "Book " + std::to_string(n) + " of " + names[who];
            ASSERT_EQ(window.ask("a " + title + "\t" + author), "1");
            confirm(title, author);
            break;
        }
        case Duplicate: // a title confirmed and never deleted: the file holds it
            ASSERT_EQ(window.ask("a " + pickLive() + "\tduplicate"), "0");
            break;
        case Remove: { // taken out where this window holds it, often a book just replaced
            std::string title = pickLive();
            if (!lastReplaced.empty() && live.count(lastReplaced) != 0 && random() % 2 == 0)
                title = lastReplaced;
            std::string answer = window.ask("r " + title);
            if (removed(title, answer) && live.count(title) != 0)
                ++heldElsewhere; // this window held an older book of that title
            break;
        }
        case Replace: { // deleted and added again with other values, as a correction is made
            std::string title = pickLive();
            if (!removed(title, window.ask("r " + title)))
                break;
            std::string answer = window.ask("a " + title + "\t" + author);
            ASSERT_TRUE(answer == "0" || answer == "1") << answer;
            if (answer == "1") {
                confirm(title, author);
                lastReplaced = title;
                ++replaced;
            }
            break;
        }
        case Save:
            ASSERT_EQ(window.ask("s"), "1");
            break;
        case Reload: {
            std::string answer = window.ask("l");
            ASSERT_TRUE(answer == "0" || answer == "1") << answer;
            break;
        }
        case Rewrite: { // truncated and written again line by line, with a book of its own
            writer.finish();
            std::string title = "Book " + std::to_string(n) + " of the writer";
            writer.rewrite(title, "writer #" + std::to_string(n), 12);
            confirm(title, "writer #" + std::to_string(n));
            break;
        }
        case Pause: { // rewritten in place up to a record boundary, where it stays for 3 looks
            writer.finish();
            std::string title = "Book " + std::to_string(n) + " of " + names[who];
            writer.rewriteRecords(booksIn(target).size() / 2, 3);
            // The save waits for the writer, which holds the file open meanwhile.
            ASSERT_EQ(window.ask("a " + title + "\t" + author), "1");
            confirm(title, author);
            break;
        }
        case Locked: { // the add waits for the lock, and saves once it is free
            std::string title = "Book " + std::to_string(n) + " of " + names[who];
            {
                HeldLock lock(folder);
                ASSERT_TRUE(window.send("a " + title + "\t" + author));
                ASSERT_TRUE(lock.waitedFor()) << "the save never waited for the lock";
            }
            ASSERT_EQ(window.receive(), "1");
            confirm(title, author);
            break;
        }
        case LockedPastTheBound: { // the add gives up, its book not kept
            std::string title = "Book " + std::to_string(n) + " of " + names[who];
            HeldLock lock(folder);
            ASSERT_EQ(window.ask("a " + title + "\t" + author), "E unable to save database");
            ASSERT_EQ(window.ask("r " + title), "0 ");
            break;
        }
        case kinds:
            break;
        }
        ++counts[kind];
    }
    bool firstQuitsFirst = random() % 2 == 0;
    EXPECT_TRUE(windows[firstQuitsFirst ? 0 : 1].quit());
    EXPECT_TRUE(windows[firstQuitsFirst ? 1 : 0].quit());
    EXPECT_FALSE(writer.turn()) << "the writer was never let finish";

    auto file = booksIn(target);
    int lost = 0, back = 0;
    for (const auto& [title, author] : live) {
        auto found = file.find(title);
        lost += found == file.end() || found->second != author;
    }
    for (const auto& [title, author] : deleted) {
        auto found = file.find(title);
        if (found != file.end() && found->second == author) {
            ++back;
            ADD_FAILURE() << "back: " << title << " by " << author;
        }
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(file.size(), live.size()) << "books in the file that no one confirmed";
    if (GetParam().behindALink) {
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced";
    }
    EXPECT_GE(replaced, 20);
    EXPECT_GE(heldElsewhere, 1);
    std::cout << operations << " operations (" << counts[Add] << " adds, " << counts[Duplicate]
              << " duplicate adds refused, " << counts[Remove] << " removes, " << counts[Replace]
              << " deletes and adds of one title of which " << replaced << " added again, "
              << counts[Save] << " saves, " << counts[Reload] << " reloads, " << counts[Rewrite]
              << " rewrites in place, " << counts[Pause] << " adds during a writer's pause, "
              << counts[Locked] + counts[LockedPastTheBound] << " adds while the lock was held, "
              << counts[LockedPastTheBound] << " of them past the bound), " << deleted.size()
              << " books deleted (" << heldElsewhere
              << " of them older than the book confirmed elsewhere), " << interleavings
              << " switches between the two processes; " << live.size() << " books confirmed, "
              << lost << " lost, " << back << " deleted books back\n";
}

INSTANTIATE_TEST_SUITE_P(Catalogues, TwoProcesses,
                         ::testing::Values(Catalogue{"plain", false},
                                           Catalogue{"behind_a_link", true}),
                         CaseName());

// The same two processes each running on their own at once, so that saves really overlap.
TEST(TwoProcessesAtOnce, SimultaneousRunsKeepEveryConfirmedBook) {
    constexpr int operationsEach = 600;
    TempDir dir;
    std::string path = dir.file("books.txt");
    writeFile(path, "");
    // Each child runs its own script and reports what it confirmed on standard output.
    int reports[2][2];
    pid_t children[2];
    for (int who = 0; who < 2; ++who) {
        ASSERT_EQ(::pipe(reports[who]), 0);
        children[who] = ::fork();
        ASSERT_GE(children[who], 0);
        if (children[who] == 0) {
            ::close(reports[who][0]);
            std::string confirmed;
            try {
                std::mt19937 random(1000u + static_cast<unsigned>(who));
                TextDatabase database(path, SystemCalls::real(), soon);
                for (int n = 0; n < operationsEach; ++n) {
                    int roll = static_cast<int>(random() % 100);
                    if (roll < 50) {
                        std::string title =
                            "Book " + std::to_string(n) + " of " + std::to_string(who);
                        if (database.add(Book(title, "", "", "")))
                            confirmed += "A" + title + "\n";
                    } else if (roll < 75) {
                        BookSet held = database.books();
                        if (held.empty())
                            continue;
                        auto book =
                            std::next(held.begin(), static_cast<long>(random() % held.size()));
                        if (database.remove(*book) == 1)
                            confirmed += "D" + book->at("book") + "\n";
                    } else if (roll < 90) {
                        database.save();
                    } else {
                        database.reload();
                    }
                }
            } catch (const std::exception& error) {
                confirmed += std::string("E") + error.what() + "\n";
            }
            std::size_t done = 0;
            while (done < confirmed.size()) {
                ssize_t written =
                    ::write(reports[who][1], confirmed.data() + done, confirmed.size() - done);
                if (written <= 0)
                    ::_exit(2);
                done += static_cast<std::size_t>(written);
            }
            ::_exit(0);
        }
        ::close(reports[who][1]);
    }
    std::set<std::string> added, removed;
    for (int who = 0; who < 2; ++who) {
        std::string report;
        char chunk[65536];
        for (ssize_t got; (got = ::read(reports[who][0], chunk, sizeof chunk)) > 0;)
            report.append(chunk, static_cast<std::size_t>(got));
        ::close(reports[who][0]);
        int status = 0;
        ::waitpid(children[who], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            ASSERT_NE(line[0], 'E') << line;
            (line[0] == 'A' ? added : removed).insert(line.substr(1));
        }
    }
    auto file = booksIn(path);
    int lost = 0, back = 0;
    for (const auto& title : added)
        lost += removed.count(title) == 0 && file.count(title) == 0;
    for (const auto& title : removed)
        back += file.count(title) != 0;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(file.size(), added.size() - removed.size());
    std::cout << 2 * operationsEach << " operations at once: " << added.size() << " adds, "
              << removed.size() << " deletes confirmed; " << file.size() << " books kept, " << lost
              << " lost, " << back << " deleted books back\n";
}

namespace {

// A save that meets another program which has opened books.txt to append and not written yet
// (a script that writes its book at its end, `exec 3>>books.txt; sleep 3; echo ... >&3`).
struct Pending {
    const char* name;
    bool finalSave; // the last save of a run after a delete, rather than an add
};

class PendingWriter : public ::testing::TestWithParam<Pending> {};

} // namespace

// The save waits until the writer is done and merges its book: a file renamed over the one the
// writer holds open would take its book away with the old file.
TEST_P(PendingWriter, IsWaitedForAndItsBookKept) {
    TempDir dir;
    const std::string path = dir.file("books.txt");
    writeFile(path, "Dune\n\n\n\nEmma\n\n\n\n");
    auto database = std::make_unique<TextDatabase>(path, SystemCalls::real(), soon);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(ready[0]);
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const char ok = fd >= 0 ? '1' : '0';
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(2);
        // Longer than any save that does not wait takes.
        ::usleep(400 * 1000);
        const std::string book = "Walden\n\n\n\n";
        const bool written = ::write(fd, book.data(), book.size()) ==
                             static_cast<ssize_t>(book.size());
        ::_exit(written && ::close(fd) == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    char ok = '0';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');
    if (GetParam().finalSave) {
        EXPECT_EQ(database->remove(Book("Dune", "", "", "")), 1u);
        database.reset();
    } else {
        EXPECT_TRUE(database->add(Book("Beloved", "", "", "")));
    }
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(path), GetParam().finalSave ? "Emma\n\n\n\nWalden\n\n\n\n"
                                                   : "Beloved\n\n\n\nDune\n\n\n\nEmma\n\n\n\n"
                                                     "Walden\n\n\n\n");
}

INSTANTIATE_TEST_SUITE_P(Saves, PendingWriter,
                         ::testing::Values(Pending{"an add", false},
                                           Pending{"the final save", true}),
                         CaseName());

}  // namespace folianto
