#pragma once

#include <QWidget>

namespace backend::qt {

// True under Wayland, where the program's windows draw their own title
// bar: Qt's client-side decoration cuts a short window's caption and offers
// minimising, maximising and resizing whatever the window's flags and size.
// A compositor there may also maximise a fixed window all the same, and end
// the connection of one that keeps its size.
bool UnderWayland();

// True when `event` tells that `window` has been maximised or made full
// screen, which a window manager may do to a fixed window all the same.
bool Stretched(const QWidget& window, const QEvent& event);

// Makes `window`, a top-level widget not shown yet, frameless with a title
// bar of its own across its top (TitleBar, captioned with the window's
// title); returns the bar's height, which the window keeps free of its
// contents.
int AddOwnTitleBar(QWidget& window);

// The title bar a frameless window draws at its top: the caption in the
// window's font, bold, and a close box, in the window's colours. Pressing
// on it moves the window through the compositor; it offers no minimising,
// maximising or resizing, and takes no keyboard focus. It keeps itself as
// wide as the window, and as high as its size hint.
class TitleBar final : public QWidget {
public:
    TitleBar(const QString& caption, QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace backend::qt
