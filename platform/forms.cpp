#include "forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "core/exception.h"

namespace {

// The message of the exception being handled.
std::string CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unknown exception";
    }
}

}  // namespace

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

void TControl::SetFocus() { native_->SetFocus(); }

bool TControl::Focused() const { return native_->Focused(); }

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

void TEdit::SetText(std::string_view text) { edit_.SetText(text); }

TMemo::TMemo(TComponent* owner, const ControlDefinition& definition, std::unique_ptr<backend::NativeMemo> native)
    : TControl(owner, definition, std::move(native)), memo_(static_cast<backend::NativeMemo&>(Native()))
{
}

TStrings& TMemo::Lines() { return memo_.Lines(); }

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() = default;

void TForm::SetPosition(TPosition position) { native_->SetPosition(position); }

void TForm::Close() { native_->Close(); }

void TForm::LoadDefinition(std::string_view resourceName, const std::vector<PublishedField>& fields,
                           const std::vector<PublishedHandler>& handlers)
{
    backend::Backend& backend = backend::Backend::Instance();
    const FormDefinition definition = ParseFormDefinition(resourceName, backend.ResourceText(resourceName));
    const std::string where(resourceName);

    const auto handler = [&](const std::string& name, int line) {
        const auto found =
            std::find_if(handlers.begin(), handlers.end(), [&](const PublishedHandler& h) { return h.name == name; });
        if (found == handlers.end())
            throw Exception(where + " line " + std::to_string(line) + ": unknown handler '" + name + "'");
        return found->handler;
    };

    SetName(definition.name);
    // The first form made is the main form.
    const bool mainForm = Application->MainForm() == nullptr;
    const FormLayout layout =
        LayOutForm(definition, backend.ScreenDpi(), [&backend](const FontDefinition& font, std::string_view text) {
            return backend.TextWidth(font, text);
        });
    native_ = backend.CreateForm(definition, layout, mainForm && Application->MainFormOnTaskBar);
    if (!definition.onCreate.empty())
        OnCreate = handler(definition.onCreate, definition.onCreateLine);

    for (const ControlDefinition& control : definition.controls) {
        const std::size_t index = controls_.size();
        const ControlLayout& place = layout.controls[index];
        switch (control.kind) {
        case ControlKind::Button: {
            auto clicked = [this, index] { static_cast<TButton&>(*controls_[index]).Click(); };
            auto button = std::make_unique<TButton>(this, control, native_->CreateButton(control, place, clicked));
            if (!control.onClick.empty())
                button->OnClick = handler(control.onClick, control.onClickLine);
            controls_.push_back(std::move(button));
            break;
        }
        case ControlKind::Edit:
            controls_.push_back(std::make_unique<TEdit>(this, control, native_->CreateEdit(control, place)));
            break;
        case ControlKind::Label:
            controls_.push_back(std::make_unique<TLabel>(this, control, native_->CreateLabel(control, place)));
            break;
        case ControlKind::Memo:
            controls_.push_back(std::make_unique<TMemo>(this, control, native_->CreateMemo(control, place)));
            break;
        }
    }
    native_->SetTabOrder(layout.tabOrder);

    for (const PublishedField& field : fields) {
        const auto control =
            std::find_if(controls_.begin(), controls_.end(), [&](const auto& c) { return c->Name() == field.name; });
        if (control == controls_.end())
            throw Exception(where + ": no control named '" + field.name + "'");
        if (!field.assign(control->get()))
            throw Exception(where + " line " + std::to_string((*control)->Definition().line) + ": " + field.name +
                            " is a " + std::string(ClassName((*control)->Definition().kind)) +
                            ", not of its field's class");
    }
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
    settingsChanged();
}

void TApplication::Run()
{
    if (mainForm_)
        backend::Backend::Instance().Run(mainForm_->Native());
    Shutdown();
}

void TApplication::Shutdown()
{
    mainForm_ = nullptr;
    forms_.clear();
    backend::Backend::Instance().Shutdown();
}

void TApplication::Dispatch(const std::function<void()>& event) noexcept
{
    try {
        event();
    } catch (...) {
        ShowError(CurrentExceptionMessage());
    }
}

void TApplication::ShowException(const std::exception& failure)
{
    backend::Backend::Instance().ShowErrorBox(title_, DisplayedMessage(failure.what()));
}

void TApplication::ShowError(const std::string& message) noexcept
{
    try {
        ShowException(Exception(message));
    } catch (...) {
        // The error box itself failed (no memory left): nothing remains to show it with.
    }
}

void TApplication::EndAfterFailedStart() noexcept
{
    const std::string message = CurrentExceptionMessage();
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), message.c_str());
    ShowError(message);
    Shutdown();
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
