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
// platform/win32 on Windows, platform/web in the browser); it defines
// Backend::Instance(). Nothing here
// names a toolkit type, and no exception may leave a callback into the
// toolkit: the form layer hands backends callbacks that catch everything.
namespace backend {

// The native counterpart of one control of a form: a button or a label as
// it stands; an edit or a memo as the classes below.
class NativeControl {
public:
    virtual ~NativeControl() = default;
};

// A single-line edit.
class NativeEdit : public NativeControl {
public:
    virtual std::string Text() const = 0;
};

// A multi-line text box.
class NativeMemo : public NativeControl {
public:
    // Its lines, shown by the memo as they change.
    virtual TStrings& Lines() = 0;
};

// The native window of one form.
class NativeForm {
public:
    virtual ~NativeForm() = default;

    // Each makes a control of its kind at `place`, with the text (a memo:
    // the lines) of `control`, on this form; they are called in creation
    // order. `clicked` is called on the user-interface thread each time
    // the button is activated.
    virtual std::unique_ptr<NativeControl> CreateButton(const ControlDefinition& control, const ControlLayout& place,
                                                        std::function<void()> clicked) = 0;
    virtual std::unique_ptr<NativeControl> CreateLabel(const ControlDefinition& control,
                                                       const ControlLayout& place) = 0;
    virtual std::unique_ptr<NativeEdit> CreateEdit(const ControlDefinition& control, const ControlLayout& place) = 0;
    virtual std::unique_ptr<NativeMemo> CreateMemo(const ControlDefinition& control, const ControlLayout& place) = 0;

    // Tab moves through the controls made, by their creation index: from
    // each of `stops` to the next, and from the last to the first; Shift+Tab
    // goes back. Called once, after the last control is made.
    virtual void SetTabOrder(const std::vector<std::size_t>& stops) = 0;

    // Moves the window's outer frame where FramePosition (layout.h) puts it
    // for `position`, with this window's frame on its screen's work area.
    virtual void SetPosition(TPosition position) = 0;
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

    // Runs `read`, the program's first reading of the regional settings,
    // before any event this backend delivers; here at once. A backend may
    // hold it back until its first event (the web's: the browser's number
    // formatting is slow to start).
    virtual void ReadSettingsAtStart(std::function<void()> read) { read(); }

    // The decimal symbol of the user's regional settings as the system holds
    // them now, whether usable as a separator or not (any number of
    // characters, as UTF-8 or in the ANSI code page as the backend's texts
    // are); empty when they name none. Never throws.
    virtual std::string RegionalDecimalSymbol() const = 0;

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

    // Shows `mainForm`, processes messages until it is closed, then runs
    // `closed`. A backend whose message loop blocks (Qt, Win32) returns
    // after `closed`; the web backend returns at once, leaving the page to
    // deliver the events, and runs `closed` when the form is closed.
    virtual void Run(NativeForm& mainForm, std::function<void()> closed) = 0;

    // Stops the toolkit, once every form is freed; nothing of the backend is
    // used afterwards. It runs before the process's exit, while the
    // toolkit's own global objects still exist. A toolkit that cannot be
    // stopped safely is left running and the process ends here with
    // `exitStatus`, the status it was about to end with.
    virtual void Shutdown(int /*exitStatus*/) {}

    // A modal message box owned by the active form, with the stop icon and
    // a single OK button; `text` is shown as plain text. Returns after OK,
    // except on the web, which returns with the box open: there the forms
    // take no input until OK, and what the program does next that the user
    // would see (Run showing the main form, the program's end at exit)
    // waits until the box is closed.
    virtual void ShowErrorBox(std::string_view caption, std::string_view text) = 0;

    // The full path of this program's executable file.
    virtual std::string ExecutablePath() const = 0;

    // The text of a resource the executable carries, such as "TFORM1".
    // Throws Exception when it carries none of that name.
    virtual std::string ResourceText(std::string_view name) const = 0;
};

}  // namespace backend
