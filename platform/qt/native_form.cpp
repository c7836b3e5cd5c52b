#include "native_form.h"

#include <algorithm>
#include <cmath>

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include "core/exception.h"
#include "memo_lines.h"
#include "title_bar.h"
#include "utf8.h"

namespace backend::qt {
namespace {

// A system colour as the application's palette has it.
QColor SystemColour(TColor colour)
{
    const QPalette palette = QApplication::palette();
    switch (colour) {
    case clBtnFace:
        return palette.color(QPalette::Button);
    case clWindow:
        return palette.color(QPalette::Base);
    case clWindowText:
        return palette.color(QPalette::WindowText);
    }
    throw Exception("unknown system colour " + std::to_string(colour));
}

// A control's widget, which it deletes with itself.
template <class Interface>
class QtControl : public Interface {
public:
    explicit QtControl(QWidget* widget) : widget_(widget) {}
    ~QtControl() override { delete widget_; }

protected:
    QPointer<QWidget> widget_;  // null once the form's window has deleted it
};

class QtEdit final : public QtControl<NativeEdit> {
public:
    explicit QtEdit(QLineEdit* edit) : QtControl(edit) {}
    std::string Text() const override { return ToUtf8(Edit().text()); }

private:
    QLineEdit& Edit() const { return *static_cast<QLineEdit*>(widget_.data()); }
};

class QtMemo final : public QtControl<NativeMemo> {
public:
    explicit QtMemo(QPlainTextEdit* memo) : QtControl(memo), lines_(*memo) {}
    TStrings& Lines() override { return lines_; }

private:
    MemoLines lines_;
};

// A single-line edit takes only the first line of a paste or a drop. The
// user's edit `text` has line breaks only from what was inserted, which
// ends at the cursor: from the first line break to the cursor goes. "a|b"
// with "207\n68.1" pasted is "a207b".
void KeepFirstLine(QLineEdit& edit, const QString& text)
{
    const qsizetype lineBreak = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    const int cursor = edit.cursorPosition();
    if (lineBreak < 0 || cursor <= lineBreak)
        return;
    edit.setText(text.left(lineBreak) + text.mid(cursor));
    edit.setCursorPosition(static_cast<int>(lineBreak));
}

// A form's window is a frame to a screen reader, named by its title, where
// a plain widget would be a "filler".
QAccessibleInterface* FormWindowAccessible(const QString&, QObject* object)
{
    auto* window = dynamic_cast<FormWindow*>(object);
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

Qt::ScrollBarPolicy ScrollBarPolicy(bool shown) { return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; }

}  // namespace

void FormWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOrMoved)
        shownOrMoved();
}

void FormWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (shownOrMoved)
        shownOrMoved();
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && closed)
        closed();
}

void FormWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (Stretched(*this, *event)) {
        setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized));
        // Shown anew under Wayland, before it draws at its old size in the
        // maximised state (title_bar.h).
        if (UnderWayland()) {
            hide();
            show();
        }
    }
}

bool HasFontFamily(const QString& family) { return !QFontDatabase::styles(family).isEmpty(); }

// One family, looked up here: a second one would have Qt work out its
// fallback fonts for missing glyphs as soon as the font is loaded, where
// with one it does so only when a glyph is missing.
QFont FormFont(const FontDefinition& font)
{
    const QString family = FromUtf8(font.name);
    QFont result(HasFontFamily(family) ? family : QStringLiteral("DejaVu Sans Condensed"));
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(std::max(1, std::abs(font.height)));
    return result;
}

void ShowFormsAsFrames() { QAccessible::installFactory(FormWindowAccessible); }

QtForm::QtForm(const FormDefinition& definition, const FormLayout& layout) : layout_(layout)
{
    window_.setObjectName(FromUtf8(definition.name));
    window_.setWindowTitle(FromUtf8(definition.caption));
    // No minimise or maximise box; with a fixed size the window manager
    // offers no resizing either.
    window_.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    QPalette palette = window_.palette();
    palette.setColor(QPalette::Window, SystemColour(definition.color));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(text, SystemColour(definition.font.color));
    window_.setPalette(palette);
    window_.setAutoFillBackground(true);
    window_.setFont(FormFont(layout.font));
    if (UnderWayland())
        clientTop_ = AddOwnTitleBar(window_);
    window_.setFixedSize(layout.clientWidth, clientTop_ + layout.clientHeight);

    SetPosition(definition.position);
    // A window manager tells the frame it puts around the window only once
    // the window is shown, and moves the window then.
    // A frame that goes away again is a full screen on its way in, which
    // the window turns down: the window stays where it was.
    window_.shownOrMoved = [this] {
        const QMargins frame = FrameMargins();
        if (position_ == poScreenCenter && !frame.isNull() && frame != placedWith_)
            SetPosition(position_);
    };
}

