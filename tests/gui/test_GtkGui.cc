#include <gtest/gtest.h>

#include <libintl.h>

#include <boost/regex.hpp>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <atk/atk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutswindow.h>
#include <gtkmm/treeview.h>

#include "core/Controller.h"
#include "gui/GenreChooser.h"
#include "gui/GtkGui.h"
#include "tests/support/CaseName.h"
#include "tests/support/Catalogues.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SameBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/WidgetTree.h"
#include "tests/support/WindowHarness.h"
#include "tests/support/WorkingDirectory.h"

namespace folianto {

namespace {

using Texts = std::vector<std::string>;

// The window over Beowulf, Dune and Emma.
class GtkGuiTest : public WindowHarness {
protected:
    void SetUp() override {
        writeFile(path, beowulfDuneEmma);
    }
};

const Texts wholeCatalogue = {"Beowulf|||anonymous", "Dune|Frank Herbert|Science fiction|",
                              "Emma|Jane Austen|Novel|1815"};
const Texts noTexts = {"", "", "", ""};

// A key pressed in the window, as the X server sends it to the window's GDK window: the window
// sees it first, then the widget with the focus.
void pressKey(Gtk::Window& window, guint keyval, guint state = 0) {
    GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
    press->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    press->key.keyval = keyval;
    press->key.state = state;
    // The key's code as well: the widgets' key bindings find the key by it.
    GdkKeymapKey* codes = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(window.get_display()->gobj()),
                                          keyval, &codes, &count) &&
        count > 0)
        press->key.hardware_keycode = static_cast<guint16>(codes[0].keycode);
    g_free(codes);
    gdk_event_set_device(
        press, gdk_seat_get_keyboard(gdk_display_get_default_seat(window.get_display()->gobj())));
    press->key.send_event = TRUE;
    gtk_widget_event(GTK_WIDGET(window.gobj()), press);
    gdk_event_free(press);
    drainEvents();
}

TEST_F(GtkGuiTest, WindowHoldsFieldsButtonsAndListInTheirPlaces) {
    build();
    EXPECT_FALSE(window->get_visible());
    EXPECT_EQ(window->get_border_width(), 10u);

    auto mainBox = dynamic_cast<Gtk::Box*>(window->get_child());
    ASSERT_NE(mainBox, nullptr);
    EXPECT_EQ(mainBox->get_orientation(), Gtk::ORIENTATION_VERTICAL);
    auto parts = mainBox->get_children();
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_NE(dynamic_cast<Gtk::ButtonBox*>(parts[1]), nullptr);
    EXPECT_NE(dynamic_cast<Gtk::Separator*>(parts[2]), nullptr);
    EXPECT_NE(dynamic_cast<Gtk::ScrolledWindow*>(parts[3]), nullptr);
    struct Packing {
        bool expand, fill;
        guint padding;
    };
    const Packing packings[] = {
        {true, true, 15}, {true, true, 10}, {false, false, 15}, {true, true, 0}, {true, false, 10}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        gboolean expand = false, fill = false;
        guint padding = 0;
        GtkPackType packType;
        gtk_box_query_child_packing(mainBox->gobj(), parts[i]->gobj(), &expand, &fill, &padding,
                                    &packType);
        EXPECT_EQ(bool(expand), packings[i].expand) << "part " << i;
        EXPECT_EQ(bool(fill), packings[i].fill) << "part " << i;
        EXPECT_EQ(padding, packings[i].padding) << "part " << i;
        EXPECT_EQ(packType, GTK_PACK_START) << "part " << i;
    }

    Texts labels;
    for (auto label : all<Gtk::Label>(*parts[0]))
        labels.push_back(label->get_text());
    EXPECT_EQ(labels, (Texts{"book: ", "author: ", "genre: ", "misc: "}));

    auto buttonBox = dynamic_cast<Gtk::ButtonBox*>(parts[1]);
    EXPECT_EQ(buttonBox->get_layout(), Gtk::BUTTONBOX_SPREAD);
    EXPECT_EQ(buttonBox->get_spacing(), 10);
    Texts buttons;
    for (auto button : all<Gtk::Button>(*window))
        buttons.push_back(button->get_label());
    EXPECT_EQ(buttons,
              (Texts{"search", "add entry", "update entry", "delete entry", "about...", "_Quit"}));
    auto bottom = dynamic_cast<Gtk::Box*>(parts[4])->get_children();
    ASSERT_EQ(bottom.size(), 2u);
    auto quit = dynamic_cast<Gtk::Button*>(bottom[1]);
    EXPECT_TRUE(quit->get_use_underline());
    auto icon = dynamic_cast<Gtk::Image*>(quit->get_image());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->property_icon_name().get_value(), "application-exit");

    Texts titles;
    for (auto column : list()->get_columns()) {
        titles.push_back(column->get_title());
        auto cell = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell());
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->property_editable().get_value()) << column->get_title();
        EXPECT_TRUE(column->get_resizable());
    }
    EXPECT_EQ(titles, (Texts{"Book", "Author", "Genre", "Misc"}));
    EXPECT_EQ(list()->get_selection()->get_mode(), Gtk::SELECTION_SINGLE);

    // Nothing is shown before the controller is attached.
    EXPECT_EQ(rows(), Texts{});
    EXPECT_EQ(genreChoices(), Texts{});
    EXPECT_EQ(typed(), noTexts);
}

TEST_F(GtkGuiTest, OpensWithTheCatalogueAndRoomForItsRows) {
    open();
    EXPECT_EQ(rows(), wholeCatalogue);
    EXPECT_EQ(genreChoices(), (Texts{"", "Novel", "Science fiction"}));
    EXPECT_EQ(typed(), noTexts);
    EXPECT_GE(list()->get_allocated_width(), 500);
    EXPECT_GE(list()->get_allocated_height(), 200);
    // Every column is wide enough for its widest text.
    for (auto column : list()->get_columns())
        for (const auto& row : list()->get_model()->children()) {
            column->cell_set_cell_data(list()->get_model(), row, false, false);
            int minimum = 0, natural = 0;
            column->get_first_cell()->get_preferred_width(*list(), minimum, natural);
            EXPECT_GE(column->get_width(), natural) << column->get_title();
        }
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

// A column the user dragged wider keeps its width in the lists that show the next refills:
// a new one, and the one kept aside when it comes back.
TEST_F(GtkGuiTest, DraggedColumnWidthsStayThroughNewAndSpareLists) {
    open();
    Gtk::TreeView* first = list();
    const int dragged = first->get_column(1)->get_fixed_width() + 57;
    first->get_column(1)->set_fixed_width(dragged);
    type({"Emma", "", "", ""});
    click("search");
    ASSERT_EQ(rows(), (Texts{"Emma|Jane Austen|Novel|1815"}));
    ASSERT_NE(list(), first) << "the search's rows come in a new list";
    EXPECT_EQ(list()->get_column(1)->get_fixed_width(), dragged);
    list()->get_column(2)->set_fixed_width(dragged + 1);
    type(noTexts);
    click("search");
    ASSERT_EQ(rows(), wholeCatalogue);
    EXPECT_EQ(list(), first) << "the whole catalogue comes back in the list kept aside";
    EXPECT_EQ(list()->get_column(1)->get_fixed_width(), dragged);
    EXPECT_EQ(list()->get_column(2)->get_fixed_width(), dragged + 1);
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

TEST_F(GtkGuiTest, SearchListsTheMatchesAndKeepsTheFields) {
    open();
    struct Case {
        Texts query;
        Texts shown;
    };
    // One search after another in one window: each list is a refill of the last one's.
    for (const Case& c : {Case{{"", "Austen", "", ""}, {"Emma|Jane Austen|Novel|1815"}},
                          Case{{"^D", "", "", "anon"},
                               {"Beowulf|||anonymous", "Dune|Frank Herbert|Science fiction|"}},
                          Case{{"Solaris", "", "", ""}, {}}, Case{noTexts, wholeCatalogue}}) {
        type(c.query);
        click("search");
        EXPECT_EQ(rows(), c.shown);
        EXPECT_EQ(typed(), c.query);
    }
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

TEST_F(GtkGuiTest, AddTakesANewBookAndEmptiesTheFields) {
    open();
    type({"Anathem", "Neal Stephenson", "Science fiction", "2008"});
    click("add entry");
    EXPECT_EQ(rows()[0], "Anathem|Neal Stephenson|Science fiction|2008");
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(typed(), noTexts);
    EXPECT_PRED_FORMAT2(sameBytes, file().substr(0, 45),
                        "Anathem\nNeal Stephenson\nScience fiction\n2008\n");

    // A title already held is refused without a word, and the fields are emptied all the same.
    type({"Dune", "someone else", "Poetry", ""});
    click("add entry");
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(rows()[2], "Dune|Frank Herbert|Science fiction|");
    EXPECT_EQ(typed(), noTexts);
    EXPECT_EQ(genreChoices(), (Texts{"", "Novel", "Science fiction"}));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

TEST_F(GtkGuiTest, AFailedAddIsShownAndKeepsTheFieldsAndTheCatalogue) {
    open();
    const Texts lineBreak = {"Lines", "one\ntwo", "", ""};
    type(lineBreak);
    click("add entry");
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{error("a book's texts cannot hold line breaks")});
    EXPECT_EQ(typed(), lineBreak);

    const Texts anathem = {"Anathem", "Neal Stephenson", "Science fiction", "2008"};
    type(anathem);
    {
        FileSizeLimit limit(std::string(beowulfDuneEmma).size() + 4);
        click("add entry");
    }
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{error("unable to save database")});
    EXPECT_EQ(typed(), anathem);
    EXPECT_EQ(rows(), wholeCatalogue);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);

    // Once the file can be written, the same click takes the book as typed.
    click("add entry");
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    EXPECT_EQ(rows()[0], "Anathem|Neal Stephenson|Science fiction|2008");
}

// A search that fails, and the sentence before the library's description of the failure.
struct FailedSearch {
    const char* name;
    Texts query;
    const char* sentence;
};

class FailedSearchTest : public GtkGuiTest, public ::testing::WithParamInterface<FailedSearch> {};

TEST_P(FailedSearchTest, AFailedSearchIsShownWithTheLibrarysDescription) {
    const FailedSearch& c = GetParam();
    const std::string content =
        std::string(beowulfDuneEmma) + "Long\n" + std::string(40, 'a') + "\n\n\n";
    writeFile(path, content);
    open();
    const Texts before = rows();
    // The library's words about the last field filled in, the one that fails.
    std::string pattern;
    std::size_t failing = 0;
    for (std::size_t field = 0; field < c.query.size(); ++field)
        if (!c.query[field].empty()) {
            pattern = c.query[field];
            failing = field;
        }
    std::string description;
    try {
        boost::regex expression(pattern, boost::regex::perl);
        boost::regex_search(std::string(40, 'a'), expression);
        FAIL() << "the pattern does not fail";
    } catch (const std::runtime_error& failure) {
        description = failure.what();
    }
    type(c.query);
    click("search");
    // The sentence as the headline and the library's words as the detail below it; the
    // library's words alone as the headline when there is no sentence.
    const std::string sentence = c.sentence;
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{sentence.empty() ? error(description)
                                                                   : error(sentence, description)});
    // After a message that names a field, the cursor is in that field.
    if (!sentence.empty()) {
        EXPECT_EQ(window->get_focus(), fields[failing]);
    }
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(typed(), c.query);
    EXPECT_PRED_FORMAT2(sameBytes, file(), content);
}

