#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFont>
#include <QMargins>
#include <QWidget>

#include "platform/backend.h"

namespace backend::qt {

// The top-level widget of a form. It reports its showing, moving (a window
// manager's frame arrives with a move) and closing, and turns down full
// screen and maximising, which a window manager may offer a fixed window
// all the same (under Wayland by showing the window anew); it lays out and
// decides nothing else itself.
class FormWindow final : public QWidget {
public:
    std::function<void()> shownOrMoved;  // empty: nothing to tell
    std::function<void()> closed;  // empty: nothing to tell

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// Makes screen readers see each form's window as a frame named by its
// title; once, after the application object is made.
void ShowFormsAsFrames();

// True when the font database has faces of `family` (what fontconfig
// would put in place of a missing family does not count).
bool HasFontFamily(const QString& family);

// The form's font: the definition's family, or the condensed DejaVu face,
// which is the nearest in width, where that family is missing; the height
// in pixels (a negative height is the character height; a positive one, the
// cell height, is taken as the same, a little larger than meant).
QFont FormFont(const FontDefinition& font);

// A form as a Qt widget: a fixed-size normal top-level window with a title
// bar, a system menu and a close box (under Wayland a frameless one with a
// title bar of its own, title_bar.h), in the definition's colours and font,
// its controls where the layout puts them (in logical pixels: Qt's device
// pixel ratio adds its scale factor on top). It does not show itself:
// Backend::Run does that. Centred, it centres again when the window
// manager's frame around it changes.
class QtForm final : public NativeForm {
public:
    QtForm(const FormDefinition& definition, const FormLayout& layout);

    std::unique_ptr<NativeControl> CreateButton(const ControlDefinition& control, const ControlLayout& place,
                                                std::function<void()> clicked) override;
    std::unique_ptr<NativeControl> CreateLabel(const ControlDefinition& control, const ControlLayout& place) override;
    std::unique_ptr<NativeEdit> CreateEdit(const ControlDefinition& control, const ControlLayout& place) override;
    std::unique_ptr<NativeMemo> CreateMemo(const ControlDefinition& control, const ControlLayout& place) override;
    void SetTabOrder(const std::vector<std::size_t>& stops) override;
    void SetPosition(TPosition position) override;

    FormWindow& Window() { return window_; }

private:
    // Names, places and shows a control's widget, in creation order.
    void Place(QWidget* widget, const ControlDefinition& control, const ControlLayout& place);
    QMargins FrameMargins() const;

    FormWindow window_;
    FormLayout layout_;
    TPosition position_ = poDesigned;
    QMargins placedWith_;  // the frame the last SetPosition reckoned with
    int clientTop_ = 0;  // the height of the window's own title bar above the controls
    std::vector<QWidget*> widgets_;  // the controls', in creation order
};

}  // namespace backend::qt
