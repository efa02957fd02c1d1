#include "tests/support/WindowHarness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/treeview.h>

#include "database/TextDatabase.h"
#include "gui/GenreChooser.h"
#include "tests/support/WidgetTree.h"

namespace folianto {

void drainEvents() {
    while (Gtk::Main::events_pending())
        Gtk::Main::iteration(false);
}

void runMainLoop() {
    Gtk::Main::iteration(false);
    if (!Gtk::Main::events_pending())
        ::usleep(5000);
}

void addElsewhere(const Book& book) {
    pid_t child = ::fork();
    if (child == 0) {
        // No exception may leave the child, or it would go on running the tests. It ends through
        // _exit, which skips exit handlers and reports 0 or 1.
        try {
            // The path is relative, so the working directory must be the one that holds the
            // catalogue.
            TextDatabase database("books.txt");
            database.add(book);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    // -1 does not read as a normal exit, so the check below fails if waitpid stores nothing.
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void WindowHarness::open() {
    attach();
    window->show();
    drainEvents();
}

void WindowHarness::attach() {
    build();
    controller->setGui(window.get());
}

void WindowHarness::build() {
    // The controller comes first, as the window is given a pointer to it.
    controller = std::make_unique<Controller>();
    window = std::make_unique<GtkGui>(controller.get());
    auto entries = all<Gtk::Entry>(*window);
    // The genre field's entry is the chooser's own child.
    combo = all<GenreChooser>(*window).at(0);
    // Other methods reach the entries by index, so their number and the genre's place, index 2,
    // are checked here.
    ASSERT_EQ(entries.size(), 4u);
    fields = {entries[0], entries[1], entries[2], entries[3]};
    ASSERT_EQ(fields[2], &combo->entry());
}

void WindowHarness::click(const std::string& label) {
    for (auto button : all<Gtk::Button>(*window))
        if (button->get_label() == label) {
            button->clicked();
            drainEvents();
            return;
        }
    FAIL() << "no button " << label;
}

void WindowHarness::type(const Texts& texts) {
    // texts must hold at least four strings, in the order of fields.
    for (std::size_t i = 0; i < 4; ++i)
        fields[i]->set_text(texts[i]);
}

WindowHarness::Texts WindowHarness::typed() const {
    Texts texts;
    for (auto field : fields)
        texts.push_back(field->get_text());
    return texts;
}

Gtk::TreeView* WindowHarness::list() const {
    return all<Gtk::TreeView>(*window).at(0);
}

WindowHarness::Texts WindowHarness::rows() const {
    Texts shown;
    for (const auto& row : list()->get_model()->children()) {
        std::string line;
        for (int column = 0; column < 4; ++column) {
            Glib::ustring text;
            row.get_value(column, text);
            // The bar goes before each column but the first, so a row without its last field reads
            // Dune|Frank Herbert|SF|.
            line += (column ? "|" : "") + text.raw();
        }
        shown.push_back(line);
    }
    return shown;
}

WindowHarness::Texts WindowHarness::genreChoices() const {
    Texts choices;
    for (const auto& row : combo->choices()->children()) {
        Glib::ustring text;
        row.get_value(0, text);
        choices.push_back(text);
    }
    return choices;
}

WindowHarness::Texts WindowHarness::shownChoices(bool leaveOpen) {
    combo->popup();
    combo->get_display()->sync();
    drainEvents();
    EXPECT_TRUE(combo->property_popup_shown().get_value());
    Texts shown;
    for (const auto& row : combo->choiceList()->get_model()->children()) {
        Glib::ustring text;
        row.get_value(0, text);
        shown.push_back(text);
    }
    if (!leaveOpen) {
        // GDK ends the newest grab on the list's window when the X server's word that the window
        // was unmapped comes in, also when it comes after the list was shown and grabbed again:
        // a popup right after a popdown whose word was still on its way closed at once. A round
        // trip to the server brings that word in before anything else happens.
        combo->popdown();
        combo->get_display()->sync();
        drainEvents();
    }
    return shown;
}

}  // namespace folianto
