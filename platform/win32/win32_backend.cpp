#include <algorithm>
#include <string>
#include <string_view>

#include "core/exception.h"
#include "platform/backend.h"
#include "platform/box_text.h"
#include "win32_form.h"

namespace win32 {
namespace {

// Text in the system's ANSI code page as UTF-16, for the Unicode functions.
std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    Check(length > 0, "MultiByteToWideChar");
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    Check(MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length) == length, "MultiByteToWideChar");
    return wide;
}

// The width of `text` on one line, in pixels, in the font of `dc`.
int PixelWidth(HDC dc, std::wstring_view text)
{
    SIZE extent{};
    Check(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent), "GetTextExtentPoint32W");
    return extent.cx;
}

// The text an error box shows for `message`: its lines as box_text fits
// them `width` pixels wide in the font of `dc`, at most `maxLines` of them.
// The message is not changed. The box draws it left to right whatever its
// first letters are; no directional marks are added, since not every
// system's drawing of the box hides them.
std::wstring FittedBoxText(HDC dc, std::wstring_view message, int width, std::size_t maxLines)
{
    const box_text::Measure<wchar_t> measure = [dc](std::wstring_view text) { return PixelWidth(dc, text); };
    return box_text::Joined(message, box_text::FitLines(message, measure, width, maxLines));
}

// A screen device context with a font made from `description` selected;
// both go with it.
struct ScreenFont {
    explicit ScreenFont(const LOGFONTW& description) : font(CreateFontIndirectW(&description))
    {
        Check(font != nullptr, "CreateFontIndirectW");
        dc = GetDC(nullptr);
        if (dc == nullptr) {
            DeleteObject(font);
            Check(false, "GetDC");
        }
        previous = SelectObject(dc, font);
    }
    ~ScreenFont()
    {
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
    }
    ScreenFont(const ScreenFont&) = delete;
    ScreenFont& operator=(const ScreenFont&) = delete;

    HFONT font;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
};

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

    // The first byte of the user's decimal symbol: in the ANSI code page of
    // the backend's texts, a character.
    std::string RegionalDecimalSymbol() const override
    {
        char symbol[8] = {};
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, sizeof symbol) == 0 || symbol[0] == '\0')
            return {};
        return std::string(1, symbol[0]);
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

    void Run(backend::NativeForm& mainForm, std::function<void()> closed) override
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
        closed();
    }

    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        HWND owner = GetActiveWindow();
        if (owner == nullptr)
            owner = mainWindow_;
        const std::wstring shown = FitToWorkArea(owner, Wide(text));
        Check(MessageBoxW(owner, shown.c_str(), Wide(caption).c_str(), MB_OK | MB_ICONSTOP) != 0, "MessageBoxW");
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
    // The text a message box shows for `message` so that the box fits the
    // work area of the owner's monitor. The lines stay narrower than the
    // box's own text area (176 dialog units), so that the box does not wrap
    // them again; what the box puts around its text (frame, caption, icon,
    // margins, the OK row) is allowed for generously.
    static std::wstring FitToWorkArea(HWND owner, const std::wstring& message)
    {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        Check(GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor), "GetMonitorInfoA");
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        Check(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0), "SystemParametersInfoW");
        const ScreenFont font(metrics.lfMessageFont);
        TEXTMETRICW text{};
        Check(GetTextMetricsW(font.dc, &text), "GetTextMetricsW");
        const int dpi = GetDeviceCaps(font.dc, LOGPIXELSY);
        // The dialog base unit of the box's font in pixels, four dialog units.
        const int baseUnit =
            (PixelWidth(font.dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
        const int charWidth = static_cast<int>(text.tmAveCharWidth), lineHeight = static_cast<int>(text.tmHeight);
        const RECT& area = monitor.rcWork;
        const int aroundWidth =
            2 * GetSystemMetrics(SM_CXFIXEDFRAME) + GetSystemMetrics(SM_CXICON) + MulDiv(64, dpi, 96);
        const int aroundHeight =
            GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME) + MulDiv(96, dpi, 96);
        const int width =
            std::max(4 * charWidth,
                     std::min(MulDiv(176, baseUnit, 4), static_cast<int>(area.right - area.left) / 2 - aroundWidth));
        const int lines =
            std::max(1, static_cast<int>(area.bottom - area.top - aroundHeight) / std::max(1, lineHeight));
        return FittedBoxText(font.dc, message, width, static_cast<std::size_t>(lines));
    }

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
