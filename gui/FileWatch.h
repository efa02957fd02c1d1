#pragma once

#include <functional>
#include <memory>
#include <string>

#include <giomm/file.h>
#include <giomm/filemonitor.h>
#include <glibmm/refptr.h>
#include <sigc++/connection.h>

namespace folianto {

class PolledFile;

// Watches one file through GIO's GFileMonitor, and its folder too, since a file replaced by a
// rename is a new one. It calls back shortly after the file changed, once GLib's main loop is idle:
// never while a message box or another nested wait runs inside a handler. When the file is a
// symbolic link, the file it names and that file's folder are watched as well (and again when the
// link changes). On a folder that other machines write to, whose saves no watch of this machine
// hears, the file is also looked at every two seconds (PolledFile).
class FileWatch {
public:
    // fileSavedTo tells, each time it is asked, the file that the saves of fileName write to: the
    // file its links name (Controller::fileSavedTo); fileName itself, or empty, when it
    // is no link. changed returns false when the change could not be taken in now: a poll
    // then calls it again at its next look.
    FileWatch(const std::string& fileName, std::function<std::string()> fileSavedTo,
              std::function<bool()> changed);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

private:
    // A file and its folder, watched for changes of that file.
    struct Watched {
        std::string path;
        std::string name;
        Glib::RefPtr<Gio::FileMonitor> fileMonitor;
        Glib::RefPtr<Gio::FileMonitor> folderMonitor;
    };

    void watch(Watched& watched, const std::string& path);
    static void stop(Watched& watched);
    // Watches the file that the link names, when it is one and names another than before.
    void followLink();
    void onEvent(const std::string& name, const Glib::RefPtr<Gio::File>& file,
                 const Glib::RefPtr<Gio::File>& other, Gio::FileMonitorEvent event);
    // Calls back once the events have gone quiet.
    void soon();
    bool onQuiet();
    // Polls the file when it, or the file its links name, lies in a shared folder.
    void pollWhereShared();
    bool onPoll();

    std::string fileName;
    std::function<std::string()> fileSavedTo;
    std::function<bool()> changed;
    Watched itself;
    Watched target;
    sigc::connection pending;
    std::unique_ptr<PolledFile> polled;
    sigc::connection polling;
};

}  // namespace folianto
