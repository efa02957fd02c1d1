#include "gui/GenreChooser.h"

#include <utility>
#include <vector>

#include <glib/gi18n-lib.h>
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "core/DisplayText.h"
#include "gui/BookListModel.h"
#include "gui/WindowKeys.h"

namespace folianto {

namespace {

// What the combo box tells assistive technology beyond what GTK's GtkComboBoxAccessible tells.
// Its list can be opened, and whether it is open, with each opening and closing as it happens.
// The list is a list.
struct GenreFieldAccessible {
    GtkComboBoxAccessible parent;
};
struct GenreFieldAccessibleClass {
    GtkComboBoxAccessibleClass parent;
};
G_DEFINE_TYPE(GenreFieldAccessible, genre_field_accessible, GTK_TYPE_COMBO_BOX_ACCESSIBLE)

bool popupShown(GtkWidget* widget) {
    gboolean shown = FALSE;
    g_object_get(widget, "popup-shown", &shown, nullptr);
    return shown;
}

AtkStateSet* genreFieldStates(AtkObject* accessible) {
    AtkStateSet* states =
        ATK_OBJECT_CLASS(genre_field_accessible_parent_class)->ref_state_set(accessible);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    if (widget) {
        atk_state_set_add_state(states, ATK_STATE_EXPANDABLE);
        if (popupShown(widget))
            atk_state_set_add_state(states, ATK_STATE_EXPANDED);
    }
    return states;
}

// The list of the choices to assistive technology: a list named "genre choices", the combo
// box's part. GTK's GtkTreeView calls a list of rows a table, and again whenever its rows are
// replaced. GTK names the combo box the parent of the menu it has before it takes its style,
// but not of the list.
void describeChoices(AtkObject* choices, AtkObject* field) {
    if (!choices || !GTK_IS_TREE_VIEW(gtk_accessible_get_widget(GTK_ACCESSIBLE(choices))))
        return;
    atk_object_set_name(choices, _("genre choices"));
    atk_object_set_parent(choices, field);
    atk_object_set_role(choices, ATK_ROLE_LIST);
    if (g_object_get_data(G_OBJECT(choices), "genre-choices"))
        return;
    g_object_set_data(G_OBJECT(choices), "genre-choices", choices);
    g_signal_connect(choices, "notify::accessible-role",
                     G_CALLBACK(+[](AtkObject* list, GParamSpec*, gpointer) {
                         if (atk_object_get_role(list) != ATK_ROLE_LIST)
                             atk_object_set_role(list, ATK_ROLE_LIST);
                     }),
                     nullptr);
}

AtkObject* genreFieldChild(AtkObject* accessible, gint index) {
    AtkObject* child =
        ATK_OBJECT_CLASS(genre_field_accessible_parent_class)->ref_child(accessible, index);
    if (index == 0)
        describeChoices(child, accessible);
    return child;
}

void genreFieldInitialize(AtkObject* accessible, gpointer widget) {
    ATK_OBJECT_CLASS(genre_field_accessible_parent_class)->initialize(accessible, widget);
    // The accessible object lives as long as its widget, and the handler no longer.
    g_signal_connect_object(widget, "notify::popup-shown",
                            G_CALLBACK(+[](GObject* combo, GParamSpec*, gpointer self) {
                                const bool shown = popupShown(GTK_WIDGET(combo));
                                if (shown)
                                    describeChoices(gtk_combo_box_get_popup_accessible(
                                                        GTK_COMBO_BOX(combo)),
                                                    ATK_OBJECT(self));
                                atk_object_notify_state_change(ATK_OBJECT(self),
                                                               ATK_STATE_EXPANDED, shown);
                            }),
                            accessible, GConnectFlags(0));
}

void genre_field_accessible_class_init(GenreFieldAccessibleClass* type) {
    ATK_OBJECT_CLASS(type)->ref_state_set = genreFieldStates;
    ATK_OBJECT_CLASS(type)->ref_child = genreFieldChild;
    ATK_OBJECT_CLASS(type)->initialize = genreFieldInitialize;
}

void genre_field_accessible_init(GenreFieldAccessible*) {}

// A choice in the open list, to assistive technology: an item of a list, with the choice's
// text, where GTK's GtkTreeView would make it a table cell.
struct ChoiceItemAccessible {
    GtkTextCellAccessible parent;
};
struct ChoiceItemAccessibleClass {
    GtkTextCellAccessibleClass parent;
};
// Names the drop-down button among the parts for assistive technology and takes its keyboard
// focus away.
void quietButton(GtkWidget* part, gpointer) {
    if (GTK_IS_TOGGLE_BUTTON(part)) {
        atk_object_set_name(gtk_widget_get_accessible(part), _("genre choices"));
        gtk_widget_set_can_focus(part, FALSE);
    } else if (GTK_IS_CONTAINER(part)) {
        gtk_container_forall(GTK_CONTAINER(part), quietButton, nullptr);
    }
}

G_DEFINE_TYPE(ChoiceItemAccessible, choice_item_accessible, GTK_TYPE_TEXT_CELL_ACCESSIBLE)

void choice_item_accessible_class_init(ChoiceItemAccessibleClass* type) {
    ATK_OBJECT_CLASS(type)->get_role = [](AtkObject*) { return ATK_ROLE_LIST_ITEM; };
}

void choice_item_accessible_init(ChoiceItemAccessible*) {}

// The cell that draws a choice's text, with its accessible object of a list item.
struct ChoiceCell {
    GtkCellRendererText parent;
};
struct ChoiceCellClass {
    GtkCellRendererTextClass parent;
};
G_DEFINE_TYPE(ChoiceCell, choice_cell, GTK_TYPE_CELL_RENDERER_TEXT)

void choice_cell_class_init(ChoiceCellClass* type) {
    gtk_cell_renderer_class_set_accessible_type(GTK_CELL_RENDERER_CLASS(type),
                                                choice_item_accessible_get_type());
}

void choice_cell_init(ChoiceCell*) {}

void genreChooserClassInit(void* type, void*) {
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(type),
                                         genre_field_accessible_get_type());
}

} // namespace