// An invalid pattern is told with the field that holds it, then the library's own words; a
// match beyond the library's limits in its words alone.
INSTANTIATE_TEST_SUITE_P(
    GtkGui, FailedSearchTest,
    ::testing::Values(
        FailedSearch{"an unclosed parenthesis in the book field",
                     {"(", "", "", ""},
                     "The pattern in the book field is not a valid expression: an opening "
                     "parenthesis is never closed."},
        FailedSearch{"an unclosed bracket in the misc field",
                     {"", "", "", "ab[c"},
                     "The pattern in the misc field is not a valid expression: an opening "
                     "bracket is never closed."},
        FailedSearch{"a bad repeat count in the author field",
                     {"Emma", "x{2,1}", "", ""},
                     "The pattern in the author field is not a valid expression: a repeat count "
                     "in braces is invalid."},
        FailedSearch{"a repeat of nothing in the genre field",
                     {"", "", "*a", ""},
                     "The pattern in the genre field is not a valid expression: a repeat has "
                     "nothing before it to repeat."},
        FailedSearch{"a match beyond the library's limits", {"", "(a+a+)+b", "", ""}, ""}),
    CaseName());

TEST_F(GtkGuiTest, DeleteRemovesTheBookWithTheTitleAndEmptiesTheListAtTheEnd) {
    open();
    type({"Dune", "not the author", "", "x"});
    click("delete entry");
    EXPECT_EQ(rows(), (Texts{wholeCatalogue[0], wholeCatalogue[2]}));
    // The refresh empties the genre field; the others keep their texts.
    EXPECT_EQ(typed(), (Texts{"Dune", "not the author", "", "x"}));
    EXPECT_EQ(genreChoices(), (Texts{"", "Novel"}));
    for (const char* title : {"Beowulf", "Emma"}) {
        type({title, "", "", ""});
        click("delete entry");
    }
    EXPECT_EQ(rows(), Texts{});
    // The genre list keeps its last choices when there are none left.
    EXPECT_EQ(genreChoices(), (Texts{"Novel"}));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), "");
}

TEST_F(GtkGuiTest, UpdateAndAboutAnswerInTheirBoxes) {
    open();
    const Texts texts = {"Dune", "changed", "", ""};
    type(texts);
    click("update entry");
    EXPECT_EQ(dialogs.take(),
              std::vector<Dialog>{error("sorry, but this feature isn't implemented yet")});
    EXPECT_EQ(typed(), texts);
    EXPECT_EQ(rows(), wholeCatalogue);

    click("about...");
    auto seen = dialogs.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, Gtk::MESSAGE_INFO);
    Texts lines;
    std::string::size_type start = 0, end;
    const std::string& about = seen[0].text;
    while ((end = about.find('\n', start)) != std::string::npos) {
        lines.push_back(about.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(about.substr(start));
    ASSERT_EQ(lines.size(), 6u) << about;
    EXPECT_EQ(lines[0], "Folianto");
    EXPECT_EQ(lines[1].substr(0, 1), "\t");
    EXPECT_GT(lines[1].size(), 1u);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 9), "WARRANTY!");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5].substr(0, 8), "file:///");
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);
}

TEST_F(GtkGuiTest, SelectingARowFillsTheFieldsAndRefillingSelectsNothing) {
    open();
    window->setGenres({"Poetry"});
    list()->get_selection()->select(list()->get_model()->children()[1]);
    drainEvents();
    // The genre is shown although it is not among the choices.
    EXPECT_EQ(typed(), (Texts{"Dune", "Frank Herbert", "Science fiction", ""}));
    type({"typed", "", "", ""});
    click("search");
    EXPECT_EQ(list()->get_selection()->count_selected_rows(), 0);
    EXPECT_EQ(typed(), (Texts{"typed", "", "", ""}));
}

TEST_F(GtkGuiTest, GenreChoicesAndTheListFollowWhatTheyAreGiven) {
    open();
    fields[2]->set_text("typed");
    window->setGenres({});
    EXPECT_EQ(genreChoices(), (Texts{"", "Novel", "Science fiction"}));
    EXPECT_EQ(fields[2]->get_text(), "typed");
    window->setGenres({"b", "a"});
    EXPECT_EQ(genreChoices(), (Texts{"a", "b"}));
    EXPECT_EQ(fields[2]->get_text(), "");
    // The list of the choices follows them when it opens, and while it is open.
    EXPECT_EQ(shownChoices(), (Texts{"a", "b"}));
    window->setGenres({"c"});
    EXPECT_EQ(shownChoices(true), Texts{"c"});
    window->setGenres({"d", "e"});
    drainEvents();
    EXPECT_EQ(shownChoices(), (Texts{"d", "e"}));

    window->showBooks({});
    EXPECT_EQ(rows(), Texts{});
    window->showBooks({Book("x", "y", "z", "w")});
    EXPECT_EQ(rows(), Texts{"x|y|z|w"});
}

TEST_F(GtkGuiTest, WithoutADatabaseEveryRequestSaysSo) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    open();
    const auto noDatabase = error("unable to open database");
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{noDatabase});
    const Texts texts = {"Dune", "Frank Herbert", "", ""};
    type(texts);
    for (const char* action : {"search", "add entry", "delete entry"}) {
        click(action);
        EXPECT_EQ(dialogs.take(), std::vector<Dialog>{noDatabase}) << action;
        EXPECT_EQ(typed(), texts) << action;
    }
    click("update entry");
    EXPECT_EQ(dialogs.take(),
              std::vector<Dialog>{error("sorry, but this feature isn't implemented yet")});
    EXPECT_EQ(rows(), Texts{});
    window.reset();
    controller.reset();
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(GtkGuiTest, QuitHidesTheWindow) {
    open();
    EXPECT_TRUE(window->get_visible());
    click("_Quit");
    EXPECT_FALSE(window->get_visible());
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

TEST_F(GtkGuiTest, AQuitThatCannotSaveSaysSoAndKeepsTheWindowUntilTheNextQuit) {
    open();
    type({"Dune", "", "", ""});
    click("delete entry");
    const Texts typedBefore = {"Anathem", "Neal Stephenson", "Science fiction", "2008"};
    type(typedBefore);
    {
        FileSizeLimit limit(16);
        click("_Quit");
        EXPECT_EQ(dialogs.take(), std::vector<Dialog>{error("unable to save database")});
        EXPECT_TRUE(window->get_visible());
        EXPECT_EQ(typed(), typedBefore);
        EXPECT_EQ(rows(), (Texts{wholeCatalogue[0], wholeCatalogue[2]}));
        EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);
        // The second quit ends the run, which is then to try once more.
        click("_Quit");
        EXPECT_FALSE(window->get_visible());
        EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);
}

TEST_F(GtkGuiTest, AQuitThatSavesHidesTheWindowAfterTheSave) {
    open();
    type({"Dune", "", "", ""});
    click("delete entry");
    click("_Quit");
    EXPECT_FALSE(window->get_visible());
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        "Beowulf\n\n\nanonymous\nEmma\nJane Austen\nNovel\n1815\n");
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

// What the hostile-input cases below ran, for the record of the run.
struct HostileFigures {
    int cases = 0;
    std::size_t bytes = 0;
    ~HostileFigures() {
        std::cout << "hostile window input: " << cases << " cases, " << bytes
                  << " bytes through the fields and the list\n";
    }
} hostile;

// The row of the list with that title, selected as a user clicks it.
void selectTitled(Gtk::TreeView* list, const std::string& title) {
    for (const auto& row : list->get_model()->children()) {
        Glib::ustring text;
        row.get_value(0, text);
        if (text.raw() == title) {
            list->get_selection()->select(row);
            drainEvents();
            return;
        }
    }
    ADD_FAILURE() << "no row titled " << title.substr(0, 40);
}

