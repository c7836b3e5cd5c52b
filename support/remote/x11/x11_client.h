#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

// What an outside X client needs to drive another program's windows the way
// a user and a window manager would: ask a window to close, read the
// clipboard, learn which process a window belongs to, wait for events with a
// deadline. It finds no windows by itself and presses no keys: tests do that
// with xdotool and xprop.
namespace x11 {

using Clock = std::chrono::steady_clock;

// A connection to the X server that DISPLAY names, closed on destruction.
class Connection {
public:
    // Throws std::runtime_error when the server cannot be reached.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* get() const { return display_; }

private:
    Display* display_;
};

// Takes the next event from the server into `event`. Returns false when none
// arrives before `deadline`; never blocks past it.
bool NextEvent(Display* display, XEvent& event, Clock::time_point deadline);

// Asks `window` to close as a window manager's close box does, with a
// WM_DELETE_WINDOW client message, so the program closes it itself (it is
// not destroyed behind the program's back). Throws std::runtime_error when
// the window does not list WM_DELETE_WINDOW in its WM_PROTOCOLS.
void RequestClose(Display* display, Window window);

// Asks the window manager to make `window` full screen, as a user's
// request through the manager would (an EWMH _NET_WM_STATE message to the
// root window). Throws std::runtime_error when the message cannot be sent.
void RequestFullScreen(Display* display, Window window);

// The text that the owner of the CLIPBOARD selection offers as UTF8_STRING.
// nullopt when no client owns it, the owner refuses, or no answer comes
// before `timeout` has passed.
std::optional<std::string> ReadClipboard(Display* display, std::chrono::milliseconds timeout);

// The process id a window announces in _NET_WM_PID; 0 when it has none.
long WindowPid(Display* display, Window window);

}  // namespace x11
