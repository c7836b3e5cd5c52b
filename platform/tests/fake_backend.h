#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

// A backend without windows: controls keep their texts in memory, resources
// are set by the test, and error boxes are recorded instead of shown.
class FakeBackend final : public backend::Backend {
public:
    static FakeBackend& Get() { return static_cast<FakeBackend&>(Instance()); }

    void Initialize(std::function<void()> settingsChanged) override
    {
        announceSettingsChange = std::move(settingsChanged);
    }
    std::unique_ptr<backend::NativeForm> CreateForm(const FormDefinition& form, bool ownTaskbarButton) override;
    void Run(backend::NativeForm&) override {}
    void ShowErrorBox(std::string_view caption, std::string_view text) override;
    std::string ExecutablePath() const override { return "/opt/calc/PROJECT1.EXE"; }
    std::string ResourceText(std::string_view name) const override;

    std::map<std::string, std::string, std::less<>> resources;
    std::vector<std::pair<std::string, std::string>> errorBoxes;  // caption, text
    std::function<void()> announceSettingsChange;  // as Initialize was given it
    bool lastOwnTaskbarButton = false;
    bool echoErrorBoxes = false;  // also writes "[Caption] text" to stderr, for a child process
};
