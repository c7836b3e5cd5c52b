// The web backend of the window classes: forms and controls as elements of
// the page (page.js), the modal error box, and the resources
// cable_add_application embeds (resources.h). The program runs on the
// page's one thread and never waits: Run and ShowErrorBox return to the
// browser, which calls the web_* functions exported at the end of this file
// for each event. What follows a box in the program's order and would show
// (the main form appearing, the program's end) waits for the box to close.

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "platform/backend.h"
#include "platform/box_text.h"
#include "resources.h"

extern "C" {
int web_screen_dpi();
char* web_decimal_symbol();
int web_text_width(const char* fontName, int height, const char* text);
char* web_page_file_name();
void web_set_icon(const void* bytes, int size);
int web_create_form(const char* caption, int width, int height, const char* fontName, int fontHeight, int lineHeight,
                    const char* background, const char* foreground, int ownsPage);
int web_create_button(int form, const char* caption);
int web_create_edit(int form, const char* text);
int web_create_label(int form, const char* caption);
int web_create_memo(int form, int wordWrap);
void web_place_control(int id, const char* name, const char* accessibleName, int left, int top, int width, int height,
                       int visible);
void web_remove_element(int id);
void web_set_tab_order(int form, const int* ids, int count);
void web_frame_and_viewport(int form, int* out);
void web_move_form(int form, int x, int y);
void web_show_form(int form);
void web_hide_form(int form);
void web_remove_form(int form);
char* web_value(int id, int* length);
void web_set_value(int id, const char* text);
void web_hold_program();
void web_release_program();
void web_open_error_box(const char* caption, int* out);
int web_error_box_text_width(const char* text);
void web_error_box_add(const char* text, int quoted);
}

namespace backend::web {
namespace {

// A text of `length` bytes the page side allocated with malloc, taken over
// and freed.
std::string TakeText(char* text, std::size_t length)
{
    if (text == nullptr)
        throw Exception("The page gave no text (out of memory)");
    std::string result(text, length);
    std::free(text);
    return result;
}

// A NUL-terminated text the page side allocated with malloc, as TakeText.
std::string TakeText(char* text)
{
    return TakeText(text, text == nullptr ? 0 : std::char_traits<char>::length(text));
}

// The CSS colour of a system colour, as a classic light desktop draws it.
const char* CssColour(TColor colour)
{
    switch (colour) {
    case clBtnFace:
        return "#f0f0f0";
    case clWindow:
        return "#ffffff";
    case clWindowText:
        return "#000000";
    }
    throw Exception("unknown system colour " + std::to_string(colour));
}

class WebForm;

// What the page's events reach and what waits for an error box: the
// buttons' click handlers, the settings handler and the first reading of
// the settings, the forms, the main form's end, and the steps held back
// while a box is open.
struct PageState {
    std::map<int, std::function<void()>> clicks;  // by element id
    std::function<void()> settingsChanged;
    std::function<void()> settingsAtStart;  // until it has run
    std::map<int, WebForm*> forms;  // by form id
    int mainForm = -1;  // its id, once Run has it
    std::function<void()> mainFormClosed;  // Run's `closed`
    int openBoxes = 0;
    std::vector<std::function<void()>> afterBoxes;  // in order, once no box is open
};

PageState& Page()
{
    static PageState state;
    return state;
}

// Runs the first reading of the settings if it still waits: every event
// calls this first, so that no handler runs before it.
void ReadSettingsIfWaiting()
{
    std::function<void()> read = std::move(Page().settingsAtStart);
    Page().settingsAtStart = nullptr;
    if (read)
        read();
}

// Runs `step` now when no error box is open, else once the last one closes.
void AfterBoxes(std::function<void()> step)
{
    if (Page().openBoxes == 0)
        step();
    else
        Page().afterBoxes.push_back(std::move(step));
}

// A control's page element, which it removes with itself.
template <class Interface>
class WebControl : public Interface {
public:
    explicit WebControl(int element) : element_(element) {}
    ~WebControl() override { web_remove_element(element_); }

protected:
    int element_;
};

class WebEdit final : public WebControl<NativeEdit> {
public:
    using WebControl::WebControl;
    // The whole value, a NUL in it included.
    std::string Text() const override
    {
        int length = 0;
        char* text = web_value(element_, &length);
        return TakeText(text, static_cast<std::size_t>(length));
    }
};

// The lines of a memo's text, each line followed by a line break, so that
// an empty list and one empty line differ: "" is no line, "\n" one empty
// line, "a\nb" and "a\nb\n" both the two lines "a" and "b" (the user may
// leave the last line open).
class MemoLines final : public TStrings {
public:
    explicit MemoLines(int element) : element_(element) {}