std::unique_ptr<NativeControl> QtForm::CreateButton(const ControlDefinition& control, const ControlLayout& place,
                                                    std::function<void()> clicked)
{
    auto* button = new QPushButton(FromUtf8(control.text), &window_);
    // No button is the default one, so Enter in an edit runs nothing;
    // auto-default lets Enter activate a button that has the focus, as
    // Space does. Outside a QDialog it makes no button a default.
    button->setAutoDefault(true);
    button->setDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [clicked = std::move(clicked)] { clicked(); });
    Place(button, control, place);
    return std::make_unique<QtControl<NativeControl>>(button);
}

std::unique_ptr<NativeControl> QtForm::CreateLabel(const ControlDefinition& control, const ControlLayout& place)
{
    auto* label = new QLabel(&window_);
    label->setTextFormat(Qt::PlainText);
    label->setText(FromUtf8(control.text));
    Place(label, control, place);
    return std::make_unique<QtControl<NativeControl>>(label);
}

std::unique_ptr<NativeEdit> QtForm::CreateEdit(const ControlDefinition& control, const ControlLayout& place)
{
    auto* edit = new QLineEdit(FromUtf8(control.text), &window_);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) { KeepFirstLine(*edit, text); });
    Place(edit, control, place);
    return std::make_unique<QtEdit>(edit);
}

std::unique_ptr<NativeMemo> QtForm::CreateMemo(const ControlDefinition& control, const ControlLayout& place)
{
    auto* memo = new QPlainTextEdit(&window_);
    memo->setTabChangesFocus(true);
    // The inner margin of a native multi-line edit, not Qt's wider 4 pixels.
    memo->document()->setDocumentMargin(layout_.scale(2));
    memo->setLineWrapMode(control.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo->setHorizontalScrollBarPolicy(
        ScrollBarPolicy(control.scrollBars == ssHorizontal || control.scrollBars == ssBoth));
    memo->setVerticalScrollBarPolicy(ScrollBarPolicy(control.scrollBars == ssVertical || control.scrollBars == ssBoth));
    auto native = std::make_unique<QtMemo>(memo);
    for (const std::string& line : control.lines)
        native->Lines().Add(line);
    Place(memo, control, place);
    return native;
}

void QtForm::Place(QWidget* widget, const ControlDefinition& control, const ControlLayout& place)
{
    widget->setObjectName(FromUtf8(control.name));
    if (!control.accessibleName.empty())
        widget->setAccessibleName(FromUtf8(control.accessibleName));
    widget->setGeometry(place.bounds.left, clientTop_ + place.bounds.top, place.bounds.width, place.bounds.height);
    widget->setVisible(control.visible);
    if (!place.tabStop)
        widget->setFocusPolicy(Qt::NoFocus);
    widgets_.push_back(widget);
}

void QtForm::SetTabOrder(const std::vector<std::size_t>& stops)
{
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(widgets_.at(stops[i - 1]), widgets_.at(stops[i]));
}

void QtForm::SetPosition(TPosition position)
{
    position_ = position;
    placedWith_ = FrameMargins();
    const QRect work = window_.screen()->availableGeometry();
    const Point corner = FramePosition(
        layout_, position, {placedWith_.left(), placedWith_.top(), placedWith_.right(), placedWith_.bottom()},
        {work.x(), work.y(), work.width(), work.height()});
    // A top-level widget's position is that of its frame.
    window_.move(corner.x, corner.y);
}

// Before the window manager has framed the window, none.
QMargins QtForm::FrameMargins() const
{
    return window_.windowHandle() ? window_.windowHandle()->frameMargins() : QMargins();
}

}  // namespace backend::qt
