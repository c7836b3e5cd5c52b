#pragma once

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/strings.h"
#include "form_definition.h"

// The window classes the program is written against: the application object,
// forms laid out by a form definition the executable carries, and their
// controls. They hold no toolkit type: the linked backend (backend.h) makes
// the native windows behind them. They do not lay out, draw or read input
// themselves; the backend does.

struct ControlLayout;
struct FormLayout;

namespace backend {
class NativeControl;
class NativeEdit;
class NativeMemo;
class NativeForm;
}  // namespace backend

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// An object with a name, made by its owner, which holds and frees it (the
// application its forms, a form its controls).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* /*owner*/) {}
    const std::string& Name() const { return name_; }

protected:
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

// A control on a form, made from one entry of the form definition.
class TControl : public TComponent {
public:
    TControl(TComponent* owner, const ControlDefinition& definition, std::unique_ptr<backend::NativeControl> native);
    ~TControl() override;

    const ControlDefinition& Definition() const { return definition_; }

protected:
    backend::NativeControl& Native() const { return *native_; }

private:
    ControlDefinition definition_;
    std::unique_ptr<backend::NativeControl> native_;
};

class TButton : public TControl {
public:
    using TControl::TControl;
    // Runs OnClick as a user's click does, failures going to the central
    // handler.
    void Click();
    TNotifyEvent OnClick;
};

class TEdit : public TControl {
public:
    TEdit(TComponent* owner, const ControlDefinition& definition, std::unique_ptr<backend::NativeEdit> native);
    std::string Text() const;

private:
    backend::NativeEdit& edit_;  // Native(), as an edit
};

class TLabel : public TControl {
public:
    using TControl::TControl;
};

// A multi-line text box; Lines() are its lines as the user sees them.
class TMemo : public TControl {
public:
    TMemo(TComponent* owner, const ControlDefinition& definition, std::unique_ptr<backend::NativeMemo> native);
    TStrings& Lines();

private:
    backend::NativeMemo& memo_;  // Native(), as a memo
};

// A field or handler of a form class that its definition refers to by name.
struct PublishedField {
    template <class Control>
    PublishedField(std::string fieldName, Control** field)
        : name(std::move(fieldName)), assign([field](TControl* control) {
              *field = dynamic_cast<Control*>(control);
              return *field != nullptr;
          })
    {
    }
    std::string name;
    std::function<bool(TControl*)> assign;  // false: the control is of another class
};

struct PublishedHandler {
    std::string name;
    TNotifyEvent handler;
};

// A form: one top-level window with the controls its definition lists.
// A form class calls LoadDefinition from its constructor; the application
// object runs OnCreate once the constructor has finished.
class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    void SetPosition(TPosition position);

    TNotifyEvent OnCreate;

    backend::NativeForm& Native() const { return *native_; }

protected:
    // Loads the definition the executable carries under `resourceName`,
    // makes the native window and the controls, assigns each control to the
    // field of its name and binds each handler name to its handler.
    // Throws Exception naming the definition's line for an unknown control
    // class, a field of another class, or an unknown handler.
    void LoadDefinition(std::string_view resourceName, const std::vector<PublishedField>& fields,
                        const std::vector<PublishedHandler>& handlers);

private:
    friend class TApplication;
    class Handlers;

    // LoadDefinition's steps once the definition is read and laid out.
    // Makes the hidden native window; with MainFormOnTaskBar, the first form
    // made carries its own taskbar button.
    void MakeWindow(const FormDefinition& definition, const FormLayout& layout);
    // Makes the controls on the native window in creation order, each at its
    // place of `layout`, and binds each button's OnClick. Throws Exception
    // for an unknown handler.
    void MakeControls(const FormDefinition& definition, const FormLayout& layout, const Handlers& handlers);
    // Control number `index` of the definition, made on the native window
    // at `place`; as MakeControls.
    std::unique_ptr<TControl> MakeControl(const ControlDefinition& control, const ControlLayout& place,
                                          std::size_t index, const Handlers& handlers);

    std::unique_ptr<backend::NativeForm> native_;
    std::vector<std::unique_ptr<TControl>> controls_;
};

// The application object: starts the toolkit, owns the forms, runs the
// message loop and shows every failure that leaves an event handler.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Starts the toolkit, then runs OnSettingsChange once, before any event
    // of the toolkit (Backend::ReadSettingsAtStart): the program's reading
    // of the regional settings starts here.
    void Initialize();

    // Run at Initialize and whenever the system announces that the user's
    // regional settings changed, failures going to the central handler.
    // Empty: the program takes nothing from those settings.
    TNotifyEvent OnSettingsChange;

    // When true, the main form's own window carries the taskbar button.
    bool MainFormOnTaskBar = false;

    // Creates a form of class Form, owned by this object. `reference` points
    // to the new form before its constructor runs, so OnCreate and the
    // constructor can reach it; the first form created is the main form.
    // A form that cannot be made (a faulty definition) ends the program:
    // the message goes to the standard error stream and to the error box,
    // and the exit status is EXIT_FAILURE.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        void* storage = ::operator new(sizeof(Form));
        reference = static_cast<Form*>(storage);
        Form* form = nullptr;
        try {
            form = new (storage) Form(this);
        } catch (...) {
            ::operator delete(storage);
            reference = nullptr;
            EndAfterFailedStart();
        }
        Adopt(std::unique_ptr<TForm>(form));
    }

    // Shows the main form and processes messages until it is closed; then
    // Shutdown. On the web it returns at once, the page running the
    // messages, and Shutdown runs when the main form closes.
    void Run();

    // The end of the program, which is to exit with `exitStatus`: frees the
    // forms, then stops the toolkit, or ends the process with `exitStatus`
    // where the toolkit cannot be stopped safely. Nothing of the window
    // classes may be used afterwards.
    void Shutdown(int exitStatus);

    // The executable's file name without its directory, cut at its first
    // "." and lower case after the first character: "PROJECT1.EXE" gives
    // "Project1", "my.tool.exe" gives "my".
    const std::string& Title() const { return title_; }

    TForm* MainForm() const { return mainForm_; }

    // Runs `event` and shows anything it throws in the central error box.
    // Every event from the toolkit goes through here.
    void Dispatch(const std::function<void()>& event) noexcept;

private:
    void Adopt(std::unique_ptr<TForm> form);
    // The central error box for the exception being handled: caption
    // Title(), text its message with "." appended as DisplayedMessage
    // (core/exception.h) says and a NUL made visible
    // (box_text::WithVisibleNul), "Unknown exception." for one of no
    // standard class. Swallows a failure of the box itself.
    void ShowCurrentException() noexcept;
    // Reports the exception being handled and ends the process once its
    // box is closed. Not noexcept: where the box does not block (the web),
    // exit halts the program by unwinding this stack with a script
    // exception, which a noexcept frame may turn into std::terminate (it
    // does under WebAssembly's own exceptions); the page then ends the
    // program with this status when the box is closed.
    [[noreturn]] void EndAfterFailedStart();

    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The application object, made before the program's first own step.
extern TApplication* Application;

// The title rule of TApplication::Title, for a full path.
std::string ApplicationTitleFromPath(std::string_view executablePath);
