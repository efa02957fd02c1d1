// The window keeping up with "books.txt" as other programs change it: the real window, the
// real controller and catalogue in this process, and the file changed by another process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>

#include "Book.h"
#include "Controller.h"
#include "GtkGui.h"
#include "TempDir.h"
#include "TextDatabase.h"
#include "WorkingDirectory.h"

namespace {

using Texts = std::vector<std::string>;

void collect(Gtk::Widget* widget, std::vector<Gtk::Widget*>& widgets) {
    widgets.push_back(widget);
    if (auto container = dynamic_cast<Gtk::Container*>(widget))
        for (auto child : container->get_children())
            collect(child, widgets);
}

template <typename W> std::vector<W*> all(Gtk::Widget& root) {
    std::vector<Gtk::Widget*> widgets;
    collect(&root, widgets);
    std::vector<W*> found;
    for (auto widget : widgets)
        if (auto w = dynamic_cast<W*>(widget))
            found.push_back(w);
    return found;
}

// Runs the main loop until the condition holds. The limit only keeps a broken run from
// hanging; it is no timing.
bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Gtk::Main::iteration(false);
        if (!Gtk::Main::events_pending())
            ::usleep(5000);
    }
    return true;
}

// Another program adds a book to the catalogue in the current directory, as a second window
// does: its own database, in a process of its own.
void addElsewhere(const Book& book) {
    pid_t child = ::fork();
    if (child == 0) {
        try {
            TextDatabase database("books.txt");
            database.add(book);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir.file("books.txt"),
                  "Beowulf\n\n\nanonymous\nEmma\nJane Austen\nNovel\n1815\n");
        controller = std::make_unique<Controller>();
        window = std::make_unique<GtkGui>(controller.get());
        controller->setGui(window.get());
        window->show();
        fields = all<Gtk::Entry>(*window);
        ASSERT_EQ(fields.size(), 4u);
        combo = all<Gtk::ComboBoxText>(*window).at(0);
        list = all<Gtk::TreeView>(*window).at(0);
        while (Gtk::Main::events_pending())
            Gtk::Main::iteration(false);
    }
    Texts titles() const {
        Texts shown;
        for (const auto& row : list->get_model()->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            shown.push_back(text);
        }
        return shown;
    }
    Texts genreChoices() const {
        Texts choices;
        for (const auto& row : combo->get_model()->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            choices.push_back(text);
        }
        return choices;
    }
    Texts typed() const {
        Texts texts;
        for (auto field : fields)
            texts.push_back(field->get_text());
        return texts;
    }
    bool messageShown() const {
        for (auto toplevel : Gtk::Window::list_toplevels())
            if (dynamic_cast<Gtk::MessageDialog*>(toplevel) && toplevel->get_visible())
                return true;
        return false;
    }

    TempDir dir;
    WorkingDirectory cwd{dir.path()};
    std::unique_ptr<Controller> controller;
    std::unique_ptr<GtkGui> window;
    std::vector<Gtk::Entry*> fields;
    Gtk::ComboBoxText* combo = nullptr;
    Gtk::TreeView* list = nullptr;
};

TEST_F(FileWatchTest, ABookSavedElsewhereIsListedAndTheFieldsKeepWhatIsTyped) {
    const Texts halfTyped = {"Half", "typed by", "Poe", "the user"};
    for (std::size_t i = 0; i < 4; ++i)
        fields[i]->set_text(halfTyped[i]);
    fields[2]->set_position(1);
    addElsewhere(Book("Dune", "Frank Herbert", "Science fiction", ""));
    ASSERT_TRUE(eventually([&] {
        return titles() == Texts{"Beowulf", "Dune", "Emma"};
    })) << "the window does not list the other program's book";
    EXPECT_EQ(genreChoices(), (Texts{"", "Novel", "Science fiction"}));
    EXPECT_EQ(typed(), halfTyped);
    EXPECT_EQ(fields[2]->get_position(), 1);

    // A file written over in place, not replaced, is taken in as well.
    writeFile(dir.file("books.txt"), "Emma\nJane Austen\nNovel\n1815\n");
    ASSERT_TRUE(eventually([&] { return titles() == Texts{"Emma"}; }));
    EXPECT_FALSE(messageShown());
}

} // namespace
