#include "forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "box_text.h"
#include "core/exception.h"

namespace {

// The message of the exception being handled, valid while it is handled:
// the whole message of an Exception (a NUL in it included), the what() of
// another standard exception, or "Unknown exception" for one of no
// standard class. Called only inside a handler.
std::string_view CurrentExceptionMessage() noexcept
{
    try {
        throw;
    } catch (const Exception& failure) {
        return failure.Message();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unknown exception";
    }
}

// The definition the executable carries under `resourceName`, parsed.
// Throws Exception for a missing resource or a fault of the definition.
FormDefinition ReadDefinition(std::string_view resourceName)
{
    return ParseFormDefinition(resourceName, backend::Backend::Instance().ResourceText(resourceName));
}

// Where the form and its controls go on the screen where forms open,
// measured in the backend's fonts.
FormLayout LayOut(const FormDefinition& definition)
{
    const backend::Backend& backend = backend::Backend::Instance();
    return LayOutForm(definition, backend.ScreenDpi(), [&backend](const FontDefinition& font, std::string_view text) {
        return backend.TextWidth(font, text);
    });
}

// Assigns each field the control of its name, of the definition
// `resourceName`. Throws Exception naming the definition for a field with
// no control, e.g. "TFORM1: no control named 'Edit'", and the control's line
// for one of another class, e.g. "TFORM1 line 2: Edit is a TMemo, not of its
// field's class".
void BindFields(std::string_view resourceName, const std::vector<PublishedField>& fields,
                const std::vector<std::unique_ptr<TControl>>& controls)
{
    for (const PublishedField& field : fields) {
        const auto control =
            std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c->Name() == field.name; });
        if (control == controls.end())
            throw Exception(std::string(resourceName) + ": no control named '" + field.name + "'");
        const ControlDefinition& definition = (*control)->Definition();
        if (!field.assign(control->get()))
            throw Exception(std::string(resourceName) + " line " + std::to_string(definition.line) + ": " + field.name +
                            " is a " + std::string(ClassName(definition.kind)) + ", not of its field's class");
    }
}

}  // namespace

// The handlers a form class publishes, found by the names its definition
// binds.
class TForm::Handlers {
public:
    Handlers(std::string_view resourceName, const std::vector<PublishedHandler>& published)
        : resourceName_(resourceName), published_(published)
    {
    }

    // The handler named `name`, which line `line` of the definition binds.
    // Throws Exception when none has that name, e.g. "TFORM1 line 6: unknown
    // handler 'Nope'".
    const TNotifyEvent& Named(const std::string& name, int line) const
    {
        const auto found = std::find_if(published_.begin(), published_.end(),
                                        [&](const PublishedHandler& h) { return h.name == name; });
        if (found == published_.end())
            throw Exception(std::string(resourceName_) + " line " + std::to_string(line) + ": unknown handler '" +
                            name + "'");
        return found->handler;
    }

private:
    std::string_view resourceName_;
    const std::vector<PublishedHandler>& published_;
};

// Never destroyed: Shutdown frees the forms before main returns. A toolkit
// that ends the process itself (Qt calls exit when its display connection
// breaks) runs the exit handlers with the forms still open, and destroying
// their native windows then would use the lost connection.
TApplication* Application = new TApplication;

TControl::TControl(TComponent* owner, const ControlDefinition& definition,
                   std::unique_ptr<backend::NativeControl> native)
    : TComponent(owner), definition_(definition), native_(std::move(native))
{
    SetName(definition.name);
}

TControl::~TControl() = default;

void TButton::Click()
{
    Application->Dispatch([this] {
        if (OnClick)
            OnClick(this);
    });
}

// The base holds the native control; these keep it as what it was made.
TEdit::TEdit(TComponent* owner, const ControlDefinition& definition, std::unique_ptr<backend::NativeEdit> native)
    : TControl(owner, definition, std::move(native)), edit_(static_cast<backend::NativeEdit&>(Native()))
{
}

std::string TEdit::Text() const { return edit_.Text(); }

TMemo::TMemo(TComponent* owner, const ControlDefinition& definition, std::unique_ptr<backend::NativeMemo> native)
    : TControl(owner, definition, std::move(native)), memo_(static_cast<backend::NativeMemo&>(Native()))
{
}

TStrings& TMemo::Lines() { return memo_.Lines(); }

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() = default;

void TForm::SetPosition(TPosition position) { native_->SetPosition(position); }

