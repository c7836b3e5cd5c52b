/*
 * Gives a window without system decoration a caption and close box, drawn as a child widget.
 * AddOwnTitleBar takes the frame off, then builds the bar, which lays itself out once and
 * afterwards follows the window's width through an event filter. Presses that reach the bar are
 * handed to the windowing system as a move.
 */
#include "title_bar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace backend::qt {

bool UnderWayland() { return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

bool Stretched(const QWidget& window, const QEvent& event)
{
    return event.type() == QEvent::WindowStateChange &&
           (window.windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized));
}

int AddOwnTitleBar(QWidget& window)
{
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
    // The window is the bar's parent and deletes it.
    const auto* bar = new TitleBar(window.windowTitle(), window);
    return bar->height();
}

TitleBar::TitleBar(const QString& caption, QWidget& window) : QWidget(&window)
{
    setObjectName(QStringLiteral("TitleBar"));
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    QFont bold = window.font();
    bold.setBold(true);
    label->setFont(bold);

    auto* close = new QToolButton(this);
    close->setAccessibleName(QStringLiteral("Close"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    QObject::connect(close, &QToolButton::clicked, &window, &QWidget::close);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 1, 1, 1);
    row->setSpacing(2);
    row->addWidget(label, 1);
    row->addWidget(close);
    // Has to come after the layout is filled, since sizeHint() is computed from it; AddOwnTitleBar
    // reads this height at once.
    setGeometry(0, 0, window.width(), sizeHint().height());
    window.installEventFilter(this);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        resize(parentWidget()->width(), height());
    // The base returns false, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // windowHandle() is null until the native window exists.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

}  // namespace backend::qt