std::string record(const Texts& texts) {
    return texts[0] + "\n" + texts[1] + "\n" + texts[2] + "\n" + texts[3] + "\n";
}

std::string row(const Texts& texts) {
    return texts[0] + "|" + texts[1] + "|" + texts[2] + "|" + texts[3];
}

// A megabyte of UTF-8 text, ASCII and two-byte characters mixed, starting with the prefix.
std::string megabyte(const std::string& prefix) {
    std::string text = prefix;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += i % 7 ? std::string(1, char('a' + i % 26)) : std::string("\xc3\xa9");
    return text;
}

TEST_F(GtkGuiTest, MegabyteValuesAreAddedListedAndReloadedByteExact) {
    // The window stays hidden: drawing a megabyte of text takes the toolkit seconds each time,
    // and many times that under the sanitizers, and it is no part of what is tested here.
    attach();
    // A megabyte title, which also finds the book to delete, and a megabyte note. (The other
    // two fields take the same road; each megabyte costs the toolkit seconds to lay out.)
    std::vector<Texts> books;
    for (int field : {0, 3}) {
        Texts book = {"Huge " + std::to_string(field), "author", "Genre", "misc"};
        book[field] = megabyte(book[field] + " ");
        books.push_back(book);
    }
    std::string expected = beowulfDuneEmma;
    for (const Texts& book : books) {
        type(book);
        EXPECT_TRUE(typed() == book) << "the field does not hold the whole megabyte";
        click("add entry");
        EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
        EXPECT_EQ(typed(), noTexts);
        ++hostile.cases;
        hostile.bytes += record(book).size();
    }
    // In title order: both sort after "Emma", "Huge 0 ..." before "Huge 3".
    for (const Texts& book : books)
        expected += record(book);
    EXPECT_TRUE(file() == expected) << "the file does not hold the books byte for byte";

    // A restart: the catalogue saved at the end and loaded again.
    window.reset();
    controller.reset();
    ASSERT_TRUE(file() == expected);
    attach();
    Texts shown = wholeCatalogue;
    for (const Texts& book : books)
        shown.push_back(row(book));
    EXPECT_TRUE(rows() == shown) << "the list does not show the books byte for byte";
    Texts copy;
    // A selected megabyte shows cut in its field, which keeps the whole of it: a copy of the
    // book under another title, added, holds it whole.
    for (const Texts& book : books) {
        const int field = book[0].size() > 100 ? 0 : 3;
        selectTitled(list(), book[0]);
        Texts cut = book;
        std::size_t end = 65536;
        while ((static_cast<unsigned char>(book[field][end]) & 0xC0) == 0x80)
            --end; // not inside a character
        cut[field] = book[field].substr(0, end) + "\u2026";
        EXPECT_TRUE(typed() == cut) << "the field does not show the megabyte's start";
        EXPECT_FALSE(fields[field]->get_editable());
        EXPECT_TRUE(fields[3 - field]->get_editable());
        if (field == 0)
            continue;
        fields[0]->set_text("Huge copy");
        click("add entry");
        copy = book;
        copy[0] = "Huge copy";
        shown.push_back(row(copy));
        EXPECT_TRUE(rows() == shown) << "the copy does not hold the whole megabyte";
    }
    // The selected megabyte title deletes its book and no other.
    selectTitled(list(), books[0][0]);
    click("delete entry");
    shown.erase(shown.begin() + 3);
    EXPECT_TRUE(rows() == shown);
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    // The field's icon empties a field that shows a cut value, which can be edited again.
    selectTitled(list(), books[1][0]);
    GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
    g_signal_emit_by_name(fields[3]->gobj(), "icon-release", GTK_ENTRY_ICON_SECONDARY, release);
    gdk_event_free(release);
    EXPECT_EQ(typed(), (Texts{books[1][0], "author", "Genre", ""}));
    EXPECT_TRUE(fields[3]->get_editable());
    window.reset();
    controller.reset();
    EXPECT_NE(file().find(record(copy)), std::string::npos) << "the copy is not saved whole";
}

// A field that shows its value cut says so, in the user's language, and once it shows a whole
// value says again what the field is for.
TEST_F(GtkGuiTest, AFieldShowingItsValueCutSaysSoInTheUsersLanguage) {
    const std::string note(70000, 'n');
    writeFile(path, "A small\n\n\nnote\nB huge\n\n\n" + note + "\n");
    const std::string usual = std::setlocale(LC_ALL, nullptr);
    bindtextdomain("folianto", FOLIANTO_BUILD_LOCALE_DIR);
    bind_textdomain_codeset("folianto", "UTF-8");
    textdomain("folianto");
    open();
    const Glib::ustring usualTip = fields[3]->get_tooltip_text();
    ASSERT_NE(usualTip, "");
    struct Case {
        const char* locale;
        const char* tooltip;
        const char* icon;
    };
    // One window, its locale changed between the cases: the texts follow the locale now set.
    for (const Case& c :
         {Case{"C.UTF-8",
               "This text is too long to show whole: the field shows its start and keeps all of "
               "it. The icon empties the field.",
               "Empty the field"},
          Case{"de_DE.UTF-8",
               "Dieser Text ist zu lang, um ganz angezeigt zu werden: Das Feld zeigt seinen "
               "Anfang und beh\xC3\xA4lt ihn vollst\xC3\xA4ndig. Das Symbol leert das Feld.",
               "Feld leeren"}}) {
        SCOPED_TRACE(c.locale);
        ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale << " is not installed";
        selectTitled(list(), "B huge");
        EXPECT_EQ(fields[3]->get_tooltip_text(), c.tooltip);
        EXPECT_EQ(fields[3]->get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), c.icon);
        EXPECT_EQ(fields[3]->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "edit-clear-symbolic");
        selectTitled(list(), "A small");
        EXPECT_EQ(fields[3]->get_tooltip_text(), usualTip);
        // The field holds a text: its icon empties it, as every field's does.
        EXPECT_EQ(fields[3]->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "edit-clear-symbolic");
        EXPECT_EQ(fields[3]->get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), c.icon);
        EXPECT_EQ(typed()[3], "note");
    }
    std::setlocale(LC_ALL, usual.c_str());
}

TEST_F(GtkGuiTest, TextsThatAreNotUtf8PassThroughByteForByte) {
    // In title order, as the file is saved; "ab" and "ab\xc3" differ by a lone lead byte.
    const std::vector<Texts> books = {
        {"ab", "plain", "", ""},
        {"ab\xc3", "lone lead byte", "\xc3", "\xff\xfe"},
        {"z\xfe\xff", "", "Gen\x80re", "tail \xc3"},
        {"\xc0\xaf overlong", "\xed\xa0\x80 surrogate", "\xff", "a\xe2\x82"}};
    std::string content;
    Texts shown;
    for (const Texts& book : books) {
        content += record(book);
        shown.push_back(row(book));
    }
    writeFile(path, content);
    open();
    EXPECT_EQ(rows(), shown);
    // A selected row shows in the fields as the list draws it, and the window acts on its
    // exact texts: adding it again is refused as the title it is.
    for (const Texts& book : books) {
        selectTitled(list(), book[0]);
        Texts drawn;
        for (const std::string& text : book) {
            gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
            drawn.push_back(valid);
            g_free(valid);
        }
        EXPECT_EQ(typed(), drawn);
        click("add entry");
        EXPECT_EQ(rows(), shown) << "a selected title was taken for a new one";
        ++hostile.cases;
        hostile.bytes += record(book).size();
    }
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    window.reset();
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(), content) << "not saved back byte for byte";

    // Deleting by the selected title takes that book and not the one that shows alike; a new
    // title typed over a selection keeps the other three texts exact.
    open();
    selectTitled(list(), books[1][0]);
    click("delete entry");
    EXPECT_EQ(rows(), (Texts{shown[0], shown[2], shown[3]}));
    selectTitled(list(), books[3][0]);
    fields[0]->set_text("copy");
    click("add entry");
    const Texts copy = {"copy", books[3][1], books[3][2], books[3][3]};
    EXPECT_EQ(rows(), (Texts{shown[0], row(copy), shown[2], shown[3]}));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    window.reset();
    controller.reset();
    EXPECT_PRED_FORMAT2(sameBytes, file(),
                        record(books[0]) + record(copy) + record(books[2]) + record(books[3]));
}

// What the window hands the toolkit for display, and so to assistive technology, is UTF-8
// even where a book's texts are not; a genre chosen from the choices goes into the field with
// its exact bytes.
TEST_F(GtkGuiTest, DisplayedTextsAreUtf8AndChosenGenresKeepTheirBytes) {
    const Texts genres = {"", "Gen\x80re", "Novel", "\xc3", "\xff\xfe"};
    std::string content;
    for (std::size_t i = 0; i < genres.size(); ++i)
        content += record({"t\xff" + std::to_string(i), "a\xc3", genres[i], "m\xed\xa0\x80"});
    writeFile(path, content);
    open();
    ASSERT_EQ(rows().size(), genres.size());
    auto valid = [](const std::string& text) {
        return g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr) == TRUE;
    };
    for (auto column : list()->get_columns())
        for (const auto& row : list()->get_model()->children()) {
            column->cell_set_cell_data(list()->get_model(), row, false, false);
            auto cell = static_cast<Gtk::CellRendererText*>(column->get_first_cell());
            EXPECT_TRUE(valid(cell->property_text().get_value().raw())) << column->get_title();
        }
    const Texts choices = genreChoices();
    ASSERT_EQ(choices.size(), genres.size());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        EXPECT_TRUE(valid(choices[i])) << i;
        combo->choose(static_cast<int>(i));
        drainEvents();
        EXPECT_TRUE(valid(fields[2]->get_text().raw()));
        // A search for the chosen genre's exact bytes finds its one book.
        fields[0]->set_text("");
        click("search");
        EXPECT_EQ(rows().size(), i == 0 ? genres.size() : 1u) << "genre " << i;
        click("search");
    }
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    // A message with bytes that are not UTF-8 is shown repaired.
    window->showMessage("bad \xff bytes");
    const auto seen = dialogs.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(valid(seen[0].text));
    EXPECT_EQ(seen[0].text.rfind("bad ", 0), 0u);
    window.reset();
    controller.reset();
    EXPECT_TRUE(file() == content);
}

