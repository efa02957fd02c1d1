// The built program with assistive technology listening: a private session bus with its own
// accessibility bus, and a client on it that follows the window as a screen reader does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glib.h>

#include "tests/app/AccessibilityBus.h"
#include "tests/app/ProgramTest.h"
#include "tests/support/CaseName.h"
#include "tests/support/SameBytes.h"

namespace folianto {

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
        // The program and the client find the accessibility bus through the session bus.
        bus = std::make_unique<AccessibilityBus>(outputs.file("launcher"));
        ASSERT_TRUE(bus->failure().empty()) << bus->failure();
        listener = spawn({CLIENT, "listen"}, outputs.file("listener"));
        ASSERT_TRUE(waitUntil("the client to listen", [&] {
            return std::filesystem::exists(outputs.file("listener")) &&
                   readFile(outputs.file("listener")).find("listening") != std::string::npos;
        })) << "the client does not listen";
    }
    void TearDown() override {
        ProgramTest::TearDown();
        end(listener);
        bus.reset();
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
        waitUntil("the list with that many rows", [&] {
            lines = query();
            for (const auto& line : lines)
                if (line.size() == 3 && line[0] == "table" && line[2] == std::to_string(rows))
                    return true;
            return false;
        });
        return lines;
    }

    // The genre field as a screen reader reads it.
    struct GenreField {
        std::string name, label;
        Texts states;
        // The name of the program on the bus, as a screen reader names it.
        std::string application;
        // Each child's role and name and whether it is the combo box's own, and the texts of
        // the choices, the focused one's place.
        std::vector<Texts> children;
        Texts items;
        int focused = -1;
        bool has(const std::string& state) const {
            return std::find(states.begin(), states.end(), state) != states.end();
        }
    };
    GenreField genre() {
        GenreField field;
        std::istringstream text(output(std::string(CLIENT) + " genre " + std::to_string(pid)));
        for (std::string line; std::getline(text, line);) {
            Texts parts = split(line, '\t');
            if (parts[0] == "application" && parts.size() == 2) {
                field.application = parts[1];
            } else if (parts[0] == "combo" && parts.size() == 4) {
                field.name = parts[1];
                field.label = parts[2];
                field.states = split(parts[3], ',');
            } else if (parts[0] == "child" && parts.size() == 4) {
                field.children.push_back({parts[1], parts[2], parts[3]});
            } else if (parts[0] == "item" && parts.size() >= 2) {
                if (parts.size() == 3)
                    field.focused = static_cast<int>(field.items.size());
                field.items.push_back(parts[1]);
            }
        }
        return field;
    }
    // The genre field once its choices are open or closed, as assistive technology hears it.
    GenreField genreWhen(bool expanded) {
        GenreField field;
        EXPECT_TRUE(waitUntil("the genre choices to open or close", [&] {
            field = genre();
            return field.has("expanded") == expanded;
        })) << "the genre choices are not " << (expanded ? "open" : "closed") << "; " << state();
        return field;
    }
    // The openings and closings of the genre choices that the listening client heard.
    Texts heard() {
        Texts events;
        for (const std::string& line : split(readFile(outputs.file("listener")), '\n'))
            if (line.rfind("expanded ", 0) == 0)
                events.push_back(line);
        return events;
    }
    static Texts split(const std::string& text, char separator) {
        Texts parts;
        std::size_t start = 0, at;
        while ((at = text.find(separator, start)) != std::string::npos) {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
        parts.push_back(text.substr(start));
        return parts;
    }

    std::unique_ptr<AccessibilityBus> bus;
    pid_t listener = -1;
};

// A catalogue whose genres, in their order, are "", "Gen\x80re", "Novel", "Science fiction".
std::string genreCatalogue() {
    return beowulf + "Carmen\nProsper M\xe9rim\xe9\nGen\x80re\n1845\n" + dune + emma;
}
const Texts genresAsShown = {"", "Gen\xef\xbf\xbdre", "Novel", "Science fiction"};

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

