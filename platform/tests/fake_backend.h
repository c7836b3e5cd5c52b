#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

// A backend without windows: controls keep their texts in memory, resources
// are set by the test, error boxes are recorded instead of shown, and the
// last form made records the layout it was given and the buttons' click
// callbacks, through which a test clicks as a user does.
class FakeBackend final : public backend::Backend {
public:
    static FakeBackend& Get() { return static_cast<FakeBackend&>(Instance()); }

    void Initialize(std::function<void()> settingsChanged) override
    {
        announceSettingsChange = std::move(settingsChanged);
    }
    std::string RegionalDecimalSymbol() const override { return regionalDecimalSymbol; }
    int ScreenDpi() const override { return screenDpi; }
    int TextWidth(const FontDefinition& font, std::string_view text) const override { return textWidth(font, text); }
    std::unique_ptr<backend::NativeForm> CreateForm(const FormDefinition& form, const FormLayout& layout,
                                                    bool ownTaskbarButton) override;
    void Run(backend::NativeForm&, std::function<void()> closed) override { closed(); }
    void ShowErrorBox(std::string_view caption, std::string_view text) override;
    std::string ExecutablePath() const override { return "/opt/calc/PROJECT1.EXE"; }
    std::string ResourceText(std::string_view name) const override;

    // What the last form made was given.
    struct MadeForm {
        FormLayout layout;
        std::vector<std::pair<std::string, Rect>> controls;  // name, bounds, in creation order
        std::vector<std::string> tabOrder;  // names
        // Each button's callback for a user's click on it, by name.
        std::map<std::string, std::function<void()>, std::less<>> clicks;
    };

    std::map<std::string, std::string, std::less<>> resources;
    std::vector<std::pair<std::string, std::string>> errorBoxes;  // caption, text
    std::function<void()> announceSettingsChange;  // as Initialize was given it
    std::string regionalDecimalSymbol = ".";
    int screenDpi = 96;
    ::TextWidth textWidth = [](const FontDefinition&, std::string_view text) {
        return 5 * static_cast<int>(text.size());
    };
    MadeForm lastForm;
    bool lastOwnTaskbarButton = false;
    bool echoErrorBoxes = false;  // also writes "[Caption] text" to stderr, for a child process
};