// A refill that changes a few rows of a long list changes just those rows of the list shown,
// and assistive technology hears of them alone; one that changes many rows shows them in a new
// list, and the list before waits aside until the next new list.
TEST_F(GtkGuiTest, AFewChangedRowsChangeInPlaceAndManyComeInANewList) {
    std::string content;
    for (int i = 10; i < 50; ++i)
        content += "title " + std::to_string(i) + "\n\n\n\n";
    writeFile(path, content);
    open();
    std::vector<GObject*> gone;
    GObject* shown = G_OBJECT(list()->gobj());
    g_object_weak_ref(
        shown,
        [](gpointer data, GObject* finalized) {
            static_cast<std::vector<GObject*>*>(data)->push_back(finalized);
        },
        &gone);
    std::string heard;
    auto model = list()->get_model();
    model->signal_row_inserted().connect(
        [&heard](const Gtk::TreePath& path, const Gtk::TreeIter&) {
            heard += "+" + path.to_string();
        });
    model->signal_row_deleted().connect(
        [&heard](const Gtk::TreePath& path) { heard += "-" + path.to_string(); });
    int cellsAnnounced = 0;
    g_signal_connect(list()->get_accessible()->gobj(), "children-changed",
                     G_CALLBACK(+[](AtkObject*, guint, gpointer, gpointer count) {
                         ++*static_cast<int*>(count);
                     }),
                     &cellsAnnounced);

    type({"title 25a", "", "", "new"});
    click("add entry");
    type({"title 25a", "", "", ""});
    click("delete entry");
    type({"title 11", "", "", ""});
    click("delete entry");
    EXPECT_EQ(heard, "+16-16-1");
    ASSERT_EQ(list()->gobj(), GTK_TREE_VIEW(shown)) << "a new list for three rows";
    ASSERT_EQ(rows().size(), 39u);
    EXPECT_EQ(rows()[0], "title 10|||");
    EXPECT_EQ(rows()[1], "title 12|||");
    EXPECT_GT(cellsAnnounced, 0) << "assistive technology did not hear of the rows";
    EXPECT_LE(cellsAnnounced, 3 * 4) << "more than the cells of three rows announced";
    EXPECT_TRUE(gone.empty());

    type({"title 2", "", "", ""});
    click("search");
    EXPECT_EQ(rows().size(), 10u);
    EXPECT_NE(list()->gobj(), GTK_TREE_VIEW(shown));
    // Back to the whole catalogue: the list from before the search, kept aside, comes back.
    type(noTexts);
    click("search");
    EXPECT_EQ(list()->gobj(), GTK_TREE_VIEW(shown));
    EXPECT_EQ(rows().size(), 39u);
    EXPECT_EQ(rows()[1], "title 12|||");
    EXPECT_TRUE(gone.empty());
    // Two more new lists: the first puts it aside, the second lets it go.
    type({"title 3", "", "", ""});
    click("search");
    type({"title 4", "", "", ""});
    click("search");
    EXPECT_EQ(rows().size(), 10u);
    ASSERT_EQ(gone.size(), 1u) << "a list from two refills ago is still there";
    EXPECT_EQ(gone[0], shown);
}

// The label an accessible object is labelled by; null when there is none or more than one.
AtkObject* labelOf(AtkObject* accessible) {
    AtkRelationSet* relations = atk_object_ref_relation_set(accessible);
    AtkRelation* by = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    GPtrArray* targets = by ? atk_relation_get_target(by) : nullptr;
    AtkObject* label =
        targets && targets->len == 1 ? ATK_OBJECT(g_ptr_array_index(targets, 0)) : nullptr;
    g_object_unref(relations);
    return label;
}

// Each field is named by its label for assistive technology, and the label points at it; the
// genre field is the entry of a combo box named "genre", which the label points at.
TEST_F(GtkGuiTest, FieldsAreNamedByTheirLabels) {
    open();
    auto labels = all<Gtk::Label>(*window);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string name = fields[i]->get_accessible()->get_name();
        EXPECT_EQ(name, (Texts{"book: ", "author: ", "genre: ", "misc: "}[i]));
        Gtk::Label* named = nullptr;
        for (auto label : labels)
            if (label->get_text() == name)
                named = label;
        ASSERT_NE(named, nullptr) << name;
        EXPECT_EQ(named->get_mnemonic_widget(),
                  i == 2 ? static_cast<Gtk::Widget*>(combo) : fields[i])
            << name;
        EXPECT_EQ(labelOf(fields[i]->get_accessible()->gobj()), named->get_accessible()->gobj())
            << name;
    }
    EXPECT_EQ(std::string(list()->get_accessible()->get_name()), "books");

    AtkObject* genre = combo->get_accessible()->gobj();
    EXPECT_EQ(atk_object_get_role(genre), ATK_ROLE_COMBO_BOX);
    EXPECT_STREQ(atk_object_get_name(genre), "genre");
    AtkObject* label = labelOf(genre);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(atk_object_get_name(label), "genre: ");
    // Its parts: the list of the choices, then the field.
    ASSERT_EQ(atk_object_get_n_accessible_children(genre), 2);
    AtkObject* choices = atk_object_ref_accessible_child(genre, 0);
    AtkObject* field = atk_object_ref_accessible_child(genre, 1);
    EXPECT_EQ(atk_object_get_role(choices), ATK_ROLE_LIST);
    EXPECT_EQ(choices, combo->choiceList()->get_accessible()->gobj());
    EXPECT_EQ(atk_object_get_parent(choices), genre);
    // A list still when its rows are replaced, which the toolkit makes a table of.
    window->setGenres({"a", "b"});
    EXPECT_EQ(atk_object_get_role(choices), ATK_ROLE_LIST);
    EXPECT_EQ(atk_object_get_n_accessible_children(choices), 2 + 1) << "the rows and a header";
    EXPECT_EQ(field, fields[2]->get_accessible()->gobj());
    EXPECT_EQ(atk_object_get_parent(field), genre);
    g_object_unref(choices);
    g_object_unref(field);
}

// A pattern that runs away in the engine.
struct Runaway {
    const char* name;
    const char* pattern;
    // How the library's description of the failure begins.
    const char* failure;
};

class RunawayTest : public GtkGuiTest, public ::testing::WithParamInterface<Runaway> {};

TEST_P(RunawayTest, RunawayPatternsEndInAMessageAndTheWindowStaysUsable) {
    const Runaway& c = GetParam();
    const std::string longFields = "Long 100k\n\n\n" + std::string(100000, 'a') + "!\n" +
                                   "Long 10k\n\n\n" + std::string(10000, 'a') + "!\n";
    const std::string content = std::string(beowulfDuneEmma) + longFields;
    writeFile(path, content);
    open();
    const Texts query = {"", "", "", c.pattern};
    type(query);
    const Texts before = rows();
    const auto start = std::chrono::steady_clock::now();
    click("search");
    // A guard against a search that never ends, not a measure of its speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.pattern;
    auto seen = dialogs.take();
    ASSERT_EQ(seen.size(), 1u) << c.pattern;
    EXPECT_EQ(seen[0].type, Gtk::MESSAGE_ERROR);
    EXPECT_EQ(seen[0].text.rfind(c.failure, 0), 0u) << seen[0].text;
    EXPECT_TRUE(rows() == before) << "the list changed after " << c.pattern;
    EXPECT_EQ(typed(), query);
    // The next search goes through as usual.
    type({"", "Herbert", "", ""});
    click("search");
    EXPECT_EQ(rows(), Texts{wholeCatalogue[1]}) << "after " << c.pattern;
    type({"", "", "", "a!$"});
    click("search");
    EXPECT_EQ(rows().size(), 2u) << "after " << c.pattern;
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    EXPECT_TRUE(file() == content);
    ++hostile.cases;
    hostile.bytes += longFields.size();
    window.reset();
    controller.reset();
    EXPECT_TRUE(file() == content);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RunawayTest,
    ::testing::Values(Runaway{"nestedRepeats", "(a*)*b", "The complexity of matching"},
                      Runaway{"overlappingAlternatives", "(a|aa)+$", "Ran out of stack space"},
                      Runaway{"sameAlternatives", "(a|a)*c", "Ran out of stack space"}),
    CaseName());

