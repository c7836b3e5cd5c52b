#pragma once

class QWidget;

// What the window manager is told about a top-level widget beyond what Qt
// says, on X11 only: elsewhere it does nothing. Takes a widget whose native
// window exists and is not mapped yet.
namespace backend::qt {

// No taskbar entry of its own, for a window owned by another.
void LeaveOffTaskbar(QWidget& window);

}  // namespace backend::qt
