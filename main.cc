#include <fstream>

#include "CommandLine.h"
#include "Controller.h"
#include "runGui.h"

int main(int argc, char** argv) {
    const CommandLine commandLine(argc, argv);
    if (!commandLine.proceeds())
        return commandLine.exitStatus();
    int status = 0;
    try {
        Controller controller;
        runGui(&controller, argc, argv);
    } catch (...) {
        std::ofstream log("log.txt", std::ios::app);
        log << "an unexpected error occured";
        // A run that ends in a failure does not report success.
        status = 1;
    }
    return status;
}
