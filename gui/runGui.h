#pragma once

class Controller;

// Starts the toolkit with the command line (it takes its own options, the rest is ignored),
// opens the window on the controller and serves it until the window is closed. Without a
// display it says so on standard error and throws.
void runGui(Controller* controller, int argc, char** argv);