// The genre field is a combo box named "genre", labelled by its label, with its list of the
// choices and its entry inside; Alt+Down and F4 open the list, whose items are the choices'
// texts, and Escape closes it, each heard as the combo box expanding and collapsing.
TEST_F(AccessibilityTest, TheGenreFieldIsAComboBoxWhoseChoicesOpenAndClose) {
    writeFile(dir.file("books.txt"), genreCatalogue());
    start();
    mainWindowOnly();
    listed(4);
    const GenreField closed = genre();
    // The program is known by its own name, though its window is known to the desktop by the
    // desktop entry's.
    EXPECT_EQ(closed.application, "folianto");
    EXPECT_EQ(closed.name, "genre");
    EXPECT_EQ(closed.label, "genre: ");
    EXPECT_TRUE(closed.has("expandable"));
    EXPECT_FALSE(closed.has("expanded"));
    EXPECT_EQ(closed.children, (std::vector<Texts>{{"list", "genre choices", "its part"},
                                                   {"text", "genre: ", "its part"}}));
    for (const char* opening : {"alt+Down", "F4"}) {
        moveTo(genreField);
        keys(opening);
        const GenreField open = genreWhen(true);
        EXPECT_EQ(open.items, genresAsShown) << opening;
        // The first choice has the focus, for the arrows to move on from.
        EXPECT_EQ(open.focused, 0) << opening;
        keys("Escape");
        genreWhen(false);
    }
    EXPECT_TRUE(waitUntil("four changes heard", [&] { return heard().size() >= 4; }));
    EXPECT_EQ(heard(), (Texts{"expanded 1", "expanded 0", "expanded 1", "expanded 0"}));
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), genreCatalogue());
}

// The keys of a combo box in the genre field of the real window: one that opens the choices,
// the arrows, and one that chooses or closes; then "add entry" saves what the field holds.
struct GenreKeys {
    const char* name;
    const char* opening;
    const char* arrows;
    const char* closing;
    // What the field holds exactly once the choices are closed.
    std::string held;
};

void PrintTo(const GenreKeys& keys, std::ostream* out) {
    *out << keys.opening << ", " << keys.arrows << ", " << keys.closing;
}

class GenreKeysTest : public AccessibilityTest, public ::testing::WithParamInterface<GenreKeys> {};

TEST_P(GenreKeysTest, ChooseOrLeaveTheFieldAsItWas) {
    const GenreKeys& c = GetParam();
    writeFile(dir.file("books.txt"), genreCatalogue());
    start();
    mainWindowOnly();
    listed(4);
    type({"New book", "", "typed", ""});
    moveTo(genreField);
    keys(c.opening);
    genreWhen(true);
    keys(c.arrows);
    keys(c.closing);
    genreWhen(false);
    press(add);
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), genreCatalogue() + "New book\n\n" + c.held + "\n\n");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GenreKeysTest,
    ::testing::Values(GenreKeys{"AltDownDownEnter", "alt+Down", "Down", "Return", "Gen\x80re"},
                      GenreKeys{"F4ArrowsEnter", "F4", "Down Down Down Up", "Return", "Novel"},
                      GenreKeys{"F4EndEnter", "F4", "End", "KP_Enter", "Science fiction"},
                      GenreKeys{"EscapeKeepsWhatWasTyped", "alt+Down", "Down Down", "Escape",
                                "typed"}),
    CaseName());

// A click on a choice that is not UTF-8 puts its exact bytes into the field, shown repaired;
// the choices opened again and closed with Escape leave those bytes as they are.
TEST_F(AccessibilityTest, AClickedChoiceGoesIntoTheFieldByteForByte) {
    writeFile(dir.file("books.txt"), genreCatalogue());
    start();
    mainWindowOnly();
    listed(4);
    type({"New book", "", "typed", ""});
    moveTo(genreField);
    keys("alt+Down");
    genreWhen(true);
    std::istringstream centre(output(std::string(CLIENT) + " choice " + std::to_string(pid) +
                                     " '" + genresAsShown[1] + "'"));
    int x = -1, y = -1;
    ASSERT_TRUE(centre >> x >> y) << "the choice is not on the screen";
    xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    genreWhen(false);
    keys("F4");
    genreWhen(true);
    keys("Down Escape");
    genreWhen(false);
    press(add);
    handled();
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), genreCatalogue() + "New book\n\nGen\x80re\n\n");
}

