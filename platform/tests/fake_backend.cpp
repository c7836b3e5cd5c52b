#include "fake_backend.h"

#include <iostream>

#include "core/exception.h"

namespace {

class FakeControl final : public backend::NativeControl {
public:
    explicit FakeControl(const ControlDefinition& control) : name_(control.name), text_(control.text)
    {
        for (const std::string& line : control.lines)
            lines_.Add(line);
    }
    std::string Text() const override { return text_; }
    void SetText(std::string_view text) override { text_ = text; }
    TStrings* Lines() override { return &lines_; }
    void SetFocus() override {}
    bool Focused() const override { return false; }

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::string text_;
    TStringList lines_;
};

class FakeForm final : public backend::NativeForm {
public:
    FakeForm(const FormDefinition& form, FakeBackend::MadeForm& made) : caption_(form.caption), made_(made) {}
    std::unique_ptr<backend::NativeControl> CreateControl(const ControlDefinition& control, const ControlLayout& place,
                                                          std::function<void()>) override
    {
        made_.controls.emplace_back(control.name, place.bounds);
        return std::make_unique<FakeControl>(control);
    }
    void SetTabOrder(const std::vector<backend::NativeControl*>& stops) override
    {
        for (backend::NativeControl* stop : stops)
            made_.tabOrder.push_back(static_cast<FakeControl*>(stop)->Name());
    }
    void SetPosition(TPosition) override {}
    std::string Caption() const override { return caption_; }
    void Close() override {}

private:
    std::string caption_;
    FakeBackend::MadeForm& made_;
};

}  // namespace

std::unique_ptr<backend::NativeForm> FakeBackend::CreateForm(const FormDefinition& form, const FormLayout& layout,
                                                             bool ownTaskbarButton)
{
    lastOwnTaskbarButton = ownTaskbarButton;
    lastForm = {layout, {}, {}};
    return std::make_unique<FakeForm>(form, lastForm);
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