GenreChooser::GenreChooser()
    : Glib::ObjectBase("GenreChooser"), Glib::ExtraClassInit(genreChooserClassInit),
      Gtk::ComboBox(true), model(bookListModel::create(std::vector<Book>())), styled(false) {
    // The choices open as a list, which draws the rows in view, not as a menu, which builds
    // an item for every row (GtkComboBox's style property appears-as-list).
    auto listStyle = Gtk::CssProvider::create();
    listStyle->load_from_data("* { -GtkComboBox-appears-as-list: true; }");
    get_style_context()->add_provider(listStyle, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The cell that GTK gave the combo box for the texts gives way to one that is a list item
    // to assistive technology. GTK keeps a pointer to its own, so that one stays alive.
    toolkitCell = GTK_CELL_RENDERER(g_object_ref(get_first_cell()->gobj()));
    clear();
    // Each choice shows its text in one line; a long one ends in an ellipsis rather than
    // widening the list.
    GtkCellRenderer* cell = GTK_CELL_RENDERER(g_object_new(choice_cell_get_type(), "ellipsize",
                                                           PANGO_ELLIPSIZE_END, nullptr));
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(gobj()), cell, TRUE);
    gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(gobj()), cell, "text", 0);
    describeButton();
    signal_format_entry_text().connect(sigc::mem_fun(*this, &GenreChooser::onFormatEntryText),
                                       false);
    signal_style_updated().connect(sigc::mem_fun(*this, &GenreChooser::onStyleUpdated), true);
    signal_changed().connect(sigc::mem_fun(*this, &GenreChooser::onChanged));
    entry().signal_key_press_event().connect(sigc::mem_fun(*this, &GenreChooser::onFieldKey),
                                             false);
    // The list lets go of the choices when the combo box is unrealized, as it is with the
    // window, and takes them again should the combo box be realized again. A list that goes
    // with its rows tells assistive technology of each row's going.
    signal_unrealize().connect(
        [this] {
            if (Gtk::TreeView* list = choiceList())
                list->unset_model();
        },
        false);
    signal_realize().connect([this] { showChoices(); });
}

GenreChooser::~GenreChooser() {
    g_object_unref(toolkitCell);
}

Gtk::Entry& GenreChooser::entry() {
    return *get_entry();
}

