#include "core/Controller.h"

#include "core/Database.h"
#include "core/Gui.h"
#include "core/Messages.h"
#include "database/TextDatabase.h"

Controller::Controller() : gui(nullptr), database(nullptr) {
    try {
        database = new TextDatabase("books.txt");
    } catch (const Database::Error&) {
        // The window says so once it is attached (setGui).
    }
}

Controller::~Controller() {
    delete database;
}

void Controller::setGui(Gui* gui) {
    this->gui = gui;
    if (database)
        refresh();
    else
        gui->showMessage(messages::noDatabase);
}

void Controller::search(const Book& query) {
    BookSet result = openDatabase().search(query);
    gui->showBooks(result);
}

void Controller::add(const Book& book) {
    if (openDatabase().add(book))
        refresh();
}

void Controller::remove(const Book& book) {
    openDatabase().remove(book);
    refresh();
}

void Controller::update(const Book&) {
    gui->showMessage(messages::notImplemented);
}

bool Controller::reload() {
    if (!database || !database->reload())
        return false;
    refresh();
    return true;
}

void Controller::close() {
    delete database;
    database = nullptr;
}

void Controller::refresh() {
    BookSet all = openDatabase().books();
    refreshGenres();
    // Also when the catalogue has just become empty: the list must not keep books that are
    // no longer in it.
    gui->showBooks(all);
}

void Controller::refreshGenres() {
    GenreSet genres = openDatabase().genres();
    gui->setGenres(genres);
}

Database& Controller::openDatabase() {
    if (!database)
        throw Database::Error(messages::noDatabase);
    return *database;
}
