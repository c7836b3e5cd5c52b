#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QWidget>

#include "platform/backend.h"

namespace backend::qt {

// The top-level widget of a form. It reports its showing and closing; it
// lays out and decides nothing itself.
class FormWindow final : public QWidget {
public:
    std::function<void()> shown;  // empty: nothing to tell
    std::function<void()> closed;  // empty: nothing to tell

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// A form as a Qt widget: a fixed-size normal top-level window with a title
// bar, a system menu and a close box, in the button-face colour and the
// definition's font, its design pixels scaled by the screen's logical DPI
// against the definition's PixelsPerInch (Qt's device pixel ratio adds the
// scale factor on top). It does not show itself: Backend::Run does that.
class QtForm final : public NativeForm {
public:
    explicit QtForm(const FormDefinition& definition);

    std::unique_ptr<NativeControl> CreateControl(const ControlDefinition& control,
                                                 std::function<void()> clicked) override;
    void SetPosition(TPosition position) override;
    std::string Caption() const override;
    void Close() override;

    FormWindow& Window() { return window_; }

private:
    int Scaled(int designPixels) const;
    void ChainTabOrder();

    FormWindow window_;
    TPosition position_ = poDesigned;
    double scale_;
    QPoint designedPosition_;
    std::vector<std::pair<int, QWidget*>> tabStops_;  // by TabOrder
};

}  // namespace backend::qt
