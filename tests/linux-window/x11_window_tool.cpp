// x11-window: what the window tests need beyond xdotool and xprop.
//   x11-window close WINDOW      ask the window to close (WM_DELETE_WINDOW)
//   x11-window fullscreen WINDOW ask the window manager to make it full screen
//   x11-window clipboard         print the clipboard's text
// WINDOW is a window id, decimal or 0x-hex. Exit code 0 on success, 1 when
// the request fails, 2 on wrong usage.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "support/remote/x11/x11_client.h"

namespace {

int Close(Display* display, const char* windowId)
{
    x11::RequestClose(display, static_cast<Window>(std::strtoul(windowId, nullptr, 0)));
    return 0;
}

int FullScreen(Display* display, const char* windowId)
{
    x11::RequestFullScreen(display, static_cast<Window>(std::strtoul(windowId, nullptr, 0)));
    return 0;
}

int PrintClipboard(Display* display)
{
    const auto text = x11::ReadClipboard(display, std::chrono::seconds(5));
    if (!text) {
        std::fputs("x11-window: the clipboard holds no text\n", stderr);
        return 1;
    }
    std::fwrite(text->data(), 1, text->size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    try {
        x11::Connection connection;
        if (command == "close" && argc == 3)
            return Close(connection.get(), argv[2]);
        if (command == "fullscreen" && argc == 3)
            return FullScreen(connection.get(), argv[2]);
        if (command == "clipboard" && argc == 2)
            return PrintClipboard(connection.get());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "x11-window: %s\n", failure.what());
        return 1;
    }
    std::fputs("usage: x11-window close WINDOW | x11-window fullscreen WINDOW | x11-window clipboard\n", stderr);
    return 2;
}