    void Clear() override { web_set_value(element_, ""); }
    void Add(std::string_view line) override
    {
        std::string text = Value();
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text.append(line).append("\n");
        web_set_value(element_, text.c_str());
    }
    int Count() const override { return static_cast<int>(Split().size()); }
    std::string Get(int index) const override { return Split().at(static_cast<std::size_t>(index)); }

private:
    std::string Value() const
    {
        int length = 0;
        char* text = web_value(element_, &length);
        return TakeText(text, static_cast<std::size_t>(length));
    }
    std::vector<std::string> Split() const
    {
        const std::string text = Value();
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    int element_;
};

class WebMemo final : public WebControl<NativeMemo> {
public:
    explicit WebMemo(int element) : WebControl(element), lines_(element) {}
    TStrings& Lines() override { return lines_; }

private:
    MemoLines lines_;
};

// A form as a window on the page: a fixed dialog frame with a title bar and
// a close box, its client area and controls at the layout's places. It
// does not show itself (Backend::Run does). Centred, it centres again when
// the viewport changes.
class WebForm final : public NativeForm {
public:
    WebForm(const FormDefinition& definition, const FormLayout& layout, bool ownsPage) : layout_(layout)
    {
        id_ = web_create_form(definition.caption.c_str(), layout.clientWidth, layout.clientHeight,
                              layout.font.name.c_str(), layout.font.height, layout.scale(definition.textHeight),
                              CssColour(definition.color), CssColour(definition.font.color), ownsPage ? 1 : 0);
        Page().forms[id_] = this;
        SetPosition(definition.position);
    }

    ~WebForm() override
    {
        elements_.clear();
        Page().forms.erase(id_);
        web_remove_form(id_);
    }

    std::unique_ptr<NativeControl> CreateButton(const ControlDefinition& control, const ControlLayout& place,
                                                std::function<void()> clicked) override
    {
        const int element = Place(web_create_button(id_, control.text.c_str()), control, place);
        Page().clicks[element] = std::move(clicked);
        return std::make_unique<Button>(element);
    }

    std::unique_ptr<NativeControl> CreateLabel(const ControlDefinition& control, const ControlLayout& place) override
    {
        return std::make_unique<WebControl<NativeControl>>(
            Place(web_create_label(id_, control.text.c_str()), control, place));
    }

    std::unique_ptr<NativeEdit> CreateEdit(const ControlDefinition& control, const ControlLayout& place) override
    {
        return std::make_unique<WebEdit>(Place(web_create_edit(id_, control.text.c_str()), control, place));
    }

    std::unique_ptr<NativeMemo> CreateMemo(const ControlDefinition& control, const ControlLayout& place) override
    {
        auto memo = std::make_unique<WebMemo>(Place(web_create_memo(id_, control.wordWrap ? 1 : 0), control, place));
        for (const std::string& line : control.lines)
            memo->Lines().Add(line);
        return memo;
    }

    void SetTabOrder(const std::vector<std::size_t>& stops) override
    {
        std::vector<int> ids;
        for (std::size_t stop : stops)
            ids.push_back(elements_.at(stop));
        web_set_tab_order(id_, ids.data(), static_cast<int>(ids.size()));
    }

    // A designed position needs nothing measured, which would lay the page
    // out once more before the form is complete.
    void SetPosition(TPosition position) override
    {
        position_ = position;
        FrameExtents frame{};
        Rect viewport{};
        if (position != poDesigned) {
            int measured[6] = {};
            web_frame_and_viewport(id_, measured);
            frame = {measured[0], measured[1], measured[2], measured[3]};
            viewport = {0, 0, measured[4], measured[5]};
        }
        const Point corner = FramePosition(layout_, position, frame, viewport);
        web_move_form(id_, corner.x, corner.y);
    }

    void ViewportChanged()
    {
        if (position_ == poScreenCenter)
            SetPosition(position_);
    }

    int Id() const { return id_; }

private:
    // A button also leaves the click table when it goes.
    class Button final : public WebControl<NativeControl> {
    public:
        using WebControl::WebControl;
        ~Button() override { Page().clicks.erase(element_); }
    };

    // Puts the control `element` just made at its place; returns it.
    int Place(int element, const ControlDefinition& control, const ControlLayout& place)
    {
        const Rect& bounds = place.bounds;
        web_place_control(element, control.name.c_str(), control.accessibleName.c_str(), bounds.left, bounds.top,
                          bounds.width, bounds.height, control.visible ? 1 : 0);
        elements_.push_back(element);
        return element;
    }

    int id_ = 0;
    FormLayout layout_;
    TPosition position_ = poDesigned;
    std::vector<int> elements_;  // the controls', in creation order
};

class WebBackend final : public Backend {
public:
    void Initialize(std::function<void()> settingsChanged) override
    {
        Page().settingsChanged = std::move(settingsChanged);
        if (const auto icon = EmbeddedResource("MAINICON"))
            web_set_icon(icon->data(), static_cast<int>(icon->size()));
    }

