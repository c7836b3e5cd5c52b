#include "native_form.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>

#include "core/exception.h"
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

// The lines of a memo are the blocks of its document, each line followed by
// a line break, so that an empty list and one empty line differ: "" is an
// empty list, "\n" one empty line, "a\nb" and "a\nb\n" both the two lines
// "a" and "b" (the user may leave the last line open).
class MemoLines final : public TStrings {
public:
    explicit MemoLines(QPlainTextEdit& memo) : memo_(memo) {}

    void Clear() override { memo_.clear(); }

    void Add(std::string_view line) override
    {
        QTextCursor end(memo_.document());
        end.movePosition(QTextCursor::End);
        const QString text = FromUtf8(line) + '\n';
        end.insertText(LastLineOpen() ? '\n' + text : text);
    }

    int Count() const override
    {
        const int blocks = memo_.document()->blockCount();
        return LastLineOpen() ? blocks : blocks - 1;
    }

    std::string Get(int index) const override { return ToUtf8(memo_.document()->findBlockByNumber(index).text()); }

private:
    bool LastLineOpen() const { return !memo_.document()->lastBlock().text().isEmpty(); }

    QPlainTextEdit& memo_;
};

// A control's widget, which it deletes with itself.
class QtControl : public NativeControl {
public:
    explicit QtControl(QWidget* widget) : widget_(widget) {}
    ~QtControl() override { delete widget_; }

    TStrings* Lines() override { return nullptr; }
    void SetFocus() override { widget_->setFocus(Qt::OtherFocusReason); }
    bool Focused() const override { return widget_->hasFocus(); }

protected:
    QPointer<QWidget> widget_;  // null once the form's window has deleted it
};

// A button, label or edit: a widget whose text() is the control's text.
template <class Widget>
class QtTextControl final : public QtControl {
public:
    explicit QtTextControl(Widget* widget) : QtControl(widget) {}
    std::string Text() const override { return ToUtf8(TextWidget()->text()); }
    void SetText(std::string_view text) override { TextWidget()->setText(FromUtf8(text)); }

private:
    Widget* TextWidget() const { return static_cast<Widget*>(widget_.data()); }
};

class QtMemo final : public QtControl {
public:
    explicit QtMemo(QPlainTextEdit* memo) : QtControl(memo), lines_(*memo) {}

    std::string Text() const override
    {
        std::string text;
        for (int i = 0; i < lines_.Count(); ++i)
            text += (i ? "\n" : "") + lines_.Get(i);
        return text;
    }

    void SetText(std::string_view text) override
    {
        static_cast<QPlainTextEdit*>(widget_.data())->setPlainText(FromUtf8(text));
    }

    TStrings* Lines() override { return &lines_; }

private:
    MemoLines lines_;
};

Qt::ScrollBarPolicy ScrollBarPolicy(bool shown) { return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; }

}  // namespace

void FormWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown)
        shown();
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && closed)
        closed();
}

QtForm::QtForm(const FormDefinition& definition)
    : scale_(QGuiApplication::primaryScreen()->logicalDotsPerInch() / definition.pixelsPerInch),
      designedPosition_(Scaled(definition.left), Scaled(definition.top))
{
    window_.setObjectName(FromUtf8(definition.name));
    window_.setWindowTitle(FromUtf8(definition.caption));
    // No minimise or maximise box; with a fixed size the window manager
    // offers no resizing either.
    window_.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window_.setFixedSize(Scaled(definition.clientWidth), Scaled(definition.clientHeight));

    QPalette palette = window_.palette();
    palette.setColor(QPalette::Window, SystemColour(definition.color));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(text, SystemColour(definition.font.color));
    window_.setPalette(palette);
    window_.setAutoFillBackground(true);

    // A negative height is the character height in pixels; a positive one
    // (the cell height) is taken as the same, a little larger than meant.
    // Without the named font, the condensed DejaVu face is the nearest in
    // width, so that the designed sizes still hold their texts.
    QFont font;
    font.setFamilies({FromUtf8(definition.font.name), "DejaVu Sans Condensed"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, Scaled(std::abs(definition.font.height))));
    window_.setFont(font);

    SetPosition(definition.position);
    // Centred again once shown, now with the frame that the window has.
    window_.shown = [this] {
        if (position_ == poScreenCenter)
            SetPosition(position_);
    };
}

