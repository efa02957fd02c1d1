// Two real processes with a database each on one books.txt, as two windows of the program
// are: adds, deletes, saves and reloads from both in a random order, then both quit. Checked
// against what each confirmed: no confirmed book lost, no deleted book back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/TextDatabase.h"
#include "tests/support/TempDir.h"

namespace {

// A database in a child process, driven through two pipes, one line a request and one line
// an answer: "a TITLE" adds (answer 1 or 0), "r TITLE" removes (the count), "s" saves, "l"
// reloads (1 when the catalogue changed), "q" destroys the database and ends the process.
// An error is answered "E" and its message.
class ChildDatabase {
public:
    ChildDatabase(const std::string& path, const std::string& author) {
        int requests[2], answers[2];
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            throw std::runtime_error("no pipe");
        pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("no fork");
        if (pid == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            serve(path, author, requests[0], answers[1]);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        toChild = requests[1];
        fromChild = ::fdopen(answers[0], "r");
    }

    ~ChildDatabase() {
        if (pid > 0) {
            ::close(toChild);
            std::fclose(fromChild);
            int status;
            ::waitpid(pid, &status, 0);
        }
    }

    ChildDatabase(const ChildDatabase&) = delete;
    ChildDatabase& operator=(const ChildDatabase&) = delete;

    std::string ask(const std::string& request) {
        std::string line = request + "\n";
        if (::write(toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return "E no child";
        char answer[4096];
        if (!std::fgets(answer, sizeof answer, fromChild))
            return "E no answer";
        std::string text = answer;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // Quits and waits for the process: true when it ended normally, with status 0.
    bool quit() {
        bool answered = ask("q") == "1";
        ::close(toChild);
        std::fclose(fromChild);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return answered && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    [[noreturn]] static void serve(const std::string& path, const std::string& author, int in,
                                   int out) {
        std::FILE* requests = ::fdopen(in, "r");
        auto answer = [out](const std::string& text) {
            std::string line = text + "\n";
            if (::write(out, line.data(), line.size()) < 0)
                ::_exit(3);
        };
        try {
            auto database = std::make_unique<TextDatabase>(path);
            char line[4096];
            while (std::fgets(line, sizeof line, requests)) {
                std::string request = line;
                request.pop_back();
                std::string title = request.size() > 2 ? request.substr(2) : "";
                try {
                    switch (request[0]) {
                    case 'a':
                        answer(database->add(Book(title, author, "", "")) ? "1" : "0");
                        break;
                    case 'r':
                        answer(std::to_string(database->remove(Book(title, "", "", ""))));
                        break;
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

    pid_t pid = -1;
    int toChild = -1;
    std::FILE* fromChild = nullptr;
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

TEST(TwoProcesses, RandomInterleavingLosesNoConfirmedBookAndBringsNoDeletedOneBack) {
    constexpr int operations = 1500;
    TempDir dir;
    std::string path = dir.file("books.txt");
    writeFile(path, "");
    const std::string authors[2] = {"window A", "window B"};
    ChildDatabase windows[2] = {ChildDatabase(path, authors[0]), ChildDatabase(path, authors[1])};

    std::mt19937 random(20261222); // fixed: the same interleaving on every run
    std::map<std::string, std::string>
        live;                      // confirmed by an add, deleted by no one: title, author
    std::set<std::string> deleted; // a remove answered 1 for these
    std::vector<std::string> liveTitles;
    int counts[5] = {}, interleavings = 0, previous = -1, refusedDuplicates = 0;
    auto pickLive = [&]() -> std::string {
        return liveTitles[std::uniform_int_distribution<std::size_t>(0, liveTitles.size() -
                                                                            1)(random)];
    };
    auto forget = [&](const std::string& title) {
        live.erase(title);
        liveTitles.erase(std::find(liveTitles.begin(), liveTitles.end(), title));
    };
    for (int n = 0; n < operations; ++n) {
        int who = static_cast<int>(random() % 2);
        interleavings += previous >= 0 && who != previous;
        previous = who;
        ChildDatabase& window = windows[who];
        int roll = static_cast<int>(random() % 100);
        if (liveTitles.empty() && roll >= 40 && roll < 75)
            roll = 0;
        SCOPED_TRACE(testing::Message() << "operation " << n << " in " << authors[who]);
        if (roll < 40) { // a new title: always taken
            std::string title = "Book " + std::to_string(n) + " of " + authors[who];
            ASSERT_EQ(window.ask("a " + title), "1");
            live.emplace(title, authors[who]);
            liveTitles.push_back(title);
            ++counts[0];
        } else if (roll < 50) { // a title confirmed and never deleted: the file holds it
            ASSERT_EQ(window.ask("a " + pickLive()), "0");
            ++refusedDuplicates;
            ++counts[1];
        } else if (roll < 75) { // taken out where this window holds it
            std::string title = pickLive();
            std::string answer = window.ask("r " + title);
            ASSERT_TRUE(answer == "0" || answer == "1") << answer;
            if (answer == "1") {
                forget(title);
                deleted.insert(title);
            }
            ++counts[2];
        } else if (roll < 90) {
            ASSERT_EQ(window.ask("s"), "1");
            ++counts[3];
        } else {
            std::string answer = window.ask("l");
            ASSERT_TRUE(answer == "0" || answer == "1") << answer;
            ++counts[4];
        }
    }
    bool firstQuitsFirst = random() % 2 == 0;
    EXPECT_TRUE(windows[firstQuitsFirst ? 0 : 1].quit());
    EXPECT_TRUE(windows[firstQuitsFirst ? 1 : 0].quit());

    auto file = booksIn(path);
    int lost = 0, back = 0;
    for (const auto& [title, author] : live) {
        auto found = file.find(title);
        lost += found == file.end();
        if (found != file.end()) {
            EXPECT_EQ(found->second, author) << title;
        }
    }
    for (const auto& title : deleted)
        back += file.count(title) != 0;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(file.size(), live.size()) << "books in the file that no one confirmed";
    std::cout << operations << " operations (" << counts[0] << " adds, " << counts[1]
              << " duplicate adds refused, " << counts[2] << " removes of which " << deleted.size()
              << " deleted, " << counts[3] << " saves, " << counts[4] << " reloads), "
              << interleavings << " switches between the two processes; " << live.size()
              << " books kept, " << lost << " lost, " << back << " deleted books back\n";
}

// The same two processes each running on their own at once, so that saves really overlap.
TEST(TwoProcesses, SimultaneousRunsKeepEveryConfirmedBook) {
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
                TextDatabase database(path);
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
