#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gdk/gdk.h>

namespace folianto {

// The window's keys, each said once: what a key does, the keys that do it and who handles
// each, and the line of the shortcuts window that names them, in that window's order. The
// window's key handling, its shortcuts window and the tooltips that name a key are made from
// this table.
namespace windowKeys {

// What a key does.
enum class Deed {
    focusBookField,
    deleteSelectedBook,
    undoDelete,
    openGenreChoices,
    moveFocus,
    importBooks,
    exportCatalogue,
    showKeys,
    quit
};

// Who handles a key: the window, before the focused widget; the window while the list of
// books has the focus; the genre field; or GTK itself, the key only named here.
enum class Where { window, list, genreField, toolkit };

struct Key {
    // The key in GTK's accelerator syntax (gtk_accelerator_parse): "<Control>q".
    const char* accelerator;
    Where where;
    // A twin of a key named already (the keypad's Delete) does its deed unnamed.
    bool named = true;
};

struct Shortcut {
    Deed deed;
    // The shortcuts window's line, marked for translation (N_) and translated where shown.
    const char* title;
    // The first key is the one that the tooltips name.
    std::vector<Key> keys;
};

// Every deed and its keys, in the order of the shortcuts window.
const std::vector<Shortcut>& shortcuts();

// The deed of a key pressed where it is handled so; nothing when it does none there. Letters
// are taken in either case, as Caps Lock gives them; a symbol that needs Shift on some
// keyboards and not on others ("?") is taken with Shift or without.
std::optional<Deed> deedOf(const GdkEventKey& event, Where where);

// The deed's first key as GTK names it in the user's language (gtk_accelerator_get_label):
// "Ctrl+F" in English.
std::string keyName(Deed deed);

// The named keys of a shortcut as GTK's shortcuts window takes them: separated by blanks.
std::string namedKeys(const Shortcut& shortcut);

} // namespace windowKeys

} // namespace folianto