// The window keeps up with "books.txt" as other programs change it.
TEST_F(GtkGuiTest, ABookSavedElsewhereIsListedAndTheFieldsKeepWhatIsTyped) {
    writeFile(path, "Beowulf\n\n\nanonymous\nEmma\nJane Austen\nNovel\n1815\n");
    open();
    const Texts halfTyped = {"Half", "typed by", "Poe", "the user"};
    type(halfTyped);
    fields[2]->set_position(1);
    addElsewhere(Book("Dune", "Frank Herbert", "Science fiction", ""));
    ASSERT_TRUE(waitUntil(
        "the other program's book in the list",
        [&] {
            return rows() == Texts{"Beowulf|||anonymous", "Dune|Frank Herbert|Science fiction|",
                                   "Emma|Jane Austen|Novel|1815"};
        },
        runMainLoop))
        << "the window does not list the other program's book";
    EXPECT_EQ(genreChoices(), (Texts{"", "Novel", "Science fiction"}));
    EXPECT_EQ(typed(), halfTyped);
    EXPECT_EQ(fields[2]->get_position(), 1);

    // A file written over in place, not replaced, is taken in as well.
    writeFile(path, "Emma\nJane Austen\nNovel\n1815\n");
    ASSERT_TRUE(waitUntil(
        "the list of the file written over",
        [&] { return rows() == Texts{"Emma|Jane Austen|Novel|1815"}; }, runMainLoop));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

} // namespace

namespace {

// What has the keyboard focus in the window, by its label or its accessible name.
std::string focusName(GtkGui& window) {
    Gtk::Widget* focus = window.get_focus();
    if (!focus)
        return "nothing";
    if (auto button = dynamic_cast<Gtk::Button*>(focus))
        return "button " + button->get_label();
    if (dynamic_cast<Gtk::Entry*>(focus))
        return "field " + std::string(focus->get_accessible()->get_name());
    return std::string(G_OBJECT_TYPE_NAME(focus->gobj()));
}

// Tab and Shift+Tab walk the four fields and then the buttons, the genre field's drop-down
// button not among them, with genres to choose from; as Tab moves the focus (GTK's
// gtk_widget_child_focus).
TEST_F(GtkGuiTest, TabWalksTheFieldsThenTheButtons) {
    open();
    window->present();
    ASSERT_TRUE(waitUntil(
        "the window to have the focus", [&] { return window->has_toplevel_focus(); },
        runMainLoop));
    fields[0]->grab_focus();
    const Texts order = {"field book: ",  "field author: ",   "field genre: ",
                         "field misc: ",  "button search",    "button add entry",
                         "button update entry", "button delete entry"};
    Texts forward = {focusName(*window)};
    for (std::size_t i = 1; i < order.size(); ++i) {
        window->child_focus(Gtk::DIR_TAB_FORWARD);
        drainEvents();
        forward.push_back(focusName(*window));
    }
    EXPECT_EQ(forward, order);
    Texts backward = {focusName(*window)};
    for (std::size_t i = 1; i < order.size(); ++i) {
        window->child_focus(Gtk::DIR_TAB_BACKWARD);
        drainEvents();
        backward.insert(backward.begin(), focusName(*window));
    }
    EXPECT_EQ(backward, order);
}

// The bar over the list's foot after a delete: its text, or "" while it is not in the window,
// whose box then holds the list itself, as ever.
std::string undoBarText(GtkGui& window) {
    auto parts = dynamic_cast<Gtk::Box*>(window.get_child())->get_children();
    EXPECT_EQ(parts.size(), 5u);
    for (auto bar : all<Gtk::InfoBar>(window)) {
        auto overlay = dynamic_cast<Gtk::Overlay*>(parts.at(3));
        EXPECT_NE(overlay, nullptr) << "the bar is not over the list";
        if (overlay) {
            EXPECT_NE(dynamic_cast<Gtk::ScrolledWindow*>(overlay->get_child()), nullptr);
            EXPECT_EQ(bar->get_parent(), overlay);
            EXPECT_EQ(bar->get_valign(), Gtk::ALIGN_END) << "the bar is not at the list's foot";
        }
        return all<Gtk::Label>(*bar).at(0)->get_text();
    }
    EXPECT_NE(dynamic_cast<Gtk::ScrolledWindow*>(parts.at(3)), nullptr);
    return "";
}

// The height of the list of books in the window.
int bookListHeight(GtkGui& window) {
    auto lists = all<Gtk::TreeView>(window);
    return lists.empty() ? 0 : lists.back()->get_parent()->get_allocated_height();
}

// Waits until the undo bar is laid out over the list, its text fitted to its width.
void awaitBar(GtkGui& window) {
    EXPECT_TRUE(waitUntil(
        "the bar laid out",
        [&] {
            auto bars = all<Gtk::InfoBar>(window);
            if (bars.empty())
                return false;
            auto label = all<Gtk::Label>(*bars.at(0)).at(0);
            int width = 0, height = 0;
            label->create_pango_layout(label->get_text())->get_pixel_size(width, height);
            return label->get_allocated_width() > 1 && width <= label->get_allocated_width() &&
                   bookListHeight(window) > 1;
        },
        runMainLoop));
}

void undo(GtkGui& window) {
    all<Gtk::InfoBar>(window).at(0)->response(GTK_RESPONSE_ACCEPT);
    drainEvents();
}

// A delete shows the bar with the book's title; Undo brings the book back whole and saves it
// at once. Three deletes are undone last first, the bar telling of the next one each time; the
// bar goes with the last undo, and with the next other action.
TEST_F(GtkGuiTest, UndoBringsDeletedBooksBackWholeLastFirst) {
    open();
    EXPECT_EQ(undoBarText(*window), "");
    type({"Dune", "", "", ""});
    click("delete entry");
    EXPECT_EQ(undoBarText(*window), "\u201cDune\u201d deleted");
    EXPECT_EQ(rows(), (Texts{wholeCatalogue[0], wholeCatalogue[2]}));
    undo(*window);
    EXPECT_EQ(rows(), wholeCatalogue);
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma) << "the undo is not saved at once";
    EXPECT_EQ(undoBarText(*window), "");

    for (const char* title : {"Emma", "Beowulf", "Dune"}) {
        type({title, "", "", ""});
        click("delete entry");
    }
    EXPECT_EQ(rows(), Texts{});
    const Texts tellings = {"\u201cBeowulf\u201d deleted", "\u201cEmma\u201d deleted", ""};
    const std::vector<Texts> shown = {{wholeCatalogue[1]},
                                      {wholeCatalogue[0], wholeCatalogue[1]},
                                      wholeCatalogue};
    EXPECT_EQ(undoBarText(*window), "\u201cDune\u201d deleted");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        undo(*window);
        EXPECT_EQ(rows(), shown[i]) << "undo " << i;
        EXPECT_EQ(undoBarText(*window), tellings[i]) << "undo " << i;
    }
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);

    // A title the catalogue does not hold goes silently; the next action ends the bar.
    type({"Solaris", "", "", ""});
    click("delete entry");
    EXPECT_EQ(undoBarText(*window), "");
    type({"Emma", "", "", ""});
    click("delete entry");
    EXPECT_EQ(undoBarText(*window), "\u201cEmma\u201d deleted");
    type(noTexts);
    click("search");
    EXPECT_EQ(undoBarText(*window), "");
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

// A list sized to long titles keeps all four columns in view: the book column takes what the
// others leave, and every header is whole in the list's width.
TEST_F(GtkGuiTest, LongTitlesLeaveEveryColumnInView) {
    std::string content;
    for (int i = 0; i < 20; ++i)
        content += "A very long title, " + std::string(200, 'w') + " " + std::to_string(i) +
                   "\nsomeone\nNovel\nnote\n";
    writeFile(path, content);
    open();
    const int width = list()->get_allocated_width();
    ASSERT_GE(width, 500);
    for (auto column : list()->get_columns())
        EXPECT_LE(column->get_x_offset() + column->get_width(), width)
            << column->get_title() << " out of view";
    EXPECT_GT(list()->get_column(0)->get_width(), width / 3);
}

// An empty list says what to do, and after a search that finds nothing that nothing matched,
// to assistive technology as the list's description; a list with rows says nothing.
TEST_F(GtkGuiTest, AnEmptyListSaysWhy) {
    writeFile(path, "");
    open();
    auto said = [&] { return std::string(list()->get_accessible()->get_description()); };
    EXPECT_EQ(said(), "No books yet. Fill in the fields above and press \u201c"
                      "add entry\u201d, or drop a CSV file here.");
    type({"Dune", "", "", ""});
    click("add entry");
    EXPECT_EQ(said(), "");
    type({"Solaris", "", "", ""});
    click("search");
    EXPECT_EQ(rows(), Texts{});
    EXPECT_EQ(said(), "No book matches the search. Matching is case-sensitive: (?i) at the "
                      "start of a pattern ignores case.");
    type(noTexts);
    click("search");
    EXPECT_EQ(said(), "");
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

// Enter in a field does nothing: no request, no message, the fields as typed.
TEST_F(GtkGuiTest, EnterInAFieldDoesNothing) {
    open();
    const Texts texts = {"Anathem", "Neal Stephenson", "Science fiction", "2008"};
    type(texts);
    for (auto field : fields) {
        field->activate();
        drainEvents();
    }
    EXPECT_EQ(typed(), texts);
    EXPECT_EQ(rows(), wholeCatalogue);
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);
}

// Texts of the window in the language now set, from the build's translations.
const char* translated(const char* text) {
    return dgettext("folianto", text);
}

// Sets the locale for a test and back after it: the window's texts follow the locale set when
// they are made.
class InLocale {
public:
    explicit InLocale(const char* locale) : usual(std::setlocale(LC_ALL, nullptr)) {
        bindtextdomain("folianto", FOLIANTO_BUILD_LOCALE_DIR);
        bind_textdomain_codeset("folianto", "UTF-8");
        textdomain("folianto");
        set = std::setlocale(LC_ALL, locale) != nullptr;
    }
    ~InLocale() {
        std::setlocale(LC_ALL, usual.c_str());
    }
    bool set = false;

private:
    std::string usual;
};

