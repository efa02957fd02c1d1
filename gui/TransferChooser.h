#pragma once

namespace Gtk {
class Window;
}

namespace folianto {

class Controller;
class FileDrop;

// The window's import and export through a file chooser, for a user who does not drag files:
// Ctrl+O chooses a CSV or TSV file to import, which then goes as a drop of it does (FileDrop);
// Ctrl+Shift+E chooses where to export the catalogue, and in which layout (Folianto's own or
// Goodreads'), and writes it there as `folianto --export` does, an existing file replaced
// once the user agrees. The export's summary, or its failure, is told in a message box.
class TransferChooser {
public:
    TransferChooser(Gtk::Window& window, Controller* controller, FileDrop& drop);

    void chooseImport();
    void chooseExport();

private:
    Gtk::Window& window;
    Controller* controller;
    FileDrop& drop;
};

} // namespace folianto
