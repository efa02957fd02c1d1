#pragma once

#include <functional>
#include <string>

#include <giomm/file.h>
#include <giomm/filemonitor.h>
#include <glibmm/refptr.h>
#include <sigc++/connection.h>

// Watches one file, and its folder since a file replaced by a rename is a new one, and calls
// back shortly after the file changed, once the main loop is idle: never while a message box
// or another nested wait runs inside a handler.
class FileWatch {
public:
    FileWatch(const std::string& fileName, std::function<void()> changed);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

private:
    void onEvent(const Glib::RefPtr<Gio::File>& file, const Glib::RefPtr<Gio::File>& other,
                 Gio::FileMonitorEvent event);
    bool onSettled();

    std::string name;
    std::function<void()> changed;
    Glib::RefPtr<Gio::FileMonitor> fileMonitor;
    Glib::RefPtr<Gio::FileMonitor> folderMonitor;
    sigc::connection pending;
};
