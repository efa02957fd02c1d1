#pragma once

namespace Gtk {
class Entry;
}

// Gives the entry a text buffer without the toolkit's cap of 65535 bytes, past which the
// toolkit's own buffer drops the rest of a text without a word.
void giveWideBuffer(Gtk::Entry* entry);
