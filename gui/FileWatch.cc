#include "gui/FileWatch.h"

#include <utility>

#include <glib.h>
#include <glibmm/main.h>

#include "core/PolledFile.h"
#include "core/SharedFolder.h"

namespace folianto {

namespace {

// Events come in bursts (a write, then its close, a rename): one call after the last.
constexpr unsigned quietMilliseconds = 100;
// How often a file in a shared folder is looked at: another machine's book shows within it, and
// a look costs an open, two one-byte reads and a status, whatever the file's size.
constexpr unsigned pollMilliseconds = 2000;

// The folder a file lies in.
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

FileWatch::FileWatch(const std::string& fileName, std::function<std::string()> fileSavedTo,
                     std::function<bool()> changed)
    : fileName(fileName), fileSavedTo(std::move(fileSavedTo)), changed(std::move(changed)) {
    watch(itself, fileName);
    followLink();
    pollWhereShared();
}

FileWatch::~FileWatch() {
    polling.disconnect();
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
    std::string resolved = fileSavedTo();
    if (resolved == fileName || resolved.empty())
        resolved.clear();
    if (resolved == target.path)
        return;
    stop(target);
    if (!resolved.empty())
        watch(target, resolved);
}

void FileWatch::pollWhereShared() {
    bool shared = sharedFolder::isShared(folderOf(fileName)) ||
                  (!target.path.empty() && sharedFolder::isShared(folderOf(target.path)));
    if (shared == static_cast<bool>(polled))
        return;
    polling.disconnect();
    polled.reset();
    if (!shared)
        return;
    polled = std::make_unique<PolledFile>(fileName);
    polled->changed(); // the first look, which the next ones compare with
    polling =
        Glib::signal_timeout().connect(sigc::mem_fun(*this, &FileWatch::onPoll), pollMilliseconds);
}

bool FileWatch::onPoll() {
    if (polled && polled->changed())
        soon();
    return true;
}

void FileWatch::onEvent(const std::string& name, const Glib::RefPtr<Gio::File>& file,
                        const Glib::RefPtr<Gio::File>& other, Gio::FileMonitorEvent) {
    bool ours = (file && file->get_basename() == name) || (other && other->get_basename() == name);
    if (!ours)
        return;
    soon();
}

void FileWatch::soon() {
    pending.disconnect();
    pending = Glib::signal_timeout().connect(sigc::mem_fun(*this, &FileWatch::onQuiet),
                                             quietMilliseconds);
}

bool FileWatch::onQuiet() {
    // Inside a handler's nested wait the window is not idle: try again a little later.
    if (g_main_depth() > 1)
        return true;
    followLink();
    pollWhereShared();
    if (!changed() && polled)
        polled->unseen();
    return false;
}

}  // namespace folianto