std::unique_ptr<NativeControl> QtForm::CreateControl(const ControlDefinition& control, std::function<void()> clicked)
{
    std::unique_ptr<NativeControl> native;
    QWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::Button: {
        auto* button = new QPushButton(FromUtf8(control.text), &window_);
        // No button is the default one, so Enter in an edit runs nothing;
        // auto-default lets Enter activate a button that has the focus, as
        // Space does. Outside a QDialog it makes no button a default.
        button->setAutoDefault(true);
        button->setDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [clicked = std::move(clicked)] { clicked(); });
        native = std::make_unique<QtTextControl<QPushButton>>(button);
        widget = button;
        break;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(FromUtf8(control.text), &window_);
        native = std::make_unique<QtTextControl<QLineEdit>>(edit);
        widget = edit;
        break;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(&window_);
        label->setTextFormat(Qt::PlainText);
        label->setText(FromUtf8(control.text));
        native = std::make_unique<QtTextControl<QLabel>>(label);
        widget = label;
        break;
    }
    case ControlKind::Memo: {
        auto* memo = new QPlainTextEdit(&window_);
        memo->setTabChangesFocus(true);
        // The inner margin of a native multi-line edit, not Qt's wider 4 pixels.
        memo->document()->setDocumentMargin(Scaled(2));
        memo->setLineWrapMode(control.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        memo->setHorizontalScrollBarPolicy(
            ScrollBarPolicy(control.scrollBars == ssHorizontal || control.scrollBars == ssBoth));
        memo->setVerticalScrollBarPolicy(
            ScrollBarPolicy(control.scrollBars == ssVertical || control.scrollBars == ssBoth));
        native = std::make_unique<QtMemo>(memo);
        for (const std::string& line : control.lines)
            native->Lines()->Add(line);
        widget = memo;
        break;
    }
    }

    widget->setObjectName(FromUtf8(control.name));
    QRect bounds(Scaled(control.left), Scaled(control.top), Scaled(control.width), Scaled(control.height));
    if (control.kind == ControlKind::Label) {
        // A label is at least as wide as its text, growing to the right,
        // so that a font wider than the designed one is not cut off.
        bounds.setWidth(
            std::max(bounds.width(), QFontMetrics(widget->font()).horizontalAdvance(FromUtf8(control.text))));
    }
    widget->setGeometry(bounds);
    widget->setVisible(control.visible);

    if (control.tabOrder >= 0) {
        const auto stop = std::make_pair(control.tabOrder, widget);
        tabStops_.insert(std::upper_bound(tabStops_.begin(), tabStops_.end(), stop,
                                          [](const auto& a, const auto& b) { return a.first < b.first; }),
                         stop);
        ChainTabOrder();
    } else {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    return native;
}

void QtForm::SetPosition(TPosition position)
{
    position_ = position;
    if (position == poScreenCenter) {
        // Before the window is shown its frame is its client area.
        const QRect screen = window_.screen()->geometry();
        const QSize frame = window_.frameGeometry().size();
        window_.move(screen.x() + (screen.width() - frame.width()) / 2,
                     screen.y() + (screen.height() - frame.height()) / 2);
    } else {
        window_.move(designedPosition_);
    }
}

std::string QtForm::Caption() const { return ToUtf8(window_.windowTitle()); }

void QtForm::Close() { window_.close(); }

int QtForm::Scaled(int designPixels) const { return static_cast<int>(std::lround(designPixels * scale_)); }

void QtForm::ChainTabOrder()
{
    for (std::size_t i = 1; i < tabStops_.size(); ++i)
        QWidget::setTabOrder(tabStops_[i - 1].second, tabStops_[i].second);
}

}  // namespace backend::qt
