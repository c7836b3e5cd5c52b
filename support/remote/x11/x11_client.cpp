/*
 * Works on other clients' windows over one Xlib connection: `Connection` owns the display pointer
 * and the free functions borrow it. Requests to close or fill the screen go out as client messages
 * followed by XSync, so on return the server has handled the message, but the program may not have
 * reacted yet. The clipboard read asks the selection's owner for text and waits in `NextEvent` for
 * the answer, on the same event queue the caller uses.
 */
#include "support/remote/x11/x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <stdexcept>

namespace x11 {

Connection::Connection() : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
}

// The constructor throws on a null display, so this never runs with one.
Connection::~Connection() { XCloseDisplay(display_); }

bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline)
{
    // XPending also flushes buffered requests, without which an awaited answer might never come.
    // It is asked again after each wake-up because readable data need not hold an event.
    while (XPending(display) == 0) {
        // Rounds down to whole milliseconds: 0.6 ms left counts as 0 and ends the wait. An event
        // already queued is returned even after the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd server{ConnectionNumber(display), POLLIN, 0};
        if (poll(&server, 1, static_cast<int>(left.count())) < 0)
            return false;
    }
    XNextEvent(display, &event);
    return true;
}

void RequestClose(Display* display, Window window)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Atom* listed = nullptr;
    int count = 0;
    bool takesPart = false;
    // When the property is absent, `takesPart` stays false and the throw below follows.
    if (XGetWMProtocols(display, window, &listed, &count) != 0) {
        for (int i = 0; i < count; ++i)
            takesPart = takesPart || listed[i] == deleteWindow;
        XFree(listed);
    }
    if (!takesPart)
        throw std::runtime_error("the window does not take WM_DELETE_WINDOW");

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(deleteWindow);
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    if (XSendEvent(display, window, False, NoEventMask, &message) == 0)
        throw std::runtime_error("XSendEvent failed");
    XSync(display, False);
}

void RequestFullScreen(Display* display, Window window)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    message.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    message.xclient.data.l[3] = 2;  // from a pager: the user's own request
    // Sent to the root window under the masks a window manager selects there; `window` only names
    // the subject.
    if (XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &message) == 0)
        throw std::runtime_error("XSendEvent failed");
    XSync(display, False);
}

std::optional<std::string> ReadClipboard(Display* display, std::chrono::milliseconds timeout)
{
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom target = XInternAtom(display, "CABLE_CLIPBOARD_TEXT", False);
    if (XGetSelectionOwner(display, clipboard) == None)
        return std::nullopt;

    // The owner writes its answer into a property of a window of ours.
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, clipboard, utf8, target, requestor, CurrentTime);

    std::optional<std::string> text;
    const auto deadline = Clock::now() + timeout;
    XEvent event;
    while (NextEvent(display, event, deadline)) {
        // Other events are taken off the queue and dropped, so a caller cannot find them there
        // later.
        if (event.type != SelectionNotify || event.xselection.requestor != requestor)
            continue;
        if (event.xselection.property == None)
            break;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long bytesLeft = 0;
        unsigned char* data = nullptr;
        // Small texts only: a reply in increments (type INCR) counts as refused.
        if (XGetWindowProperty(display, requestor, target, 0, 1L << 20, True, AnyPropertyType, &type, &format, &items,
                               &bytesLeft, &data) == Success) {
            // With format 8, `items` counts bytes. An empty text still gives a string, not
            // nullopt.
            if (type == utf8 && format == 8)
                text = std::string(reinterpret_cast<const char*>(data), items);
            if (data != nullptr)
                XFree(data);
        }
        break;
    }
    XDestroyWindow(display, requestor);
    return text;
}

long WindowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytesLeft = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &bytesLeft,
                           &data) == Success) {
        // Xlib returns format-32 items as `long`, even where that is 64 bits wide, hence the cast.
        // Without the property the type is None and the result stays 0.
        if (type == XA_CARDINAL && format == 32 && items == 1)
            pid = *reinterpret_cast<const long*>(data);
        if (data != nullptr)
            XFree(data);
    }
    return pid;
}

}  // namespace x11
