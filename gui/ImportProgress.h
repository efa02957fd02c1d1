#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glibmm/dispatcher.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "core/ImportedBooks.h"
#include "core/JoinedThread.h"
#include "core/ReadProgress.h"

namespace Gtk {
class MessageDialog;
class ProgressBar;
class Window;
} // namespace Gtk

namespace folianto {

// Reads a file to import in a thread of its own, so that the window answers meanwhile. A
// reading still running after a moment (0.3 s) shows how far it has come in a box over the
// window, "Reading NAME…" with a progress bar and "Cancel", which stops it promptly. What the
// reading gave goes to the window's thread; a cancelled reading gives nothing. The thread is
// joined on every way out: when the reading ends, when it is stopped, when this goes.
class ImportProgress : public sigc::trackable {
public:
    // Reads the file, telling progress how far it has come, and stops with
    // ReadProgress::Cancelled once progress is cancelled.
    using Reading = std::function<ImportedBooks(ReadProgress& progress)>;
    using Finished = std::function<void(ImportedBooks& books)>;
    using Failed = std::function<void(std::exception_ptr failure)>;

    explicit ImportProgress(Gtk::Window& window);
    // Stops a reading still running.
    ~ImportProgress();
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    // Starts reading the file called name, unless a reading runs already (false then). Once
    // it ends, finished gets its books, or failed what it threw, on the window's thread.
    bool start(const std::string& name, Reading reading, Finished finished, Failed failed);
    // True from start until finished or failed is called, or the reading is stopped.
    bool running() const;
    // Cancels a reading, waits for its thread and drops what it gave: nothing is told.
    void stop();

private:
    // On the window's thread, once the reading's thread has said it is done.
    void onDone();
    void showBox();
    bool onTick();
    void onResponse(int response);
    void hideBox();

    Gtk::Window& window;
    Glib::Dispatcher done;
    // The reading's thread, from start until it is joined.
    std::optional<JoinedThread> thread;
    std::unique_ptr<ReadProgress> progress;
    // Set by the reading's thread once it has left what it gave below.
    std::atomic<bool> ended{false};
    std::optional<ImportedBooks> books;
    std::exception_ptr failure;
    Finished finished;
    Failed failed;
    std::string fileName;
    std::unique_ptr<Gtk::MessageDialog> box;
    Gtk::ProgressBar* bar = nullptr;
    sigc::connection showTimer, tickTimer;
};

} // namespace folianto
