#include <malloc.h>
#include <signal.h>

#include "app/CommandLine.h"
#include "app/TextDomain.h"
#include "app/TransferCommand.h"
#include "core/Controller.h"
#include "core/FailureLog.h"
#include "core/Messages.h"
#include "gui/SessionEnd.h"
#include "gui/runGui.h"

using namespace folianto;

int main(int argc, char** argv) {
    // Before any thread starts: the session's signals are read by the main loop, and none
    // cuts off the last save.
    SessionEnd::holdSignals();
    // Past a file-size limit a write is to fail, so that the save can report it and keep the
    // old file, rather than end the program.
    ::signal(SIGXFSZ, SIG_IGN);
    // Each refresh lets go of its copy of the books, a million small blocks at a time, in a
    // thread of its own. Kept in the allocator's fast bins, they would all be merged by the next
    // large request, on the user's thread; without fast bins the freeing thread merges them.
    ::mallopt(M_MXFAST, 0);
    useTextDomain();
    const CommandLine commandLine(argc, argv);
    if (!commandLine.proceeds())
        return commandLine.exitStatus();
    // An import or an export opens no window and needs no display.
    if (!commandLine.importFile().empty() || !commandLine.exportFile().empty()) {
        // Ctrl+C stops it as it stops any command; the catalogue stays whole either way.
        SessionEnd::releaseSignals();
        return transferCommand::run(commandLine);
    }
    int status = 0;
    try {
        Controller controller;
        runGui(&controller, argc, argv);
        // The catalogue could not be saved at the end: standard output says so.
        if (!controller.savedAtClose())
            status = 1;
    } catch (...) {
        failureLog::append(messages::unexpectedError);
        // A run that ends in a failure does not report success.
        status = 1;
    }
    return status;
}