// The widget with the keyboard focus as a screen reader hears of it: its role and name.
std::string focusedIn(pid_t pid) {
    std::string said = output(std::string(CLIENT) + " focused " + std::to_string(pid));
    return said.empty() ? said : said.substr(0, said.size() - 1);
}

// Tab and Shift+Tab walk the four fields and then the action buttons, with genres to choose
// from: the genre field's drop-down button is no stop of its own.
TEST_F(AccessibilityTest, TabWalksTheFieldsThenTheButtons) {
    writeFile(dir.file("books.txt"), genreCatalogue());
    start();
    mainWindowOnly();
    listed(4);
    const Texts order = {"text\tbook: ",           "text\tauthor: ",
                         "text\tgenre: ",          "text\tmisc: ",
                         "push button\tsearch",    "push button\tadd entry",
                         "push button\tupdate entry", "push button\tdelete entry"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0)
            keys("Tab");
        EXPECT_TRUE(waitUntil("the focus on " + order[i], [&] { return focusedIn(pid) == order[i]; }))
            << "Tab " << i << ": " << focusedIn(pid);
    }
    for (std::size_t i = order.size() - 1; i-- > 0;) {
        keys("shift+Tab");
        EXPECT_TRUE(waitUntil("the focus on " + order[i], [&] { return focusedIn(pid) == order[i]; }))
            << "Shift+Tab to " << order[i] << ": " << focusedIn(pid);
    }
    quit();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), genreCatalogue());
}

// The window's keys as a user presses them: Enter in a field does nothing, Ctrl+F goes to the
// book field with its text selected, Delete deletes the selected row's book (one, however long
// it is held), Ctrl+Z brings it back selected, Ctrl+? opens the shortcuts window and Escape closes it, Ctrl+Q saves and quits.
TEST_F(AccessibilityTest, TheWindowsKeys) {
    writeFile(dir.file("books.txt"), beowulf + dune + emma);
    start();
    mainWindowOnly();
    listed(3);
    type({"Typed", "", "", "a note"});
    keys("Return");
    keys("ctrl+f");
    focus = bookField;
    EXPECT_TRUE(waitUntil("the focus on the book field",
                          [&] { return focusedIn(pid) == "text\tbook: "; }))
        << focusedIn(pid);
    // The title typed over, as it was selected.
    xdotool("type --delay 5 -- 'Anathem'");
    press(add);
    listed(4);
    // The list, after the action buttons; the arrow selects its second row, Beowulf.
    moveTo(remove);
    keys("Tab Down");
    ASSERT_TRUE(waitUntil("the focus on the list",
                          [&] { return focusedIn(pid).rfind("table\t", 0) == 0; }))
        << focusedIn(pid);
    // A held Delete (a burst of its presses, as the key's repeat sends them) deletes one book:
    // after it no row is selected. Were a second one gone, the undo would not bring back four.
    xdotool("key --delay 20 --repeat 15 Delete");
    listed(3);
    keys("ctrl+z");
    listed(4);
    // The undo selects the book that came back, so that Delete deletes it again.
    keys("Delete");
    listed(3);
    keys("ctrl+question");
    EXPECT_TRUE(waitUntil("a second window", [&] { return windows().size() == 2; })) << state();
    keys("Escape");
    EXPECT_TRUE(waitUntil("one window alone", [&] { return windows().size() == 1; })) << state();
    mainWindowOnly();
    keys("ctrl+q");
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Anathem\n\n\na note\n" + dune + emma);
}

TEST_F(AccessibilityTest, CtrlWSavesAndQuits) {
    writeFile(dir.file("books.txt"), dune);
    start();
    mainWindowOnly();
    type({"Dune", "", "", ""});
    press(remove);
    listed(0);
    keys("ctrl+w");
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_PRED_FORMAT2(sameBytes, file(), "");
}

} // namespace
} // namespace program

}  // namespace folianto
