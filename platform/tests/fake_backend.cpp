/*
 * Stands in for the native window layer so that tests can run without a screen. CreateForm resets
 * lastForm and returns a FakeForm that writes into it, so controls, tab order and click callbacks
 * land where a test can read them. Instance is defined here, which makes this fake the backend
 * that Backend::Instance returns. It is one object for the whole process, so what a test sets in
 * it stays until something sets it again.
 */
#include "fake_backend.h"

#include <iostream>

#include "core/exception.h"

namespace {

// An edit that keeps its text in memory.
class FakeEdit final : public backend::NativeEdit {
public:
    explicit FakeEdit(std::string text) : text_(std::move(text)) {}
    std::string Text() const override { return text_; }

private:
    std::string text_;
};

// A memo that keeps its lines in memory.
class FakeMemo final : public backend::NativeMemo {
public:
    explicit FakeMemo(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            lines_.Add(line);
    }
    TStrings& Lines() override { return lines_; }

private:
    TStringList lines_;
};

class FakeForm final : public backend::NativeForm {
public:
    explicit FakeForm(FakeBackend::MadeForm& made) : made_(made) {}
    std::unique_ptr<backend::NativeControl> CreateButton(const ControlDefinition& control, const ControlLayout& place,
                                                         std::function<void()> clicked) override
    {
        Record(control, place);
        // Kept by control name in the record instead of in the returned control, which lets a test
        // run the callback without holding the control.
        made_.clicks[control.name] = std::move(clicked);
        return std::make_unique<backend::NativeControl>();
    }
    std::unique_ptr<backend::NativeControl> CreateLabel(const ControlDefinition& control,
                                                        const ControlLayout& place) override
    {
        Record(control, place);
        return std::make_unique<backend::NativeControl>();
    }
    std::unique_ptr<backend::NativeEdit> CreateEdit(const ControlDefinition& control,
                                                    const ControlLayout& place) override
    {
        Record(control, place);
        return std::make_unique<FakeEdit>(control.text);
    }
    std::unique_ptr<backend::NativeMemo> CreateMemo(const ControlDefinition& control,
                                                    const ControlLayout& place) override
    {
        Record(control, place);
        return std::make_unique<FakeMemo>(control.lines);
    }
    void SetTabOrder(const std::vector<std::size_t>& stops) override
    {
        // Stops are indexes in creation order, so the controls must be recorded before this call;
        // at() throws for an index beyond them. With A, B and C created, the stops {2, 0} record
        // the names C, A.
        for (std::size_t stop : stops)
            made_.tabOrder.push_back(made_.controls.at(stop).first);
    }
    void SetPosition(TPosition) override {}

private:
    void Record(const ControlDefinition& control, const ControlLayout& place)
    {
        made_.controls.emplace_back(control.name, place.bounds);
    }

    // Refers to the backend's lastForm itself, so after another CreateForm an older form would
    // write into the newer form's record.
    FakeBackend::MadeForm& made_;
};

}  // namespace

std::unique_ptr<backend::NativeForm> FakeBackend::CreateForm(const FormDefinition&, const FormLayout& layout,
                                                             bool ownTaskbarButton)
{
    lastOwnTaskbarButton = ownTaskbarButton;
    // Takes the new layout and drops the previous form's controls, tab order and callbacks.
    lastForm = {layout, {}, {}, {}};
    return std::make_unique<FakeForm>(lastForm);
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
    // Get() casts this instance down to FakeBackend, which holds only while the object made here
    // is one.
    static FakeBackend instance;
    return instance;
}