Gtk::TreeView* GenreChooser::choiceList() {
    // GTK makes the list itself, in a popup window of its own: the list whose column lays out
    // the combo box's cells. (Not through the combo box's accessible object for its list,
    // which would make the list's own, and have it announce each row as rows come and go.)
    GtkCellArea* cells = gtk_cell_layout_get_area(GTK_CELL_LAYOUT(gobj()));
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_window_type() != Gtk::WINDOW_POPUP)
            continue;
        std::vector<Gtk::Widget*> parts = {window};
        while (!parts.empty()) {
            Gtk::Widget* part = parts.back();
            parts.pop_back();
            if (auto list = dynamic_cast<Gtk::TreeView*>(part)) {
                GtkTreeViewColumn* column = gtk_tree_view_get_column(list->gobj(), 0);
                if (column && gtk_cell_layout_get_area(GTK_CELL_LAYOUT(column)) == cells)
                    return list;
            } else if (auto container = dynamic_cast<Gtk::Container*>(part)) {
                for (Gtk::Widget* child : container->get_children())
                    parts.push_back(child);
            }
        }
    }
    return nullptr;
}

void GenreChooser::describeButton() {
    // An inner part of the combo box, inside a box of its own beside the field, reached
    // through GTK's gtk_container_forall.
    gtk_container_forall(GTK_CONTAINER(gobj()), quietButton, nullptr);
}

void GenreChooser::onStyleUpdated() {
    // Until the combo box takes its style it is a menu, whose items a model would fill at once.
    styled = true;
    Gtk::TreeView* list = choiceList();
    if (list && !list->get_fixed_height_mode()) {
        // Rows of one height let the list know its height at once, without measuring each
        // row; a column of fixed width that takes the list's width draws each text within it.
        auto column = list->get_column(0);
        column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        column->set_fixed_width(1);
        column->set_expand(true);
        list->set_fixed_height_mode(true);
    }
    showChoices();
    // Described once it holds the choices: a list that assistive technology knows announces
    // each row that comes or goes.
    describeChoices(gtk_combo_box_get_popup_accessible(gobj()), get_accessible()->gobj());
}

void GenreChooser::showChoices() {
    if (get_model() != model)
        set_model(model);
    Gtk::TreeView* list = choiceList();
    if (list && list->get_model() != model)
        list->set_model(model);
    prepareList();
}

void GenreChooser::prepareList() {
    Gtk::TreeView* list = choiceList();
    if (!list)
        return;
    // GTK sizes the list's window from the height the list reports before it is shown.
    // Asked first, the list reports the height of all its rows rather than of those it has
    // measured so far. Its window then stays within the screen.
    int minimum = 0, natural = 0;
    list->get_preferred_width(minimum, natural);
    list->get_preferred_height(minimum, natural);
}

void GenreChooser::setChoices(GenreSet genres) {
    // The same choices again, as after most adds and deletes, stay as they are: comparing
    // costs less than rebuilding.
    if (genres == shownGenres && !genres.empty())
        return;
    shownGenres = std::move(genres);
    // A new model, its texts packed in one pass (the shown text, then the exact bytes), handed
    // over whole: neither the list nor assistive technology hears of each choice.
    std::vector<Book> rows;
    rows.reserve(shownGenres.size());
    for (const std::string& genre : shownGenres)
        rows.emplace_back(repairedText(genre), genre, "", "");
    model = bookListModel::create(rows);
    if (styled)
        showChoices();
}

Glib::RefPtr<Gtk::TreeModel> GenreChooser::choices() const {
    return model;
}

void GenreChooser::choose(int index) {
    set_active(index);
}

sigc::signal<void, const std::string&>& GenreChooser::signalChosen() {
    return chosen;
}

Glib::ustring GenreChooser::onFormatEntryText(const Gtk::TreeModel::Path& path) {
    GtkTreeModel* shown = gtk_combo_box_get_model(gobj());
    GtkTreeIter row;
    if (!shown || !gtk_tree_model_get_iter(shown, &row, const_cast<GtkTreePath*>(path.gobj())))
        return "";
    return Glib::ustring(std::string(bookListModel::text(shown, &row, 0)));
}

void GenreChooser::onChanged() {
    // The combo box has put the choice's shown text into the field; the exact bytes go on.
    // Typing in the field leaves no choice active.
    GtkTreeIter row;
    if (!gtk_combo_box_get_active_iter(gobj(), &row))
        return;
    chosen.emit(std::string(bookListModel::text(gtk_combo_box_get_model(gobj()), &row, 1)));
}

bool GenreChooser::onFieldKey(GdkEventKey* event) {
    if (windowKeys::deedOf(*event, windowKeys::Where::genreField) !=
        windowKeys::Deed::openGenreChoices)
        return false;
    popup();
    return true;
}

}  // namespace folianto