void TForm::LoadDefinition(std::string_view resourceName, const std::vector<PublishedField>& fields,
                           const std::vector<PublishedHandler>& handlers)
{
    const FormDefinition definition = ReadDefinition(resourceName);
    const Handlers published(resourceName, handlers);
    SetName(definition.name);
    const FormLayout layout = LayOut(definition);
    MakeWindow(definition, layout);
    if (!definition.onCreate.empty())
        OnCreate = published.Named(definition.onCreate, definition.onCreateLine);
    MakeControls(definition, layout, published);
    native_->SetTabOrder(layout.tabOrder);
    BindFields(resourceName, fields, controls_);
}

void TForm::MakeWindow(const FormDefinition& definition, const FormLayout& layout)
{
    const bool mainForm = Application->MainForm() == nullptr;
    native_ = backend::Backend::Instance().CreateForm(definition, layout, mainForm && Application->MainFormOnTaskBar);
}

void TForm::MakeControls(const FormDefinition& definition, const FormLayout& layout, const Handlers& handlers)
{
    for (const ControlDefinition& control : definition.controls) {
        const std::size_t index = controls_.size();
        controls_.push_back(MakeControl(control, layout.controls[index], index, handlers));
    }
}

std::unique_ptr<TControl> TForm::MakeControl(const ControlDefinition& control, const ControlLayout& place,
                                             std::size_t index, const Handlers& handlers)
{
    switch (control.kind) {
    case ControlKind::Button: {
        // The control is in controls_ by the time the user can click it.
        auto clicked = [this, index] { static_cast<TButton&>(*controls_[index]).Click(); };
        auto button = std::make_unique<TButton>(this, control, native_->CreateButton(control, place, clicked));
        if (!control.onClick.empty())
            button->OnClick = handlers.Named(control.onClick, control.onClickLine);
        return button;
    }
    case ControlKind::Edit:
        return std::make_unique<TEdit>(this, control, native_->CreateEdit(control, place));
    case ControlKind::Label:
        return std::make_unique<TLabel>(this, control, native_->CreateLabel(control, place));
    case ControlKind::Memo:
        return std::make_unique<TMemo>(this, control, native_->CreateMemo(control, place));
    }
    throw Exception("unknown control kind");
}

TApplication::TApplication()
    : TComponent(nullptr), title_(ApplicationTitleFromPath(backend::Backend::Instance().ExecutablePath()))
{
}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    const auto settingsChanged = [this] {
        Dispatch([this] {
            if (OnSettingsChange)
                OnSettingsChange(this);
        });
    };
    backend::Backend::Instance().Initialize(settingsChanged);
    backend::Backend::Instance().ReadSettingsAtStart(settingsChanged);
}

void TApplication::Run()
{
    if (mainForm_)
        backend::Backend::Instance().Run(mainForm_->Native(), [this] { Shutdown(EXIT_SUCCESS); });
    else
        Shutdown(EXIT_SUCCESS);
}

void TApplication::Shutdown(int exitStatus)
{
    mainForm_ = nullptr;
    forms_.clear();
    backend::Backend::Instance().Shutdown(exitStatus);
}

void TApplication::Dispatch(const std::function<void()>& event) noexcept
{
    try {
        event();
    } catch (...) {
        ShowCurrentException();
    }
}

void TApplication::ShowCurrentException() noexcept
{
    try {
        const std::string message = DisplayedMessage(std::string(CurrentExceptionMessage()));
        backend::Backend::Instance().ShowErrorBox(title_, box_text::WithVisibleNul(message));
    } catch (...) {
        // The error box itself failed (no memory left): nothing remains to show it with.
    }
}

void TApplication::EndAfterFailedStart()
{
    const std::string message = box_text::WithVisibleNul(CurrentExceptionMessage());
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
    ShowCurrentException();
    Shutdown(EXIT_FAILURE);
    std::exit(EXIT_FAILURE);
}

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    TForm& adopted = *form;
    forms_.push_back(std::move(form));
    if (!mainForm_)
        mainForm_ = &adopted;
    if (adopted.OnCreate)
        Dispatch([&adopted] { adopted.OnCreate(&adopted); });
}

std::string ApplicationTitleFromPath(std::string_view executablePath)
{
    // Both separators, so that Windows paths read the same everywhere.
    const std::size_t slash = executablePath.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    // ASCII letters only: the bytes of other characters stay as they are.
    for (std::size_t i = 1; i < title.size(); ++i)
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
    return title;
}
