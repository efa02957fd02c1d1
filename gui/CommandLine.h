#pragma once

// The program's command line. Its own options are --help and --version; the toolkit's (such
// as --display) are read by the toolkit. Arguments that are not options are ignored.
class CommandLine {
public:
    // Reads the options and takes the toolkit's out of argc and argv, starting the toolkit
    // without opening a display. For --help or --version it prints the help or the version on
    // standard output; for an option it does not know, one line on standard error. It touches
    // no file.
    CommandLine(int& argc, char**& argv);

    // Whether the program goes on to open its window.
    bool proceeds() const;
    // The exit status of a run that ends here: 0 after the help or the version, 2 after an
    // option that is not known or lacks its value.
    int exitStatus() const;

private:
    int status = -1;
};
