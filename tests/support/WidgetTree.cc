/*
 * Flattens a widget tree by recursion into plain pointers, which own nothing and are valid only
 * while their widgets live.
 */
#include "tests/support/WidgetTree.h"

#include <gtkmm/container.h>

namespace folianto {

namespace {

void collect(Gtk::Widget* widget, std::vector<Gtk::Widget*>& widgets) {
    // Added before the descent, so a parent precedes its descendants.
    widgets.push_back(widget);
    if (auto container = dynamic_cast<Gtk::Container*>(widget))
        for (auto child : container->get_children())
            collect(child, widgets);
}

} // namespace

std::vector<Gtk::Widget*> widgetTree(Gtk::Widget& root) {
    std::vector<Gtk::Widget*> widgets;
    collect(&root, widgets);
    return widgets;
}

}  // namespace folianto
