// The built program with assistive technology listening: a private session bus with its own
// accessibility bus, and a client on it that follows the window as a screen reader does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>

#include "tests/app/ProgramTest.h"

namespace program {
namespace {

pid_t spawn(const std::vector<std::string>& command, const std::string& output) {
    pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen(output.c_str(), "w", stdout))
            ::_exit(127);
        std::vector<char*> argv;
        for (const auto& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

void end(pid_t& child) {
    if (child > 0) {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }
    child = -1;
}

// The text as the window shows it: bytes that are not UTF-8 repaired.
std::string shown(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

class AccessibilityTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The session bus, as dbus-run-session gives one; the program and the client find
        // the accessibility bus through it.
        std::istringstream bus(output("dbus-daemon --session --fork --print-address=1 "
                                      "--print-pid=1 2>/dev/null"));
        std::string address;
        ASSERT_TRUE(std::getline(bus, address) && bus >> busPid) << "no session bus";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        ::unsetenv("NO_AT_BRIDGE");
        launcher = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                         outputs.file("launcher"));
        ASSERT_TRUE(eventually([] {
            return std::system("dbus-send --session --print-reply --dest=org.a11y.Bus "
                               "/org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1") == 0;
        })) << "no accessibility bus";
        listener = spawn({CLIENT, "listen"}, outputs.file("listener"));
        ASSERT_TRUE(eventually([&] {
            return std::filesystem::exists(outputs.file("listener")) &&
                   readFile(outputs.file("listener")).find("listening") != std::string::npos;
        })) << "the client does not listen";
    }
    void TearDown() override {
        ProgramTest::TearDown();
        end(listener);
        end(launcher);
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // What the window tells assistive technology, one line per field, the list, each row.
    std::vector<Texts> query() {
        std::vector<Texts> lines;
        std::istringstream text(output(std::string(CLIENT) + " query " + std::to_string(pid)));
        for (std::string line; std::getline(text, line);) {
            Texts parts;
            std::size_t start = 0, tab;
            while ((tab = line.find('\t', start)) != std::string::npos) {
                parts.push_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            parts.push_back(line.substr(start));
            lines.push_back(parts);
        }
        return lines;
    }
    // The list's row count once the window has shown it with that many rows.
    std::vector<Texts> listed(std::size_t rows) {
        std::vector<Texts> lines;
        eventually([&] {
            lines = query();
            for (const auto& line : lines)
                if (line.size() == 3 && line[0] == "table" && line[2] == std::to_string(rows))
                    return true;
            return false;
        });
        return lines;
    }

    pid_t busPid = -1, launcher = -1, listener = -1;
};

TEST_F(AccessibilityTest, TextsThatAreNotUtf8AreReadRepairedAndDeletedExactly) {
    const std::vector<Texts> books = {{"ab\xc3", "\xff\xfe", "\xc3", "Gen\x80re"},
                                      {"z\xfe\xff", "", "Gen\x80re", "tail \xc3"},
                                      {"\xc0\xaf overlong", "\xed\xa0\x80", "\xff", "a\xe2\x82"}};
    std::string content;
    for (const auto& book : books)
        content += book[0] + "\n" + book[1] + "\n" + book[2] + "\n" + book[3] + "\n";
    writeFile(dir.file("books.txt"), content);
    start();
    mainWindowOnly();
    auto lines = listed(books.size());
    Texts fieldNames, rows;
    std::string table;
    for (const auto& line : lines) {
        if (line[0] == "field" && line.size() == 3) {
            // Each field is named by its label, and the label points at the field.
            fieldNames.push_back(line[1]);
            EXPECT_EQ(line[2], line[1]) << "labelled by another text than its name";
        } else if (line[0] == "table" && line.size() == 3) {
            table = line[1];
        } else if (line[0] == "row" && line.size() == 5) {
            rows.push_back(line[1] + "|" + line[2] + "|" + line[3] + "|" + line[4]);
        }
    }
    EXPECT_EQ(fieldNames, (Texts{"book: ", "author: ", "genre: ", "misc: "}));
    EXPECT_EQ(table, "books");
    Texts expected;
    for (const auto& book : books)
        expected.push_back(shown(book[0]) + "|" + shown(book[1]) + "|" + shown(book[2]) + "|" +
                           shown(book[3]));
    EXPECT_EQ(rows, expected) << "the list as assistive technology reads it; " << state();

    // A row selected through assistive technology and deleted: that book goes, exactly.
    EXPECT_EQ(output(std::string(CLIENT) + " select " + std::to_string(pid) + " 1"), "selected\n");
    handled();
    press(remove);
    listed(books.size() - 1);
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    const std::string saved = books[0][0] + "\n" + books[0][1] + "\n" + books[0][2] + "\n" +
                              books[0][3] + "\n" + books[2][0] + "\n" + books[2][1] + "\n" +
                              books[2][2] + "\n" + books[2][3] + "\n";
    EXPECT_TRUE(file() == saved) << "not the other two books byte for byte";
    ++figures.cases;
    figures.bytes += content.size();
}

} // namespace
} // namespace program
