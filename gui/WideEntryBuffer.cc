/*
 * Defines a GObject type derived from GtkEntryBuffer that keeps its text in a GString, and puts an
 * instance of it into an entry. GTK reaches the functions here through the class's function table,
 * filled in once by wide_buffer_class_init. Insertion and deletion change the text and its
 * character count together, and only then emit the signal, so that whoever listens reads the new
 * state.
 */
#include "gui/WideEntryBuffer.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <gtkmm/entry.h>

namespace folianto {

namespace {

// GTK's own GtkEntryBuffer keeps at most 65535 bytes and drops the rest of a longer text
// without a word. This one keeps texts of any length. Positions count characters, as the
// entry's do; the entry only ever puts UTF-8 into it.
struct WideBuffer {
    // Has to stay the first member: GObject and wideBuffer take a pointer to the parent for a
    // pointer to the whole.
    GtkEntryBuffer parent;
    GString* text;
    // Characters in text, not bytes: "é" counts 1 here and 2 in text->len. Kept up to date by each
    // change, so that asking for the length scans nothing.
    guint characters;
};
struct WideBufferClass {
    GtkEntryBufferClass parent;
};
// Generates wide_buffer_get_type and wide_buffer_parent_class, and finds wide_buffer_init and
// wide_buffer_class_init by their names.
G_DEFINE_TYPE(WideBuffer, wide_buffer, GTK_TYPE_ENTRY_BUFFER)

WideBuffer* wideBuffer(GtkEntryBuffer* buffer) {
    return reinterpret_cast<WideBuffer*>(buffer);
}

// The text stays the buffer's own. The pointer holds only until the next change, as a growing
// GString may move.
const gchar* wideBufferText(GtkEntryBuffer* buffer, gsize* bytes) {
    GString* text = wideBuffer(buffer)->text;
    if (bytes)
        *bytes = text->len;
    return text->str;
}

guint wideBufferLength(GtkEntryBuffer* buffer) {
    return wideBuffer(buffer)->characters;
}

guint wideBufferInsert(GtkEntryBuffer* buffer, guint position, const gchar* chars,
                       guint count) {
    WideBuffer* self = wideBuffer(buffer);
    // A position past the end appends.
    position = std::min(position, self->characters);
    // GString counts bytes: in "né", position 2 is byte 3.
    const gsize at = g_utf8_offset_to_pointer(self->text->str, position) - self->text->str;
    const gsize bytes = g_utf8_offset_to_pointer(chars, count) - chars;
    g_string_insert_len(self->text, static_cast<gssize>(at), chars, static_cast<gssize>(bytes));
    self->characters += count;
    gtk_entry_buffer_emit_inserted_text(buffer, position, chars, count);
    return count;
}

guint wideBufferDelete(GtkEntryBuffer* buffer, guint position, guint count) {
    WideBuffer* self = wideBuffer(buffer);
    position = std::min(position, self->characters);
    // Cannot wrap below zero, as position is at most characters by now. With 5 characters,
    // position 3 and count 10, 2 are deleted.
    count = std::min(count, self->characters - position);
    if (count > 0) {
        const gchar* start = g_utf8_offset_to_pointer(self->text->str, position);
        const gchar* end = g_utf8_offset_to_pointer(start, count);
        g_string_erase(self->text, start - self->text->str, end - start);
        self->characters -= count;
        gtk_entry_buffer_emit_deleted_text(buffer, position, count);
    }
    return count;
}

void wideBufferFinalize(GObject* object) {
    g_string_free(wideBuffer(GTK_ENTRY_BUFFER(object))->text, TRUE);
    G_OBJECT_CLASS(wide_buffer_parent_class)->finalize(object);
}

void wide_buffer_init(WideBuffer* self) {
    self->text = g_string_new("");
    self->characters = 0;
}

// The four text functions are replaced together, since the parent's versions work on its own
// storage and would not see this text.
void wide_buffer_class_init(WideBufferClass* type) {
    GtkEntryBufferClass* buffer = GTK_ENTRY_BUFFER_CLASS(type);
    buffer->get_text = wideBufferText;
    buffer->get_length = wideBufferLength;
    buffer->insert_text = wideBufferInsert;
    buffer->delete_text = wideBufferDelete;
    G_OBJECT_CLASS(type)->finalize = wideBufferFinalize;
}

} // namespace

void giveWideBuffer(Gtk::Entry* entry) {
    GtkEntryBuffer* buffer = GTK_ENTRY_BUFFER(g_object_new(wide_buffer_get_type(), nullptr));
    // The entry takes a reference of its own, so dropping ours leaves it the owner. Text in the
    // entry's former buffer is not carried over.
    gtk_entry_set_buffer(entry->gobj(), buffer);
    g_object_unref(buffer);
}

}  // namespace folianto