// The catalogue's failures as the window shows them, worded by their kind in the user's
// language, each translated once.
TEST_F(GtkGuiTest, AFailedAddIsShownInTheUsersLanguage) {
    InLocale locale("de_DE.UTF-8");
    ASSERT_TRUE(locale.set) << "de_DE.UTF-8 is not installed";
    open();
    type({"Lines", "one\ntwo", "", ""});
    click(translated("add entry"));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{error(
                                  "Die Texte eines Buchs d\xC3\xBCrfen keine Zeilenumbr\xC3\xBC"
                                  "che enthalten")});
    type({"Anathem", "Neal Stephenson", "Science fiction", "2008"});
    {
        FileSizeLimit limit(std::string(beowulfDuneEmma).size() + 4);
        click(translated("add entry"));
    }
    EXPECT_EQ(dialogs.take(),
              std::vector<Dialog>{error("Die Datenbank kann nicht gespeichert werden")});
    EXPECT_PRED_FORMAT2(sameBytes, file(), beowulfDuneEmma);
}

// A long value, the same in every book but for its number.
std::string longValue(const std::string& start, int number) {
    return start + " " + std::string(120, 'w') + " " + std::to_string(number);
}

// What the row's tooltip says, asked as GTK asks when the keyboard is on the row.
std::string rowTooltip(Gtk::TreeView* list, int row) {
    list->set_cursor(Gtk::TreeModel::Path(std::to_string(row)));
    drainEvents();
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shown = FALSE;
    g_signal_emit_by_name(list->gobj(), "query-tooltip", 0, 0, TRUE, tooltip, &shown);
    std::string text;
    if (shown)
        for (auto window : Gtk::Window::list_toplevels())
            if (std::string(G_OBJECT_TYPE_NAME(window->gobj())) == "GtkTooltipWindow")
                for (auto label : all<Gtk::Label>(*window))
                    text = label->get_text();
    g_object_unref(tooltip);
    return text;
}

// Waits until the list is laid out with the widths its columns were given: the toolkit lays a
// window out at its next frame.
void awaitLayout(Gtk::TreeView* list) {
    EXPECT_TRUE(waitUntil(
        "the list laid out",
        [&] {
            const auto columns = list->get_columns();
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i]->get_width() <= 0 ||
                    (i + 1 < columns.size() &&
                     columns[i]->get_width() != columns[i]->get_fixed_width()))
                    return false;
            return true;
        },
        runMainLoop));
}

// Every column of the list shown is whole within the list's width, its header's title with it.
void expectEveryColumnInView(Gtk::TreeView* list) {
    const int width = list->get_allocated_width();
    for (auto column : list->get_columns()) {
        EXPECT_LE(column->get_x_offset() + column->get_width(), width)
            << column->get_title() << " out of view";
        int minimum = 0, natural = 0;
        column->get_button()->get_preferred_width(minimum, natural);
        EXPECT_GE(column->get_width(), natural) << column->get_title() << "'s header is cut";
    }
}

// A book appended as a row (Gui::addBookRow, which the controller does not call) comes last,
// after the rows shown, whatever its title: the list says no more that it is empty, its columns
// make room for the new texts, the row selects as the others do, and the next refill shows the
// catalogue again, the appended book not in it.
TEST_F(GtkGuiTest, AnAppendedBookComesLastAsARowOfItsOwn) {
    writeFile(path, "");
    open();
    ASSERT_NE(std::string(list()->get_accessible()->get_description()), "");
    window->addBookRow(Book("Dune", "Frank Herbert", "Science fiction", ""));
    drainEvents();
    EXPECT_EQ(rows(), Texts{wholeCatalogue[1]});
    EXPECT_EQ(std::string(list()->get_accessible()->get_description()), "");
    awaitLayout(list());
    const int titleWidth = list()->get_column(0)->get_width();
    const std::string longTitle = "Beowulf, " + std::string(60, 'w');
    window->addBookRow(Book(longTitle, "", "", "anonymous"));
    drainEvents();
    EXPECT_EQ(rows(), (Texts{wholeCatalogue[1], longTitle + "|||anonymous"}));
    awaitLayout(list());
    EXPECT_GT(list()->get_column(0)->get_width(), titleWidth);
    expectEveryColumnInView(list());
    list()->set_cursor(Gtk::TreeModel::Path("1"));
    drainEvents();
    EXPECT_EQ(typed(), (Texts{longTitle, "", "", "anonymous"}));
    type(noTexts);
    click("search");
    EXPECT_EQ(rows(), Texts{});
    // A refill of a few rows after a row appended out of title order.
    type({"Emma", "", "", ""});
    click("add entry");
    window->addBookRow(Book("Anathem", "", "", ""));
    drainEvents();
    EXPECT_EQ(rows(), (Texts{"Emma|||", "Anathem|||"}));
    type({"Beowulf", "", "", ""});
    click("add entry");
    EXPECT_EQ(rows(), (Texts{"Beowulf|||", "Emma|||"}));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
    EXPECT_PRED_FORMAT2(sameBytes, file(), "Beowulf\n\n\n\nEmma\n\n\n\n");
}

class ColumnsTest : public GtkGuiTest, public ::testing::WithParamInterface<const char*> {};

// A short first title, then long ones: the book column grows to them; then a catalogue of 200
// long books: every column stays in view, the book column the widest, the cut values ending in
// an ellipsis and the whole values in the row's tooltip; in English and in German.
TEST_P(ColumnsTest, EveryColumnStaysInViewWhateverTheBooks) {
    InLocale locale(GetParam());
    ASSERT_TRUE(locale.set) << GetParam() << " is not installed";
    writeFile(path, "");
    open();
    type({"Dune", "", "", ""});
    click(translated("add entry"));
    awaitLayout(list());
    const int afterDune = list()->get_column(0)->get_width();
    expectEveryColumnInView(list());
    type({"The Left Hand of Darkness, a novel", "Ursula K. Le Guin", "", ""});
    click(translated("add entry"));
    awaitLayout(list());
    EXPECT_GT(list()->get_column(0)->get_width(), afterDune) << "the book column kept Dune's";
    for (auto column : list()->get_columns()) {
        column->cell_set_cell_data(list()->get_model(), list()->get_model()->children()[1], false,
                                   false);
        int minimum = 0, natural = 0;
        column->get_first_cell()->get_preferred_width(*list(), minimum, natural);
        EXPECT_GE(column->get_width(), natural) << column->get_title() << " cuts a short text";
    }
    window.reset();
    controller.reset();

    std::string content;
    for (int i = 0; i < 200; ++i)
        content += longValue("A long title", 1000 + i) + "\n" + longValue("An author", i) +
                   "\n" + longValue("A genre", i) + "\n" + longValue("A note", i) + "\n";
    writeFile(path, content);
    open();
    ASSERT_EQ(rows().size(), 200u);
    awaitLayout(list());
    expectEveryColumnInView(list());
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(list()->get_column(0)->get_width(), list()->get_column(i)->get_width());
    for (auto column : list()->get_columns()) {
        auto cell = dynamic_cast<Gtk::CellRendererText*>(column->get_first_cell());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->property_ellipsize().get_value(), Pango::ELLIPSIZE_END);
    }
    const std::string tooltip = rowTooltip(list(), 2);
    EXPECT_EQ(tooltip, std::string(translated("Book")) + ": " + longValue("A long title", 1002) +
                           "\n" + translated("Author") + ": " + longValue("An author", 2) +
                           "\n" + translated("Genre") + ": " + longValue("A genre", 2) + "\n" +
                           translated("Misc") + ": " + longValue("A note", 2));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

INSTANTIATE_TEST_SUITE_P(GtkGui, ColumnsTest, ::testing::Values("C.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, 2) == "de" ? "German"
                                                                                 : "English";
                         });

// A catalogue of 200 books, most of them out of view.
std::string twoHundredBooks() {
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += "Book " + std::to_string(1000 + i) + "\nauthor " + std::to_string(i) +
                   "\nNovel\n\n";
    return content;
}

bool rowInView(Gtk::TreeView* list, const std::string& path) {
    Gtk::TreeModel::Path first, last;
    if (!list->get_visible_range(first, last))
        return false;
    const Gtk::TreeModel::Path row(path);
    return first <= row && row <= last;
}

