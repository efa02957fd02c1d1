#pragma once

namespace Gtk {
class Entry;
}

namespace folianto {

// Gives the entry a text buffer without the cap of 65535 bytes of GTK's GtkEntryBuffer. Past
// that cap, GTK's own buffer drops the rest of a text without a word.
void giveWideBuffer(Gtk::Entry* entry);

}  // namespace folianto
