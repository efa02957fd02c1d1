#pragma once

#include <vector>

#include <gtkmm/widget.h>

namespace folianto {

// Every widget below the given one and the widget itself, depth first, in packing order
// (Gtk::Container::get_children), as a user meets them.
std::vector<Gtk::Widget*> widgetTree(Gtk::Widget& root);

// The widgets of one kind in the tree below root, in the order of widgetTree.
template <typename W> std::vector<W*> all(Gtk::Widget& root) {
    std::vector<W*> found;
    for (auto widget : widgetTree(root))
        if (auto w = dynamic_cast<W*>(widget))
            found.push_back(w);
    return found;
}

}  // namespace folianto
