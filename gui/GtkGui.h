#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/window.h>

#include "core/Gui.h"
#include "gui/BookList.h"

namespace Gtk {
class Box;
class Button;
class Entry;
class InfoBar;
class Label;
class Overlay;
class Window;
} // namespace Gtk

namespace folianto {

class Controller;
class FileDrop;
class FileWatch;
class GenreChooser;
class MainLoopWaiter;
class TransferChooser;


// The program's window: four fields for one book's texts, the action buttons and the list
// of books. It shows what the controller hands it and passes each click on to the controller.
class GtkGui : public Gtk::Window, public Gui {
public:
    // Builds the whole window without showing it and without calling the controller.
    explicit GtkGui(Controller* controller);
    ~GtkGui() override;

    void showBooks(const BookSet& books) override;
    // The book as the list's last row (BookList::addBook).
    void addBookRow(const Book& book) override;
    // An empty set leaves the genre field as it is; another empties it, except in the
    // refresh of a request that keeps what the user typed (keepingFields).
    void setGenres(GenreSet genres) override;
    // A modal error box with the text.
    void showMessage(const std::string& text) override;
    // The window's MainLoopWaiter.
    SearchWaiter* searchWaiter() override;

protected:
    // The natural height is the one that gives the list its first height: the list asks for
    // far more, to take a taller window's extra height, but the window opens at this one.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    // The natural height of a window whose least height is minimum.
    int openingHeight(int minimum, int natural) const;
    // The parts of the window, from the top: the labelled fields, the action buttons, then
    // (after the list of books) the row with the about and quit buttons.
    Gtk::Widget* buildFieldRow();
    Gtk::Widget* buildActionButtons();
    Gtk::Widget* buildBottomRow();
    // The bar at the list's foot that tells of a delete and offers to undo it. It is in the
    // window only while it has something to say, and then lies over the list's foot, as
    // GNOME's notifications lie over the content, so that the window keeps its size: the list
    // moves into an overlay while the bar shows, and back into the window's box after.
    void buildUndoBar();
    void showUndoBar();
    void hideUndoBar();
    // Moves the list between the window's box and the overlay, keeping its focus.
    void moveList(Gtk::Container& from, bool intoOverlay);
    // The bar's text for its width: the title shortened inside its quotes, so that "deleted"
    // stays whole.
    void fitUndoText();
    // Brings the book deleted last back, and selects its row and scrolls it into view, so
    // that it shows what came back.
    void onUndo();
    // The window's keys (windowKeys), before the focused widget: the list would take Ctrl+F for
    // a search of its own. Delete deletes the selected row's book while the list has the focus;
    // elsewhere it is the focused widget's. Import and export go to the TransferChooser.
    bool onKey(GdkEventKey* event);
    void deleteSelectedRow();
    void showShortcuts();
    // What the list says while it is empty: that nothing matched a search, or what to do.
    void describeEmptyList();

    // Starts watching the catalogue file when the window is first shown.
    void onShown();
    // Quit and closing the window: the catalogue is saved with the window still up. When
    // that fails the message box says so and the window stays, so that the user can make
    // room and quit again; the next quit ends the run whatever its save gives.
    void onQuit();
    bool on_delete_event(GdkEventAny* event) override;
    void onSearch();
    void onAdd();
    void onUpdate();
    void onDelete();
    void onAbout();
    // A row selected in the list puts its book into the fields.
    void onBookSelected(const std::array<std::string, 4>& texts);
    // The catalogue file changed on disk while the window was idle. The controller takes the
    // change in and refreshes the window. It runs the search shown again, as a click on
    // "search" does. The fields keep what the user is typing.
    // False when the catalogue file could not be taken in now.
    bool onFileChanged();
    // A genre chosen from the choices goes into the field with its exact bytes.
    void onGenreChosen(const std::string& genre);

    Book readEntries() const;
    void clearEntries();
    // Puts a book's value into a field. A field holds UTF-8 only, so a value that is not shows
    // its repaired form, and the field reads back as the exact value until the user edits it.
    // A value too long to show at once shows cut (shownText) and cannot be edited, only
    // emptied with the field's icon, so that no edit keeps the cut text for the value.
    void setField(std::size_t field, const std::string& value);
    // Lets the field be edited as ever, or, for a value shown cut, not.
    void showCut(std::size_t field, bool cut);
    // Shows the field's icon that empties it while it holds a text.
    void showClearIcon(std::size_t field);
    std::string fieldText(std::size_t field) const;
    // A failure's message box: its headline, and the detail that the program adds below in
    // normal weight. After a message about the pattern of a field, the cursor is in that field.
    void showFailure(const std::exception& error);
    void showMessageBox(const std::string& headline, const std::string& detail);

    // Runs a controller request; a failure is shown in the message box. True when the request
    // went through.
    bool attempt(const std::function<void()>& request);
    // Runs a request whose searches wait through the window's waiter, ends its waits, then
    // shows its failure, unless the window is closing.
    void waitedRequest(const std::function<void()>& request);
    // Runs a controller request whose refresh leaves the fields as the user left them: the
    // refilled genre choices do not empty the genre field. Lets the request's failures through.
    void keepingFields(const std::function<void()>& request);
    Controller* controller;
    Gtk::Entry* bookEntry;
    Gtk::Entry* authorEntry;
    Gtk::Entry* miscEntry;
    GenreChooser* genreChooser;
    Gtk::Button* quitButton;
    Gtk::Box* mainBox = nullptr;
    std::unique_ptr<Gtk::InfoBar> undoBar;
    // Not managed either: it holds the list only while the bar shows.
    std::unique_ptr<Gtk::Overlay> listOverlay;
    Gtk::Label* undoText = nullptr;
    // The title that the bar names, repaired for the toolkit.
    Glib::ustring undoTitle;
    sigc::connection undoTimeout;
    std::unique_ptr<Gtk::Window> shortcuts;
    // The four fields in book order, and for each the value last put there by the window with
    // the text it shows for it.
    std::array<Gtk::Entry*, 4> fields;
    struct FieldValue {
        std::string exact;
        std::string shown;
        bool cut = false;
    };
    std::array<FieldValue, 4> fieldValues;
    // What each field's tooltip says while it shows its whole value.
    std::array<std::string, 4> fieldTips;
    // While true, setGenres leaves the genre field alone (keepingFields).
    bool keepFields = false;
    std::unique_ptr<FileWatch> fileWatch;
    // CSV and TSV files dropped on the window are offered for import.
    std::unique_ptr<FileDrop> fileDrop;
    std::unique_ptr<TransferChooser> transferChooser;
    // What the searches wait through, told to the controller once, when the window is
    // attached. While it waits, Quit stops the search and ends the run at once.
    std::unique_ptr<MainLoopWaiter> waiter;
    bool quitFailed = false;
    // The list of books, which holds the tree views. A plain member, and the last: it goes
    // first, letting go of its rows before the rest of the window does.
    BookList bookList;
};

}  // namespace folianto
