// The web backend of the window classes: forms and controls as elements of
// the page (page.js), its message loop waiting on the page's event queue,
// the modal error box, and the resources cable_add_application embeds
// (resources.h). The program runs on the page's one thread; the loop and
// the error box wait without blocking it (Asyncify suspends the program).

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
int web_create_control(int form, int kind, const char* name, const char* text, const char* accessibleName, int left,
                       int top, int width, int height, int visible, int wordWrap);
void web_remove_element(int id);
void web_set_tab_order(int form, const int* ids, int count);
void web_frame_and_viewport(int form, int* out);
void web_move_form(int form, int x, int y);
void web_show_form(int form);
void web_hide_form(int form);
void web_remove_form(int form);
char* web_value(int id);
void web_set_value(int id, const char* text);
void web_wait_event(int* out);
void web_open_error_box(const char* caption, int* out);
int web_error_box_text_width(const char* text);
void web_run_error_box(const char* lines);
}

namespace backend::web {
namespace {

// What page.js queues for the message loop: its kind, and the element (a
// click) or form (a close) it concerns.
struct PageEvent {
    enum Kind : int { Click = 1, SettingsChange = 2, ViewportChange = 3, Close = 4 };
    int kind = 0;
    int target = 0;
};

// A text the page side allocated with malloc, taken over and freed.
std::string TakeText(char* text)
{
    if (text == nullptr)
        throw Exception("The page gave no text (out of memory)");
    std::string result(text);
    std::free(text);
    return result;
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

// The numbers page.js gives the kinds of control.
int ElementKind(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Button:
        return 0;
    case ControlKind::Edit:
        return 1;
    case ControlKind::Label:
        return 2;
    case ControlKind::Memo:
        return 3;
    }
    throw Exception("unknown control kind");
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
    std::string Text() const override { return TakeText(web_value(element_)); }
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
    std::string Value() const { return TakeText(web_value(element_)); }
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

class WebForm;

// Where the message loop delivers the page's events: the buttons' click
// handlers, the settings handler and the forms.
struct EventTargets {
    std::map<int, std::function<void()>> clicks;  // by element id
    std::function<void()> settingsChanged;
    std::map<int, WebForm*> forms;  // by form id
};

EventTargets& Targets()
{
    static EventTargets targets;
    return targets;
}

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
        Targets().forms[id_] = this;
        SetPosition(definition.position);
    }

    ~WebForm() override
    {
        elements_.clear();
        Targets().forms.erase(id_);
        web_remove_form(id_);
    }

    std::unique_ptr<NativeControl> CreateButton(const ControlDefinition& control, const ControlLayout& place,
                                                std::function<void()> clicked) override
    {
        const int element = Place(control, place);
        Targets().clicks[element] = std::move(clicked);
        return std::make_unique<Button>(element);
    }

    std::unique_ptr<NativeControl> CreateLabel(const ControlDefinition& control, const ControlLayout& place) override
    {
        return std::make_unique<WebControl<NativeControl>>(Place(control, place));
    }

    std::unique_ptr<NativeEdit> CreateEdit(const ControlDefinition& control, const ControlLayout& place) override
    {
        return std::make_unique<WebEdit>(Place(control, place));
    }

    std::unique_ptr<NativeMemo> CreateMemo(const ControlDefinition& control, const ControlLayout& place) override
    {
        auto memo = std::make_unique<WebMemo>(Place(control, place));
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

    void SetPosition(TPosition position) override
    {
        position_ = position;
        int measured[6] = {};
        web_frame_and_viewport(id_, measured);
        const Point corner = FramePosition(layout_, position, {measured[0], measured[1], measured[2], measured[3]},
                                           {0, 0, measured[4], measured[5]});
        web_move_form(id_, corner.x, corner.y);
    }

    // Hides the window; the message loop ends when it was the main form's.
    void Close()
    {
        web_hide_form(id_);
        closed_ = true;
    }

    void ViewportChanged()
    {
        if (position_ == poScreenCenter)
            SetPosition(position_);
    }

    int Id() const { return id_; }
    bool Closed() const { return closed_; }

private:
    // A button also leaves the click table when it goes.
    class Button final : public WebControl<NativeControl> {
    public:
        using WebControl::WebControl;
        ~Button() override { Targets().clicks.erase(element_); }
    };

    int Place(const ControlDefinition& control, const ControlLayout& place)
    {
        const Rect& bounds = place.bounds;
        const int element = web_create_control(
            id_, ElementKind(control.kind), control.name.c_str(), control.text.c_str(), control.accessibleName.c_str(),
            bounds.left, bounds.top, bounds.width, bounds.height, control.visible ? 1 : 0, control.wordWrap ? 1 : 0);
        elements_.push_back(element);
        return element;
    }

    int id_ = 0;
    FormLayout layout_;
    TPosition position_ = poDesigned;
    bool closed_ = false;
    std::vector<int> elements_;  // the controls', in creation order
};

class WebBackend final : public Backend {
public:
    void Initialize(std::function<void()> settingsChanged) override
    {
        Targets().settingsChanged = std::move(settingsChanged);
        if (const auto icon = EmbeddedResource("MAINICON"))
            web_set_icon(icon->data(), static_cast<int>(icon->size()));
    }

    std::string RegionalDecimalSymbol() const override
    {
        char* symbol = web_decimal_symbol();
        if (symbol == nullptr)
            return {};
        std::string text = symbol;
        std::free(symbol);
        return text;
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

    void Run(NativeForm& mainForm) override
    {
        auto& main = static_cast<WebForm&>(mainForm);
        web_show_form(main.Id());
        while (!main.Closed()) {
            PageEvent event;
            web_wait_event(&event.kind);
            Deliver(event);
        }
    }

    // The page opens the box and gives the message's room (its width in
    // pixels and its number of lines); the lines box_text fits there go in.
    void ShowErrorBox(std::string_view caption, std::string_view text) override
    {
        int room[2] = {};
        web_open_error_box(std::string(caption).c_str(), room);
        const box_text::Measure<char> measure = [](std::string_view line) {
            return web_error_box_text_width(std::string(line).c_str());
        };
        const box_text::Fitted fitted = box_text::FitLines(text, measure, room[0], static_cast<std::size_t>(room[1]));
        web_run_error_box(box_text::Joined(text, fitted).c_str());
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

private:
    static void Deliver(const PageEvent& event)
    {
        EventTargets& targets = Targets();
        switch (event.kind) {
        case PageEvent::Click:
            if (const auto click = targets.clicks.find(event.target); click != targets.clicks.end())
                click->second();
            break;
        case PageEvent::SettingsChange:
            if (targets.settingsChanged)
                targets.settingsChanged();
            break;
        case PageEvent::ViewportChange:
            for (const auto& [id, form] : targets.forms)
                form->ViewportChanged();
            break;
        case PageEvent::Close:
            if (const auto form = targets.forms.find(event.target); form != targets.forms.end())
                form->second->Close();
            break;
        }
    }
};

}  // namespace
}  // namespace backend::web

backend::Backend& backend::Backend::Instance()
{
    static web::WebBackend instance;
    return instance;
}
