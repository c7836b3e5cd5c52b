#pragma once

#include <QWidget>

namespace backend::qt {

// True when the window system draws no title bar that suits a fixed
// window, so that a form's window draws its own: under Wayland, where Qt's
// client-side decoration cuts a short window's caption and offers
// minimising, maximising and resizing whatever the window's flags and size.
bool DrawsOwnTitleBar();

// The title bar a frameless form's window draws at its top: the caption in
// the window's font, bold, and a close box, in the window's colours.
// Pressing on it moves the window through the compositor; it offers no
// minimising, maximising or resizing, and takes no keyboard focus. It does
// not place itself: the form puts it above its client area, as high as its
// size hint.
class TitleBar final : public QWidget {
public:
    TitleBar(const QString& caption, QWidget& window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace backend::qt
