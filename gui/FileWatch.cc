#include "gui/FileWatch.h"

#include <glib.h>
#include <glibmm/main.h>

namespace {

// Events come in bursts (a write, then its close, a rename): one call after the last.
constexpr unsigned settleMilliseconds = 100;

} // namespace

FileWatch::FileWatch(const std::string& fileName, std::function<void()> changed)
    : changed(std::move(changed)) {
    auto file = Gio::File::create_for_path(fileName);
    name = file->get_basename();
    auto handler = sigc::mem_fun(*this, &FileWatch::onEvent);
    try {
        fileMonitor = file->monitor_file(Gio::FILE_MONITOR_WATCH_MOVES);
        fileMonitor->signal_changed().connect(handler);
    } catch (const Glib::Error&) {
        // The folder's watch still sees the file come and go.
    }
    try {
        if (auto folder = file->get_parent()) {
            folderMonitor = folder->monitor_directory(Gio::FILE_MONITOR_WATCH_MOVES);
            folderMonitor->signal_changed().connect(handler);
        }
    } catch (const Glib::Error&) {
        // Without a watch the window keeps up at the next save only.
    }
}

FileWatch::~FileWatch() {
    pending.disconnect();
    for (auto& monitor : {fileMonitor, folderMonitor})
        if (monitor)
            monitor->cancel();
}

void FileWatch::onEvent(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                        Gio::FileMonitorEvent) {
    bool ours = (file && file->get_basename() == name) || (other && other->get_basename() == name);
    if (!ours)
        return;
    pending.disconnect();
    pending = Glib::signal_timeout().connect(sigc::mem_fun(*this, &FileWatch::onSettled),
                                             settleMilliseconds);
}

bool FileWatch::onSettled() {
    // Inside a handler's nested wait the window is not idle: try again a little later.
    if (g_main_depth() > 1)
        return true;
    changed();
    return false;
}
