#include "gui/GenreChooser.h"

#include <utility>
#include <vector>

#include <glib/gi18n-lib.h>
#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "gui/BookListModel.h"
#include "gui/DisplayText.h"

namespace {

// The choices in view at most; more scroll.
constexpr int listHeight = 300;

} // namespace

GenreChooser::GenreChooser()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), field(Gtk::manage(new Gtk::Entry)),
      button(Gtk::manage(new Gtk::MenuButton)), popover(Gtk::manage(new Gtk::Popover(*button))),
      scroller(Gtk::manage(new Gtk::ScrolledWindow)), list(nullptr),
      model(BookListModel::create(std::vector<Book>())), listStale(true) {
    get_style_context()->add_class("linked");
    pack_start(*field, Gtk::PACK_EXPAND_WIDGET, 0);
    pack_start(*button, Gtk::PACK_SHRINK, 0);
    button->set_popover(*popover);
    button->set_sensitive(false);
    button->get_accessible()->set_name(_("genre choices"));
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_max_content_height(listHeight);
    scroller->set_propagate_natural_height(true);
    popover->add(*scroller);
    popover->signal_show().connect(sigc::mem_fun(*this, &GenreChooser::showChoices));
    setChoices(GenreSet());
    // Without its rows the list goes without a word per choice to assistive technology; the
    // chooser hears of its end before its parts go.
    g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer chooser) {
                         static_cast<GenreChooser*>(chooser)->letGo();
                     }),
                     this);
}

void GenreChooser::letGo() {
    if (list)
        list->unset_model();
    list = nullptr;
}

Gtk::Entry& GenreChooser::entry() {
    return *field;
}

void GenreChooser::setChoices(GenreSet genres) {
    // The same choices again, as after most adds and deletes, stay as they are: comparing
    // costs less than rebuilding.
    if (genres == shownGenres && !genres.empty())
        return;
    shownGenres = std::move(genres);
    // A new model that nothing watches yet, its texts packed in one pass (the shown text, then
    // the exact bytes), shown when the choices open by a new list that takes it in at once:
    // neither the list nor assistive technology hears of each choice.
    std::vector<Book> rows;
    rows.reserve(shownGenres.size());
    for (const std::string& genre : shownGenres)
        rows.emplace_back(repairedText(genre), genre, "", "");
    model = BookListModel::create(rows);
    listStale = true;
    if (popover->get_visible())
        showChoices();
    button->set_sensitive(!shownGenres.empty());
}

void GenreChooser::showChoices() {
    if (!listStale)
        return;
    listStale = false;
    if (list) {
        list->unset_model();
        scroller->remove();
        // A widget taken out of its container stays until it is deleted.
        delete list;
    }
    list = Gtk::manage(new Gtk::TreeView(model));
    auto column = Gtk::manage(new Gtk::TreeViewColumn(_("genre")));
    auto cell = Gtk::manage(new Gtk::CellRendererText);
    column->pack_start(*cell, true);
    gtk_tree_view_column_add_attribute(column->gobj(), GTK_CELL_RENDERER(cell->gobj()), "text", 0);
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    list->append_column(*column);
    list->set_headers_visible(false);
    list->set_fixed_height_mode(true);
    list->set_activate_on_single_click(true);
    list->set_enable_search(false);
    list->get_accessible()->set_name(_("genre choices"));
    list->signal_row_activated().connect(sigc::mem_fun(*this, &GenreChooser::onRowActivated));
    scroller->add(*list);
    scroller->show_all();
}

Glib::RefPtr<Gtk::TreeModel> GenreChooser::choices() const {
    return model;
}

void GenreChooser::choose(int index) {
    onRowActivated(Gtk::TreePath(std::to_string(index)), nullptr);
}

sigc::signal<void, const std::string&>& GenreChooser::signalChosen() {
    return chosen;
}

void GenreChooser::onRowActivated(const Gtk::TreePath& path, Gtk::TreeViewColumn*) {
    GtkTreeIter row;
    if (!gtk_tree_model_get_iter(model->gobj(), &row, const_cast<GtkTreePath*>(path.gobj())))
        return;
    const std::string text(BookListModel::text(model->gobj(), &row, 1));
    popover->popdown();
    chosen.emit(text);
    field->grab_focus();
}
