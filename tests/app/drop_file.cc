// Drops a file on a window as a file manager does, through the XDND protocol (version 5): the
// file's URI offered as text/uri-list from a window of this program, entered, moved over the
// window's middle, dropped, the selection served when the target asks for it, and the end
// awaited. Usage: drop_file [--hover] WINDOW-ID FILE-URI (DISPLAY names the display). Status 0
// when the target accepted the drop and said it is finished, 1 otherwise. With --hover the file
// is only held over the window: once the target accepts it, "hovering" is printed, and when a
// line (or the end) comes on standard input the drag leaves without a drop; status 0 then.

// Before X11's headers, whose macros (None, Bool) Google Test's headers would take for their own.
#include "tests/support/WaitUntil.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace folianto {

namespace {

Display* display;
Window source;

Atom atom(const char* name) {
    return XInternAtom(display, name, False);
}

void send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The next event, or false when none comes.
bool nextEvent(XEvent& event) {
    const auto came = waitUntil(
        "an event from the display", [] { return XPending(display) > 0; },
        [] {
            pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
            ::poll(&descriptor, 1, 100);
        });
    if (!came) {
        std::fprintf(stderr, "drop_file: %s\n", came.message());
        return false;
    }
    XNextEvent(display, &event);
    return true;
}

// The server's time now: a property change on the source window brings it.
Time serverTime() {
    XChangeProperty(display, source, atom("FOLIANTO_DROP_TIME"), XA_STRING, 8, PropModeAppend,
                    nullptr, 0);
    XEvent event;
    while (nextEvent(event))
        if (event.type == PropertyNotify)
            return event.xproperty.time;
    return CurrentTime;
}

} // namespace

} // namespace folianto

using namespace folianto;

int main(int argc, char** argv) {
    const bool hover = argc == 4 && std::string(argv[1]) == "--hover";
    if (hover)
        ++argv;
    if (argc != (hover ? 4 : 3)) {
        std::fprintf(stderr, "usage: drop_file [--hover] WINDOW-ID FILE-URI\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "drop_file: cannot open the display\n");
        return 1;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const std::string uris = std::string(argv[2]) + "\r\n";
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);
    const Time time = serverTime();
    XSetSelectionOwner(display, atom("XdndSelection"), source, time);

    XWindowAttributes attributes{};
    XGetWindowAttributes(display, target, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);

    const long uriList = static_cast<long>(atom("text/uri-list"));
    send(target, "XdndEnter", 5L << 24, uriList, 0, 0);
    send(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | y, static_cast<long>(time),
         static_cast<long>(atom("XdndActionCopy")));
    bool accepted = false, dropped = false;
    XEvent event;
    while (nextEvent(event)) {
        if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
            accepted = (event.xclient.data.l[1] & 1) != 0;
            if (!accepted) {
                send(target, "XdndLeave", 0, 0, 0, 0);
                std::fprintf(stderr, "drop_file: the window refuses the drop\n");
                return 1;
            }
            if (hover) {
                std::printf("hovering\n");
                std::fflush(stdout);
                char line[16];
                if (!std::fgets(line, sizeof line, stdin)) {
                    // The end of the input is the word to leave too.
                }
                send(target, "XdndLeave", 0, 0, 0, 0);
                XCloseDisplay(display);
                return 0;
            }
            if (!dropped) {
                send(target, "XdndDrop", 0, static_cast<long>(time), 0, 0);
                dropped = true;
            }
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            if (request.target == static_cast<Atom>(uriList)) {
                XChangeProperty(display, request.requestor, request.property, request.target, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uris.data()),
                                static_cast<int>(uris.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == atom("XdndFinished")) {
            XCloseDisplay(display);
            return accepted ? 0 : 1;
        }
    }
    std::fprintf(stderr, "drop_file: the window never finished the drop\n");
    return 1;
}
