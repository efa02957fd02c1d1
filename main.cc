#include <fstream>

#include "Controller.h"
#include "runGui.h"

int main(int argc, char** argv) {
    try {
        Controller controller;
        runGui(&controller, argc, argv);
    } catch (...) {
        std::ofstream log("log.txt", std::ios::app);
        log << "an unexpected error occured";
    }
    return 0;
}
