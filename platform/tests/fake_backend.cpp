#include "fake_backend.h"

#include <iostream>

#include "core/exception.h"

namespace {

class FakeControl final : public backend::NativeControl {
public:
    explicit FakeControl(const ControlDefinition& control) : text_(control.text)
    {
        for (const std::string& line : control.lines)
            lines_.Add(line);
    }
    std::string Text() const override { return text_; }
    void SetText(std::string_view text) override { text_ = text; }
    TStrings* Lines() override { return &lines_; }
    void SetFocus() override {}
    bool Focused() const override { return false; }

private:
    std::string text_;
    TStringList lines_;
};

class FakeForm final : public backend::NativeForm {
public:
    explicit FakeForm(const FormDefinition& form) : caption_(form.caption) {}
    std::unique_ptr<backend::NativeControl> CreateControl(const ControlDefinition& control,
                                                          std::function<void()>) override
    {
        return std::make_unique<FakeControl>(control);
    }
    void SetPosition(TPosition) override {}
    std::string Caption() const override { return caption_; }
    void Close() override {}

private:
    std::string caption_;
};

}  // namespace

std::unique_ptr<backend::NativeForm> FakeBackend::CreateForm(const FormDefinition& form, bool ownTaskbarButton)
{
    lastOwnTaskbarButton = ownTaskbarButton;
    return std::make_unique<FakeForm>(form);
}

void FakeBackend::ShowErrorBox(std::string_view caption, std::string_view text)
{
    errorBoxes.emplace_back(caption, text);
    if (echoErrorBoxes)
        std::cerr << '[' << caption << "] " << text << std::endl;
}

std::string FakeBackend::ResourceText(std::string_view name) const
{
    const auto found = resources.find(name);
    if (found == resources.end())
        throw Exception("no resource " + std::string(name));
    return found->second;
}

backend::Backend& backend::Backend::Instance()
{
    static FakeBackend instance;
    return instance;
}
