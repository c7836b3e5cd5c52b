#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/strings.h"
#include "form_definition.h"
#include "layout.h"

// What a window toolkit backend provides to the form classes of forms.h.
// Exactly one backend is linked into a program (platform/qt on Linux,
// platform/win32 on Windows); it defines Backend::Instance(). Nothing here
// names a toolkit type, and no exception may leave a callback into the
// toolkit: the form layer hands backends callbacks that catch everything.
namespace backend {

// The native counterpart of one control of a form.
class NativeControl {
public:
    virtual ~NativeControl() = default;

    // An edit's text or a button's or label's caption; a memo's lines
    // joined by "\n".
    virtual std::string Text() const = 0;
    virtual void SetText(std::string_view text) = 0;

    // A memo's lines, shown by the memo as they change; nullptr for a
    // control that is not a memo.
    virtual TStrings* Lines() = 0;

    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
};

// The native window of one form.
class NativeForm {
public:
    virtual ~NativeForm() = default;

    // Makes a control of the kind `control` names at `place`, with its
    // text (a memo: its lines), on this form, in creation order. `clicked`
    // is called on the user-interface thread each time a button is
    // activated; it is empty for other controls.
    virtual std::unique_ptr<NativeControl> CreateControl(const ControlDefinition& control, const ControlLayout& place,
                                                         std::function<void()> clicked) = 0;

    // Tab moves from each of `stops` to the next, and from the last to the
    // first; Shift+Tab goes back. Called once, after the last CreateControl.
    virtual void SetTabOrder(const std::vector<NativeControl*>& stops) = 0;

    // Moves the window's outer frame where FramePosition (layout.h) puts it
    // for `position`, with this window's frame on its screen's work area.

    virtual void SetPosition(TPosition position) = 0;
    virtual std::string Caption() const = 0;
    virtual void Close() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The backend linked into this program.
    static Backend& Instance();

    // Starts the toolkit. `settingsChanged` is called on the user-interface
    // thread whenever the system announces a change of the user's regional
    // settings (Qt: LocaleChange; Windows: WM_SETTINGCHANGE "intl").
    virtual void Initialize(std::function<void()> settingsChanged) = 0;

    // The DPI of the screen where forms open.
    virtual int ScreenDpi() const = 0;

    // The width in pixels of `text` on one line in `font`, its height in
    // pixels (TextWidth of layout.h).
    virtual int TextWidth(const FontDefinition& font, std::string_view text) const = 0;

    // Makes the (hidden) native window for a form definition, its client
    // area and font as `layout` has them. With `ownTaskbarButton` the
    // window carries a taskbar button of its own.
    virtual std::unique_ptr<NativeForm> CreateForm(const FormDefinition& form, const FormLayout& layout,
                                                   bool ownTaskbarButton) = 0;

    // Shows `mainForm` and processes messages until it is closed.
    virtual void Run(NativeForm& mainForm) = 0;

    // Stops the toolkit, once every form is freed; nothing of the backend is
    // used afterwards. It runs before the process's exit, while the
    // toolkit's own global objects still exist.
    virtual void Shutdown() {}

    // A modal message box owned by the active form, with the stop icon and
    // a single OK button; `text` is shown as plain text. Returns after OK.
    virtual void ShowErrorBox(std::string_view caption, std::string_view text) = 0;

    // The full path of this program's executable file.
    virtual std::string ExecutablePath() const = 0;

    // The text of a resource the executable carries, such as "TFORM1".
    // Throws Exception when it carries none of that name.
    virtual std::string ResourceText(std::string_view name) const = 0;
};

}  // namespace backend
