#pragma once

#include <functional>

namespace folianto {

class Controller;

// Starts GTK with the command line (it takes its own options, the rest is ignored),
// opens the window on the controller and serves it until the window is closed. Without a
// display it says so on standard error and throws.
void runGui(Controller* controller, int argc, char** argv);

// Ends a run: the window goes (destroyWindow) while the controller saves the catalogue and
// lets it go (close) in a thread of its own. After Quit has saved, close finds nothing left to
// write; with a large catalogue the window and the catalogue take about as long to go, and
// the user waits for the program to end.
void endRun(Controller& controller, const std::function<void()>& destroyWindow);

}  // namespace folianto