    // The browser's first number formatting takes longer than drawing the
    // window, which shows nothing read from the settings: the reading waits
    // for the first event, which needs it first.
    void ReadSettingsAtStart(std::function<void()> read) override { Page().settingsAtStart = std::move(read); }

    std::string RegionalDecimalSymbol() const override
    {
        char* symbol = web_decimal_symbol();
        if (symbol == nullptr)
            return {};
        return TakeText(symbol);
    }

    int ScreenDpi() const override { return web_screen_dpi(); }

    int TextWidth(const FontDefinition& font, std::string_view text) const override
    {
        return web_text_width(font.name.c_str(), font.height, std::string(text).c_str());
    }

    // The page is the main form's taskbar button: its title is the caption.
    std::unique_ptr<NativeForm> CreateForm(const FormDefinition& form, const FormLayout& layout,
                                           bool ownTaskbarButton) override
    {
        return std::make_unique<WebForm>(form, layout, ownTaskbarButton);
    }

    // The page holds the program while the main form is open: main returns,
    // and its status is the program's once the form closes.
    void Run(NativeForm& mainForm, std::function<void()> closed) override
    {
        const int id = static_cast<WebForm&>(mainForm).Id();
        Page().mainForm = id;
        Page().mainFormClosed = std::move(closed);
        web_hold_program();
        AfterBoxes([id] { web_show_form(id); });
    }

    // The page opens the box and gives the message's room (its width in
    // pixels and its number of lines); the lines box_text fits there go in
    // piece by piece. The box holds the program until it is closed, so that
    // an exit meanwhile ends the program only then.
    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        int room[2] = {};
        web_open_error_box(std::string(caption).c_str(), room);
        ++Page().openBoxes;
        web_hold_program();
        const box_text::Measure<char> measure = [](std::string_view line) {
            return web_error_box_text_width(std::string(line).c_str());
        };
        const box_text::Fitted fitted = box_text::FitLines(text, measure, room[0], static_cast<std::size_t>(room[1]));
        for (const box_text::Line& line : fitted.lines) {
            if (&line != &fitted.lines.front())
                web_error_box_add("\n", 0);
            for (const box_text::Piece& piece : box_text::Pieces(text, line))
                web_error_box_add(std::string(text.substr(piece.start, piece.end - piece.start)).c_str(),
                                  piece.quoted ? 1 : 0);
        }
        if (fitted.cut)
            web_error_box_add(std::string(box_text::Ellipsis<char>()).c_str(), 0);
    }

    // The page's file name: its address's last part, decoded.
    std::string ExecutablePath() const override { return TakeText(web_page_file_name()); }

    std::string ResourceText(std::string_view name) const override
    {
        const auto text = EmbeddedResource(name);
        if (!text)
            throw Exception("The program carries no resource " + std::string(name));
        return std::string(*text);
    }
};

}  // namespace
}  // namespace backend::web

backend::Backend& backend::Backend::Instance()
{
    static web::WebBackend instance;
    return instance;
}

// The page's events, each called by page.js from the browser's event loop.
extern "C" {

EMSCRIPTEN_KEEPALIVE void web_clicked(int element)
{
    backend::web::ReadSettingsIfWaiting();
    auto& clicks = backend::web::Page().clicks;
    if (const auto click = clicks.find(element); click != clicks.end())
        click->second();
}

EMSCRIPTEN_KEEPALIVE void web_settings_changed()
{
    backend::web::ReadSettingsIfWaiting();
    if (backend::web::Page().settingsChanged)
        backend::web::Page().settingsChanged();
}

EMSCRIPTEN_KEEPALIVE void web_viewport_changed()
{
    backend::web::ReadSettingsIfWaiting();
    for (const auto& [id, form] : backend::web::Page().forms)
        form->ViewportChanged();
}

// A form's close box: the form hides; the main form's closing ends Run,
// whose `closed` frees the forms, and then the page's hold on the program.
EMSCRIPTEN_KEEPALIVE void web_close_requested(int form)
{
    backend::web::ReadSettingsIfWaiting();
    backend::web::PageState& page = backend::web::Page();
    if (page.forms.count(form) == 0)
        return;
    web_hide_form(form);
    if (form != page.mainForm)
        return;
    page.mainForm = -1;
    const std::function<void()> closed = std::move(page.mainFormClosed);
    closed();
    web_release_program();
}

// The open error box was closed (OK, or Escape): once no box is open, the
// steps held back run.
EMSCRIPTEN_KEEPALIVE void web_error_box_closed()
{
    backend::web::ReadSettingsIfWaiting();
    backend::web::PageState& page = backend::web::Page();
    if (--page.openBoxes == 0) {
        const std::vector<std::function<void()>> steps = std::move(page.afterBoxes);
        page.afterBoxes.clear();
        for (const auto& step : steps)
            step();
    }
    web_release_program();
}
}
