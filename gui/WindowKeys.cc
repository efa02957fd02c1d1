#include "gui/WindowKeys.h"

#include <memory>

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>

namespace folianto {

namespace windowKeys {

namespace {

struct Parsed {
    guint key = 0;
    GdkModifierType modifiers = GdkModifierType(0);
};

Parsed parsed(const Key& key) {
    Parsed result;
    // The key comes back in lower case.
    gtk_accelerator_parse(key.accelerator, &result.key, &result.modifiers);
    return result;
}

bool pressed(const GdkEventKey& event, const Key& key) {
    const Parsed wanted = parsed(key);
    auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
    // A symbol is shifted on some keyboards and not on others: Shift tells nothing of it.
    const gunichar character = gdk_keyval_to_unicode(wanted.key);
    if (g_unichar_isgraph(character) && !g_unichar_isalpha(character))
        modifiers &= ~GDK_SHIFT_MASK;
    return modifiers == wanted.modifiers && gdk_keyval_to_lower(event.keyval) == wanted.key;
}

} // namespace

const std::vector<Shortcut>& shortcuts() {
    // The window takes its own keys before the focused widget: the list would take Ctrl+F for a
    // search of its own. Delete deletes a book only in the list, and is an entry's own elsewhere;
    // F4 opens the choices only in the genre field, as GTK's Alt+Down does.
    static const std::vector<Shortcut> table = {
        {Deed::focusBookField,
         N_("Put the cursor in the book field"),
         {{"<Control>f", Where::window}}},
        {Deed::deleteSelectedBook,
         N_("Delete the book selected in the list"),
         {{"Delete", Where::list}, {"KP_Delete", Where::list, false}}},
        {Deed::undoDelete, N_("Undo the last delete"), {{"<Control>z", Where::window}}},
        {Deed::openGenreChoices,
         N_("Open the genre choices"),
         {{"<Alt>Down", Where::toolkit}, {"F4", Where::genreField}}},
        {Deed::moveFocus,
         N_("Go to the next or the previous field or button"),
         {{"Tab", Where::toolkit}, {"<Shift>Tab", Where::toolkit}}},
        {Deed::importBooks,
         N_("Import books from a CSV or TSV file"),
         {{"<Control>o", Where::window}}},
        {Deed::exportCatalogue,
         N_("Export the catalogue as CSV"),
         {{"<Control><Shift>e", Where::window}}},
        {Deed::showKeys, N_("Show the keys"), {{"<Control>question", Where::window}}},
        {Deed::quit,
         N_("Save the catalogue and quit"),
         {{"<Control>q", Where::window}, {"<Control>w", Where::window}}}};
    return table;
}

std::optional<Deed> deedOf(const GdkEventKey& event, Where where) {
    for (const Shortcut& shortcut : shortcuts())
        for (const Key& key : shortcut.keys)
            if (key.where == where && pressed(event, key))
                return shortcut.deed;
    return std::nullopt;
}

std::string keyName(Deed deed) {
    for (const Shortcut& shortcut : shortcuts())
        if (shortcut.deed == deed) {
            const Parsed key = parsed(shortcut.keys.front());
            const std::unique_ptr<gchar, decltype(&g_free)> name(
                gtk_accelerator_get_label(key.key, key.modifiers), &g_free);
            return name.get();
        }
    return std::string();
}

std::string namedKeys(const Shortcut& shortcut) {
    std::string keys;
    for (const Key& key : shortcut.keys)
        if (key.named)
            keys += (keys.empty() ? "" : " ") + std::string(key.accelerator);
    return keys;
}

} // namespace windowKeys

} // namespace folianto
