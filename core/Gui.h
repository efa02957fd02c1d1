#pragma once

#include <string>

#include "core/Book.h"
#include "core/BookSet.h"
#include "core/GenreSet.h"

namespace folianto {

class SearchWaiter;

// The display as the controller sees it. Never destroyed through this interface, so it
// declares no destructor.
class Gui {
public:
    Gui() = default;

    virtual void showBooks(const BookSet& books) = 0;
    // Appends one book to the list as its last row, whatever its title. The controller never
    // calls it: it shows its books whole (showBooks).
    virtual void addBookRow(const Book& book) = 0;
    virtual void setGenres(GenreSet genres) = 0;
    // Shows the text and returns once the user has dismissed it.
    virtual void showMessage(const std::string& text) = 0;
    // How a search waits while this display is attached, asked once when it is (setGui):
    // nullptr to poll, with nothing else running meanwhile. It lives as long as the display.
    virtual SearchWaiter* searchWaiter() = 0;
};

}  // namespace folianto
