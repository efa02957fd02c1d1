#pragma once

#include <string>

namespace folianto {

// The program's command line. Its own options are --help, --version, --import, --export and
// --format; GTK's (such as --display) are read by GTK. Arguments that are not
// options are ignored. The help and the refusals are in the user's language.
class CommandLine {
public:
    // Reads the options and takes GTK's out of argc and argv, through GLib's GOptionContext. This
    // starts GTK without opening a display. For --help or --version it prints the help or the
    // version on standard output; for an option it does not know, one line on standard error. It
    // touches no file.
    CommandLine(int& argc, char**& argv);

    // Whether the program goes on to open its window.
    bool proceeds() const;
    // The file of --import or --export, when one was given: the program then moves books in
    // or out with no window (GTK is not started for it) and ends. Empty otherwise.
    const std::string& importFile() const;
    const std::string& exportFile() const;
    // The layout --format names for --export: "folianto" unless given.
    const std::string& exportFormat() const;
    // The exit status of a run that ends here: 0 after the help or the version, 2 after an
    // option that is not known or lacks its value.
    int exitStatus() const;

private:
    int status = -1;
    std::string importing;
    std::string exporting;
    std::string format = "folianto";
};

}  // namespace folianto
