#include <string>

#include "core/exception.h"
#include "platform/backend.h"
#include "win32_form.h"

namespace win32 {
namespace {

// The Windows backend: forms are top-level windows of the Win32 API, the
// message loop lets the dialog manager move the focus, and resources come
// from the executable's own resource section. It keeps no state beyond the
// main form's window, which owns the error boxes when no form is active,
// and what to call when the regional settings change.
class Win32Backend final : public backend::Backend {
public:
    void Initialize(std::function<void()> settingsChanged) override
    {
        // Version 6 of the common controls (the manifest asks for it) draws
        // the standard controls themed once they are initialised.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        Check(InitCommonControlsEx(&controls), "InitCommonControlsEx");
        settingsChanged_ = std::move(settingsChanged);
        Win32Form::RegisterWindowClass();
    }

    int ScreenDpi() const override
    {
        HDC screen = GetDC(nullptr);
        Check(screen != nullptr, "GetDC");
        int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        Check(dpi > 0, "GetDeviceCaps");
        return dpi;
    }

    int TextWidth(const FontDefinition& font, std::string_view text) const override
    {
        HFONT handle = CreateFormFont(font);
        HDC screen = GetDC(nullptr);
        if (screen == nullptr) {
            DeleteObject(handle);
            Check(false, "GetDC");
        }
        HGDIOBJ previous = SelectObject(screen, handle);
        SIZE extent{};
        BOOL measured = GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &extent);
        SelectObject(screen, previous);
        ReleaseDC(nullptr, screen);
        DeleteObject(handle);
        Check(measured, "GetTextExtentPoint32A");
        return extent.cx;
    }

    std::unique_ptr<backend::NativeForm> CreateForm(const FormDefinition& form, const FormLayout& layout,
                                                    bool ownTaskbarButton) override
    {
        return std::make_unique<Win32Form>(form, layout, ownTaskbarButton, settingsChanged_);
    }

    void Run(backend::NativeForm& mainForm) override
    {
        auto& form = static_cast<Win32Form&>(mainForm);
        form.EndLoopOnDestroy();
        mainWindow_ = form.Window();
        ShowWindow(mainWindow_, SW_SHOWNORMAL);
        Check(UpdateWindow(mainWindow_), "UpdateWindow");

        MSG message;
        for (;;) {
            BOOL got = GetMessageA(&message, nullptr, 0, 0);
            Check(got != -1, "GetMessageA");
            if (got == 0)
                break;
            // Tab, Enter and Escape in a form go to the dialog manager.
            HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
            if (root && IsDialogMessageA(root, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        mainWindow_ = nullptr;
    }

    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        HWND owner = GetActiveWindow();
        if (owner == nullptr)
            owner = mainWindow_;
        Check(MessageBoxA(owner, std::string(text).c_str(), std::string(caption).c_str(), MB_OK | MB_ICONSTOP) != 0,
              "MessageBoxA");
    }

    std::string ExecutablePath() const override
    {
        std::string path(MAX_PATH, '\0');
        for (;;) {
            DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
            Check(length != 0, "GetModuleFileNameA");
            if (length < path.size())
                return path.substr(0, length);
            // Cut to fit: try again with more room, up to the longest path.
            Check(path.size() < 32768, "GetModuleFileNameA");
            path.resize(path.size() * 2);
        }
    }

    std::string ResourceText(std::string_view name) const override
    {
        std::string resourceName(name);
        HRSRC resource = FindResourceA(nullptr, resourceName.c_str(), RT_RCDATA);
        if (resource == nullptr)
            throw Exception("the program carries no resource " + resourceName);
        HGLOBAL loaded = LoadResource(nullptr, resource);
        Check(loaded != nullptr, "LoadResource");
        const void* data = LockResource(loaded);
        Check(data != nullptr, "LockResource");
        DWORD size = SizeofResource(nullptr, resource);
        Check(size != 0, "SizeofResource");
        return std::string(static_cast<const char*>(data), size);
    }

private:
    std::function<void()> settingsChanged_;
    HWND mainWindow_ = nullptr;
};

}  // namespace
}  // namespace win32

backend::Backend& backend::Backend::Instance()
{
    static win32::Win32Backend instance;
    return instance;
}