// An undo shows what came back: the book's row, scrolled out of view before, is in view and
// selected, its book in the fields as a click puts it.
TEST_F(GtkGuiTest, AnUndoScrollsToTheBookThatCameBackAndSelectsIt) {
    writeFile(path, twoHundredBooks());
    open();
    type({"Book 1003", "", "", ""});
    click("delete entry");
    ASSERT_EQ(rows().size(), 199u);
    auto scrolled = dynamic_cast<Gtk::ScrolledWindow*>(list()->get_parent());
    ASSERT_NE(scrolled, nullptr);
    auto adjustment = scrolled->get_vadjustment();
    adjustment->set_value(adjustment->get_upper());
    drainEvents();
    ASSERT_FALSE(rowInView(list(), "3")) << "the row is in view before the undo";
    type(noTexts);
    undo(*window);
    EXPECT_EQ(rows().size(), 200u);
    EXPECT_TRUE(waitUntil("the row in view", [&] { return rowInView(list(), "3"); }, runMainLoop));
    ASSERT_EQ(list()->get_selection()->count_selected_rows(), 1);
    EXPECT_EQ(list()->get_model()->get_path(list()->get_selection()->get_selected()).to_string(),
              "3");
    EXPECT_EQ(typed(), (Texts{"Book 1003", "author 3", "Novel", ""}));
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

// The window keeps its size when the undo bar comes and goes: the bar lies over the list's
// foot. A taller window gives its extra height to the list alone, and the smallest window fits
// a small screen: 1024x600 with a top bar, and 1366x768 at scale 2 (683x384).
TEST_F(GtkGuiTest, TheWindowNeverGrowsByItselfAndFitsASmallScreen) {
    writeFile(path, twoHundredBooks());
    open();
    const int height = window->get_height(), listHeight = bookListHeight(*window);
    type({"Book 1003", "", "", ""});
    click("delete entry");
    ASSERT_NE(undoBarText(*window), "");
    awaitBar(*window);
    EXPECT_EQ(window->get_height(), height);
    EXPECT_EQ(bookListHeight(*window), listHeight);
    auto bar = all<Gtk::InfoBar>(*window).at(0);
    int x = 0, y = 0;
    ASSERT_TRUE(bar->translate_coordinates(*list(), 0, bar->get_allocated_height(), x, y));
    EXPECT_EQ(y, list()->get_allocated_height()) << "the bar is not at the list's foot";
    click("search");
    ASSERT_EQ(undoBarText(*window), "");
    EXPECT_TRUE(waitUntil(
        "the list laid out in the window's box",
        [&] { return bookListHeight(*window) > 1 && list()->get_allocated_height() > 1; },
        runMainLoop));
    EXPECT_EQ(window->get_height(), height);
    EXPECT_EQ(bookListHeight(*window), listHeight);

    const int fieldsHeight = window->get_child()->get_allocation().get_height() -
                             listHeight;
    window->resize(window->get_width(), height + 150);
    EXPECT_TRUE(waitUntil("the window taller",
                          [&] { return window->get_height() == height + 150; }, runMainLoop));
    EXPECT_EQ(bookListHeight(*window), listHeight + 150);
    EXPECT_EQ(window->get_child()->get_allocation().get_height() - bookListHeight(*window),
              fieldsHeight);

    int minimum = 0, natural = 0;
    window->get_preferred_height(minimum, natural);
    EXPECT_EQ(natural, height) << "the window opens at its natural height";
    // At 1024x600, room for a top bar of 32 pixels and a title bar of 37; at scale 2, for a
    // window manager's frame of 26 of the screen's pixels (openbox's is 25), 13 of the
    // window's.
    EXPECT_LE(minimum, 600 - 32 - 37);
    EXPECT_LE(minimum, 384 - 13);
    window->get_preferred_width(minimum, natural);
    EXPECT_LE(minimum, 683);
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

// A burst of Delete keys, as a held key sends them, deletes the selected book alone: after the
// delete no row is selected and the fields are empty.
TEST_F(GtkGuiTest, AHeldDeleteKeyDeletesOneBook) {
    open();
    list()->grab_focus();
    list()->set_cursor(Gtk::TreeModel::Path("1"));
    drainEvents();
    ASSERT_EQ(typed(), (Texts{"Dune", "Frank Herbert", "Science fiction", ""}));
    for (int i = 0; i < 10; ++i)
        pressKey(*window, GDK_KEY_Delete);
    EXPECT_EQ(rows(), (Texts{wholeCatalogue[0], wholeCatalogue[2]}));
    EXPECT_EQ(list()->get_selection()->count_selected_rows(), 0);
    EXPECT_EQ(typed(), noTexts);
    EXPECT_EQ(undoBarText(*window), "\u201cDune\u201d deleted");
    EXPECT_EQ(window->get_focus(), list()) << "the list lost the keyboard to the bar";
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

// After "add entry" the cursor is back in the book field, for the next book; also after a
// title refused as already held, whose fields are emptied all the same.
TEST_F(GtkGuiTest, AnAddPutsTheCursorBackInTheBookField) {
    open();
    for (const Texts& book : {Texts{"Anathem", "Neal Stephenson", "", ""},
                              Texts{"Dune", "someone", "", ""}}) {
        all<Gtk::Button>(*window).at(1)->grab_focus();
        type(book);
        click("add entry");
        EXPECT_EQ(typed(), noTexts);
        EXPECT_EQ(window->get_focus(), fields[0]) << book[0];
    }
}

// Each field, the genre field's entry among them, has an icon that empties it while it holds
// a text.
TEST_F(GtkGuiTest, EveryFieldHasAnIconThatEmptiesIt) {
    open();
    type(noTexts);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i]->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "");
        fields[i]->set_text("text");
        EXPECT_EQ(fields[i]->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "edit-clear-symbolic");
        EXPECT_EQ(fields[i]->get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), "Empty the field");
        GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
        g_signal_emit_by_name(fields[i]->gobj(), "icon-release", GTK_ENTRY_ICON_SECONDARY,
                              release);
        gdk_event_free(release);
        EXPECT_EQ(fields[i]->get_text(), "");
        EXPECT_EQ(fields[i]->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "");
    }
    EXPECT_EQ(all<Gtk::Entry>(*window).size(), fields.size()) << "a new field";
}

class UndoBarTest : public GtkGuiTest, public ::testing::WithParamInterface<const char*> {};

// A long title is shortened inside its quotes: the bar's text ends as the language ends it,
// and fits the bar.
TEST_P(UndoBarTest, ALongTitleIsShortenedInsideItsQuotes) {
    InLocale locale(GetParam());
    ASSERT_TRUE(locale.set) << GetParam() << " is not installed";
    const std::string title = "A title " + std::string(300, 'w') + " end";
    writeFile(path, title + "\n\n\n\n");
    open();
    type({title, "", "", ""});
    click(translated("delete entry"));
    awaitBar(*window);
    auto label = all<Gtk::Label>(*all<Gtk::InfoBar>(*window).at(0)).at(0);
    const std::string text = label->get_text();
    const std::string format = translated("\u201c%s\u201d deleted");
    const std::string ending = format.substr(format.find("%s") + 2);
    const std::string starting = format.substr(0, format.find("%s"));
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
    EXPECT_EQ(text.substr(0, starting.size() + 8), starting + "A title ") << text;
    EXPECT_NE(text.find("\u2026" + ending), std::string::npos) << text;
    auto layout = label->create_pango_layout(text);
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    EXPECT_LE(width, label->get_allocated_width());
    EXPECT_FALSE(layout->is_ellipsized());
}

INSTANTIATE_TEST_SUITE_P(GtkGui, UndoBarTest, ::testing::Values("C.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, 2) == "de" ? "German"
                                                                                 : "English";
                         });

