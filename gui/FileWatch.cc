#include "gui/FileWatch.h"

#include <utility>

#include <glib.h>
#include <glibmm/main.h>

namespace folianto {

namespace {

// Events come in bursts (a write, then its close, a rename): one call after the last.
constexpr unsigned quietMilliseconds = 100;

} // namespace

FileWatch::FileWatch(const std::string& fileName, std::function<std::string()> savedTo,
                     std::function<void()> changed)
    : fileName(fileName), savedTo(std::move(savedTo)), changed(std::move(changed)) {
    watch(itself, fileName);
    followLink();
}

FileWatch::~FileWatch() {
    pending.disconnect();
    stop(itself);
    stop(target);
}

void FileWatch::watch(Watched& watched, const std::string& path) {
    auto file = Gio::File::create_for_path(path);
    watched.path = path;
    watched.name = file->get_basename();
    auto handler = sigc::bind<0>(sigc::mem_fun(*this, &FileWatch::onEvent), watched.name);
    try {
        watched.fileMonitor = file->monitor_file(Gio::FILE_MONITOR_WATCH_MOVES);
        watched.fileMonitor->signal_changed().connect(handler);
    } catch (const Glib::Error&) {
        // The folder's watch still sees the file come and go.
    }
    try {
        if (auto folder = file->get_parent()) {
            watched.folderMonitor = folder->monitor_directory(Gio::FILE_MONITOR_WATCH_MOVES);
            watched.folderMonitor->signal_changed().connect(handler);
        }
    } catch (const Glib::Error&) {
        // Without a watch the window keeps up at the next save only.
    }
}

void FileWatch::stop(Watched& watched) {
    for (auto* monitor : {&watched.fileMonitor, &watched.folderMonitor}) {
        if (*monitor)
            (*monitor)->cancel();
        monitor->reset();
    }
    watched.path.clear();
}

void FileWatch::followLink() {
    // Where the saves go: the links followed as the catalogue's own saves follow them.
    std::string resolved = savedTo();
    if (resolved == fileName || resolved.empty())
        resolved.clear();
    if (resolved == target.path)
        return;
    stop(target);
    if (!resolved.empty())
        watch(target, resolved);
}

void FileWatch::onEvent(const std::string& name, const Glib::RefPtr<Gio::File>& file,
                        const Glib::RefPtr<Gio::File>& other, Gio::FileMonitorEvent) {
    bool ours = (file && file->get_basename() == name) || (other && other->get_basename() == name);
    if (!ours)
        return;
    pending.disconnect();
    pending = Glib::signal_timeout().connect(sigc::mem_fun(*this, &FileWatch::onQuiet),
                                             quietMilliseconds);
}

bool FileWatch::onQuiet() {
    // Inside a handler's nested wait the window is not idle: try again a little later.
    if (g_main_depth() > 1)
        return true;
    followLink();
    changed();
    return false;
}

}  // namespace folianto
