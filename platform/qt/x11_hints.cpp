/*
 * Marks a window to be left off the taskbar by writing its X11 state property over Qt's own
 * connection. Without such a connection, or when either atom can't be had, LeaveOffTaskbar returns
 * with the property untouched.
 */
#include "x11_hints.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace backend::qt {
namespace {

xcb_connection_t* Connection()
{
    // Null when Qt runs on another platform, such as Wayland. The connection stays Qt's and must
    // not be closed here.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The atom of `name`; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    // xcb allocates replies with malloc, so free() must release them.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

void LeaveOffTaskbar(QWidget& window)
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    // Appended: Qt keeps the states it finds when it maps the window.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window.winId()), state,
                        XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    // xcb buffers requests; this sends the change now.
    xcb_flush(connection);
}

}  // namespace backend::qt