// A text property of a GTK object.
std::string property(gpointer object, const char* name) {
    gchar* value = nullptr;
    g_object_get(object, name, &value, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

// The shortcuts window shown, as its user reads it, one line a section, a group and a key: the
// section's name, the group's title, the key's accelerators and title.
Texts shortcutsSaid() {
    Texts lines;
    for (auto toplevel : Gtk::Window::list_toplevels())
        if (auto keys = dynamic_cast<Gtk::ShortcutsWindow*>(toplevel); keys && keys->get_visible())
            for (auto part : widgetTree(*keys)) {
                GObject* object = G_OBJECT(part->gobj());
                if (GTK_IS_SHORTCUTS_SECTION(object))
                    lines.push_back("section " + property(object, "section-name") + "|" +
                                    property(object, "title"));
                else if (GTK_IS_SHORTCUTS_GROUP(object))
                    lines.push_back("group " + property(object, "title"));
                else if (GTK_IS_SHORTCUTS_SHORTCUT(object))
                    lines.push_back(property(object, "accelerator") + "|" +
                                    property(object, "title"));
            }
    return lines;
}

// What the window says of its keys in one language.
struct KeyTexts {
    const char* locale;
    Texts said;
};

void PrintTo(const KeyTexts& texts, std::ostream* out) {
    *out << texts.locale;
}

class KeyTextsTest : public GtkGuiTest, public ::testing::WithParamInterface<KeyTexts> {};

// The keys as the window names them, in the tooltips and in the shortcuts window (Ctrl+?), in
// the user's language: each field's tooltip, each button's with its label, the list's, then the
// shortcuts window's section, group and keys in their order.
TEST_P(KeyTextsTest, TheTooltipsAndTheShortcutsWindowNameTheKeys) {
    InLocale locale(GetParam().locale);
    ASSERT_TRUE(locale.set) << GetParam().locale << " is not installed";
    open();
    // The undo bar's button is in the window after a delete.
    type({"Dune", "", "", ""});
    click(translated("delete entry"));
    awaitBar(*window);
    Texts said;
    for (auto field : fields)
        said.push_back(field->get_tooltip_text());
    for (auto shownButton : all<Gtk::Button>(*window))
        if (!shownButton->get_tooltip_text().empty())
            said.push_back(shownButton->get_label() + ": " + shownButton->get_tooltip_text());
    said.push_back(all<Gtk::ScrolledWindow>(*window).at(0)->get_tooltip_text());
    pressKey(*window, GDK_KEY_question, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    for (const auto& line : shortcutsSaid())
        said.push_back(line);
    // The keys' names are GTK's, in the language that GTK's own translations had when it first
    // named a key in this process.
    const struct {
        const char* token;
        const char* accelerator;
    } names[] = {{"{Ctrl+F}", "<Control>f"},
                 {"{Ctrl+Z}", "<Control>z"},
                 {"{Ctrl+Q}", "<Control>q"},
                 {"{Ctrl+O}", "<Control>o"},
                 {"{Shift+Ctrl+E}", "<Control><Shift>e"},
                 {"{Alt+Down}", "<Alt>Down"},
                 {"{Delete}", "Delete"}};
    Texts expected = GetParam().said;
    for (auto& text : expected)
        for (const auto& name : names)
            if (const auto at = text.find(name.token); at != std::string::npos) {
                guint key = 0;
                GdkModifierType modifiers = GdkModifierType(0);
                gtk_accelerator_parse(name.accelerator, &key, &modifiers);
                gchar* label = gtk_accelerator_get_label(key, modifiers);
                text.replace(at, std::string(name.token).size(), label);
                g_free(label);
            }
    EXPECT_EQ(said, expected);
}

INSTANTIATE_TEST_SUITE_P(
    GtkGui, KeyTextsTest,
    ::testing::Values(
        KeyTexts{"C.UTF-8",
                 {
                     "The book's title: the book that \"add entry\" adds and \"delete entry\" "
                     "deletes, or a pattern that \"search\" looks for in the titles ({Ctrl+F})",
                     "The author, or a pattern that \"search\" looks for in the authors",
                     "The genre, typed or chosen from the genres in use ({Alt+Down}), or a pattern "
                     "that \"search\" looks for in the genres",
                     "Anything else about the book, or a pattern that \"search\" looks for there",
                     "search: List the books that match the patterns in the fields; with every "
                     "field empty, the whole catalogue",
                     "add entry: Add the book in the fields to the catalogue, unless it holds the "
                     "title already",
                     "update entry: Changing a book is not available yet",
                     "delete entry: Delete the book whose title is in the book field; in the list, "
                     "{Delete} deletes the selected book",
                     "Undo: Bring the deleted book back ({Ctrl+Z})",
                     "about...: What this program is, and where its manual is",
                     "_Quit: Save the catalogue and quit ({Ctrl+Q})",
                     "Drop a CSV or TSV file here to import its books, or press {Ctrl+O} to choose "
                     "one; {Shift+Ctrl+E} exports the catalogue",
                     "section keys|",
                     "group ",
                     "<Control>f|Put the cursor in the book field",
                     "Delete|Delete the book selected in the list",
                     "<Control>z|Undo the last delete",
                     "<Alt>Down F4|Open the genre choices",
                     "Tab <Shift>Tab|Go to the next or the previous field or button",
                     "<Control>o|Import books from a CSV or TSV file",
                     "<Control><Shift>e|Export the catalogue as CSV",
                     "<Control>question|Show the keys",
                     "<Control>q <Control>w|Save the catalogue and quit",
                 }},
        KeyTexts{
            "de_DE.UTF-8",
            {
                "Der Titel des Buchs: das Buch, das „Eintrag hinzufügen“ hinzufügt und „Eintrag "
                "löschen“ löscht, oder ein Muster, nach dem „Suchen“ in den Titeln sucht "
                "({Ctrl+F})",
                "Der Autor oder ein Muster, nach dem „Suchen“ in den Autoren sucht",
                "Das Genre, getippt oder aus den vorhandenen Genres gewählt ({Alt+Down}), oder ein "
                "Muster, nach dem „Suchen“ in den Genres sucht",
                "Alles Weitere zum Buch oder ein Muster, nach dem „Suchen“ dort sucht",
                "Suchen: Die Bücher anzeigen, auf die die Muster in den Feldern passen; sind alle "
                "Felder leer, den ganzen Katalog",
                "Eintrag hinzufügen: Das Buch aus den Feldern in den Katalog aufnehmen, sofern der "
                "Titel dort noch fehlt",
                "Eintrag ändern: Ein Buch zu ändern ist noch nicht möglich",
                "Eintrag löschen: Das Buch löschen, dessen Titel im Feld „Buch“ steht; in der "
                "Liste löscht {Delete} das ausgewählte Buch",
                "Rückgängig: Das gelöschte Buch zurückholen ({Ctrl+Z})",
                "Über...: Was dieses Programm ist und wo seine Anleitung steht",
                "_Beenden: Den Katalog speichern und beenden ({Ctrl+Q})",
                "Eine CSV- oder TSV-Datei hierher ziehen, um ihre Bücher zu importieren, oder mit "
                "{Ctrl+O} eine auswählen; {Shift+Ctrl+E} exportiert den Katalog",
                "section keys|",
                "group ",
                "<Control>f|Den Cursor ins Feld „Buch“ setzen",
                "Delete|Das in der Liste ausgewählte Buch löschen",
                "<Control>z|Das letzte Löschen rückgängig machen",
                "<Alt>Down F4|Die Genre-Auswahl öffnen",
                "Tab <Shift>Tab|Zum nächsten oder vorigen Feld oder Knopf gehen",
                "<Control>o|Bücher aus einer CSV- oder TSV-Datei importieren",
                "<Control><Shift>e|Den Katalog als CSV exportieren",
                "<Control>question|Die Tasten anzeigen",
                "<Control>q <Control>w|Den Katalog speichern und beenden",
            }}),
    [](const auto& info) {
        return std::string(info.param.locale).substr(0, 2) == "de" ? "German" : "English";
    });

// A key pressed with the focus in one widget of the window, and what the window does with it.
struct KeyCase {
    const char* name;
    // Where the focus is: "list" (on Dune's row), "book" (its cursor before the title typed,
    // "Dune"), "genre".
    const char* focus;
    guint keyval;
    guint state;
    // What the window shows after the key: the rows, the focus, the book field's text, whether
    // the genre choices, the shortcuts window and the window itself are up.
    std::size_t rows;
    const char* focusAfter;
    const char* bookText;
    bool choicesUp;
    bool keysUp;
    bool windowUp;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyTest : public GtkGuiTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    // Where the focus is, named as the cases name it.
    std::string focused() const {
        Gtk::Widget* focus = window->get_focus();
        const char* names[] = {"book", "author", "genre", "misc"};
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (focus == fields[i])
                return names[i];
        return focus && focus == list() ? "list" : "elsewhere";
    }
};

// Each key does its deed where it is meant to, and leaves the others' keys to the focused
// widget: Delete deletes a book in the list only, F4 opens the choices in the genre field only,
// the window's own keys work wherever the focus is, and with other modifiers they do nothing.
TEST_P(KeyTest, EachKeyWorksWhereItIsMeantTo) {
    const KeyCase& c = GetParam();
    open();
    const std::string focus = c.focus;
    if (focus == "list") {
        list()->grab_focus();
        list()->set_cursor(Gtk::TreeModel::Path("1"));
    } else {
        type({"Dune", "", "", ""});
        Gtk::Entry* field = fields[focus == "book" ? 0 : 2];
        field->grab_focus();
        field->set_position(0);
    }
    drainEvents();
    pressKey(*window, c.keyval, c.state);
    bool choicesUp = false;
    g_object_get(combo->gobj(), "popup-shown", &choicesUp, nullptr);
    combo->popdown();
    EXPECT_EQ(rows().size(), c.rows);
    EXPECT_EQ(focused(), c.focusAfter);
    EXPECT_EQ(fields[0]->get_text(), c.bookText);
    EXPECT_EQ(choicesUp, c.choicesUp);
    EXPECT_EQ(!shortcutsSaid().empty(), c.keysUp);
    EXPECT_EQ(window->get_visible(), c.windowUp);
    EXPECT_EQ(dialogs.take(), std::vector<Dialog>{});
}

constexpr guint ctrl = GDK_CONTROL_MASK, shift = GDK_SHIFT_MASK;

INSTANTIATE_TEST_SUITE_P(
    GtkGui, KeyTest,
    ::testing::Values(
        KeyCase{"CtrlFFromTheList", "list", GDK_KEY_f, ctrl, 3, "book", "Dune", false, false, true},
        KeyCase{"CtrlShiftFInAField", "genre", GDK_KEY_F, ctrl | shift, 3, "genre", "Dune", false,
                false, true},
        KeyCase{"DeleteInTheList", "list", GDK_KEY_Delete, 0, 2, "list", "", false, false, true},
        KeyCase{"KeypadDeleteInTheList", "list", GDK_KEY_KP_Delete, 0, 2, "list", "", false, false,
                true},
        KeyCase{"ShiftDeleteInTheList", "list", GDK_KEY_Delete, shift, 3, "list", "Dune", false,
                false, true},
        KeyCase{"DeleteInTheBookField", "book", GDK_KEY_Delete, 0, 3, "book", "une", false, false,
                true},
        KeyCase{"F4InTheGenreField", "genre", GDK_KEY_F4, 0, 3, "genre", "Dune", true, false, true},
        KeyCase{"ShiftF4InTheGenreField", "genre", GDK_KEY_F4, shift, 3, "genre", "Dune", false,
                false, true},
        KeyCase{"F4InTheBookField", "book", GDK_KEY_F4, 0, 3, "book", "Dune", false, false, true},
        KeyCase{"CtrlQuestionAsShifted", "book", GDK_KEY_question, ctrl | shift, 3, "book", "Dune",
                false, true, true},
        KeyCase{"CtrlQuestionUnshifted", "list", GDK_KEY_question, ctrl, 3, "list", "Dune", false,
                true, true},
        KeyCase{"CtrlQ", "book", GDK_KEY_q, ctrl, 3, "book", "Dune", false, false, false},
        KeyCase{"CtrlWFromTheList", "list", GDK_KEY_w, ctrl, 3, "list", "Dune", false, false,
                false},
        KeyCase{"CtrlQWithCapsLock", "book", GDK_KEY_Q, ctrl | GDK_LOCK_MASK, 3, "book", "Dune",
                false, false, false},
        KeyCase{"CtrlShiftQ", "book", GDK_KEY_Q, ctrl | shift, 3, "book", "Dune", false, false,
                true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace folianto
