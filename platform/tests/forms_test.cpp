/*
 * Exercises Application and TForm on top of FakeBackend: creating forms, binding controls and
 * handlers, clicks, failures, settings changes and the title. A form's constructor loads a
 * definition from the fake's resources, so a resource has to be set before the form is made.
 * Clicks go through the callbacks recorded in lastForm and therefore reach the form made last.
 * Application and the fake outlive each test, so the tests clear the error boxes they count and
 * remember which form was made first.
 */
#include <gtest/gtest.h>

#include "core/exception.h"
#include "fake_backend.h"
#include "platform/forms.h"

namespace {

// The control names must match those that TTestForm hands to LoadDefinition, and so must the
// handler names Made and GoClick.
const char* const testDefinition = R"(object TestForm: TTestForm
  OnCreate = Made
  object Memo: TMemo
    Lines = ["stored"]
  end
  object Go: TButton
    TabOrder = 1
    OnClick = GoClick
  end
  object Edit: TEdit
    Text = "207"
  end
end
)";

class TTestForm;
// CreateForm assigns this reference, and the constructor reads it to find out whether that has
// already happened.
TTestForm* testForm = nullptr;
// Stays set across tests, because the main form is the first one made in the process and not the
// first one of a test.
TForm* firstFormMade = nullptr;

// A form class as a program writes one, with a handler whose action each
// test sets.
class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* owner) : TForm(owner)
    {
        // True only if CreateForm stored the new object's address in testForm before this
        // constructor body ran.
        referenceSetBeforeConstruction = testForm == this;
        // Made copies the value that constructed has when it runs: called from within
        // LoadDefinition it would copy false, since the flag is set only further down. GoClick
        // stores the sender before it runs the action, so the sender is known even when the action
        // throws.
        LoadDefinition("TTEST", {{"Memo", &Memo}, {"Go", &Go}, {"Edit", &Edit}},
                       {{"Made", [this](TObject*) { createdAfterConstructor = constructed; }},
                        {"GoClick", [this](TObject* sender) { clickSender = sender, goAction(); }}});
        constructed = true;
        if (!firstFormMade)
            firstFormMade = this;
        // Copied into the form because the backend's flag is overwritten when the next form is
        // made.
        ownTaskbarButton = FakeBackend::Get().lastOwnTaskbarButton;
    }

    TMemo* Memo = nullptr;
    TButton* Go = nullptr;
    TEdit* Edit = nullptr;

    bool referenceSetBeforeConstruction = false;
    bool constructed = false;
    bool createdAfterConstructor = false;
    bool ownTaskbarButton = false;
    TObject* clickSender = nullptr;
    std::function<void()> goAction = [] {};
};

// A user's click on the button `name` of the last form made.
void ClickOn(const char* name) { FakeBackend::Get().lastForm.clicks.at(name)(); }

class Forms : public testing::Test {
protected:
    void SetUp() override
    {
        FakeBackend::Get().resources["TTEST"] = testDefinition;
        FakeBackend::Get().errorBoxes.clear();
        Application->MainFormOnTaskBar = true;
        // Every test gets a new form here, so a goAction that captured an earlier test's locals is
        // not run by this test's clicks.
        Application->CreateForm(testForm);
    }
};

TEST_F(Forms, CreateFormSetsTheReferenceFirstAndRunsOnCreateAfterTheConstructor)
{
    ASSERT_NE(testForm, nullptr);
    EXPECT_TRUE(testForm->referenceSetBeforeConstruction);
    EXPECT_TRUE(testForm->createdAfterConstructor);
    EXPECT_EQ(testForm->Name(), "TestForm");
    EXPECT_EQ(testForm->Memo->Name(), "Memo");
    EXPECT_EQ(testForm->Memo->Lines().Get(0), "stored");
    EXPECT_EQ(testForm->Edit->Text(), "207");
}

TEST_F(Forms, TheFirstFormIsTheMainFormAndOnlyItGetsItsOwnTaskbarButton)
{
    ASSERT_NE(firstFormMade, nullptr);
    EXPECT_EQ(Application->MainForm(), firstFormMade);
    // Holds whichever test runs first: both sides are true if SetUp has just made the first form
    // of the process, and both are false otherwise.
    EXPECT_EQ(testForm->ownTaskbarButton, testForm == firstFormMade);
    TTestForm* second = testForm;
    Application->CreateForm(testForm);
    EXPECT_NE(testForm, second);
    EXPECT_EQ(Application->MainForm(), firstFormMade);
    EXPECT_FALSE(testForm->ownTaskbarButton);
}

TEST_F(Forms, ClickRunsTheBoundHandlerWithTheButtonAsSender)
{
    int runs = 0;
    testForm->goAction = [&] { ++runs; };
    ClickOn("Go");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(testForm->clickSender, testForm->Go);
    EXPECT_TRUE(FakeBackend::Get().errorBoxes.empty());
}

TEST_F(Forms, AFailureInAHandlerGoesToOneErrorBoxCaptionedWithTheTitle)
{
    struct Case {
        std::function<void()> fail;
        const char* shown;
    };
    // The box adds a full stop when the last character sorts after '.': 'w' and '>' get one, while
    // '-' (45, just below 46) and '.' itself do not. The text with a NUL is given its length of
    // 43, as a string built from the bare literal would end at the NUL.
    const Case cases[] = {
        {[] { throw Exception("Floating point overflow"); }, "Floating point overflow."},
        {[] { throw Exception("'68,1' is not a valid floating point value"); },
         "'68,1' is not a valid floating point value."},
        {[] { throw Exception("ends with a stop."); }, "ends with a stop."},
        {[] { throw Exception("ends with a dash-"); }, "ends with a dash-"},
        {[] { throw std::runtime_error("<b>x</b>"); }, "<b>x</b>."},
        // The whole message past a NUL, the NUL written visibly.
        {[] { throw Exception(std::string("'207\0x' is not a valid floating point value", 43)); },
         "'207\\0x' is not a valid floating point value."},
        {[] { throw 42; }, "Unknown exception."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a size of 1 below means one box for this click.
        FakeBackend::Get().errorBoxes.clear();
        testForm->goAction = c.fail;
        ClickOn("Go");
        ASSERT_EQ(FakeBackend::Get().errorBoxes.size(), 1u) << c.shown;
        EXPECT_EQ(FakeBackend::Get().errorBoxes[0].first, "Project1");
        EXPECT_EQ(FakeBackend::Get().errorBoxes[0].second, c.shown);
    }
}

TEST(ApplicationSettings, OnSettingsChangeRunsAtInitializeAndOnEveryAnnouncedChange)
{
    FakeBackend::Get().errorBoxes.clear();
    int runs = 0;
    TObject* sender = nullptr;
    // Runs once from Initialize and once for each of the two announcements; the third run throws,
    // to show where a failure in this handler goes.
    Application->OnSettingsChange = [&](TObject* s) {
        sender = s;
        if (++runs == 3)
            throw Exception("no regional settings");
    };
    Application->Initialize();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sender, Application);
    // Initialize must have handed the backend a callback; calling an empty std::function would
    // throw instead of announcing anything.
    ASSERT_TRUE(FakeBackend::Get().announceSettingsChange);
    FakeBackend::Get().announceSettingsChange();
    EXPECT_EQ(runs, 2);
    // A failure goes to the error box; the announcement returns normally.
    FakeBackend::Get().announceSettingsChange();
    EXPECT_EQ(runs, 3);
    ASSERT_EQ(FakeBackend::Get().errorBoxes.size(), 1u);
    EXPECT_EQ(FakeBackend::Get().errorBoxes[0].second, "no regional settings.");
    // The handler refers to this test's local variables, so it must not stay installed after they
    // are gone.
    Application->OnSettingsChange = nullptr;
}

TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstDotAndLowerCaseAfterTheFirstCharacter)
{
    EXPECT_EQ(Application->Title(), "Project1");  // the fake backend's /opt/calc/PROJECT1.EXE
    // Both slashes and backslashes end the directory part. The cut is at the first dot, so
    // my.tool.exe gives my, and .hidden leaves nothing. In the last case the first character takes
    // two bytes in UTF-8 and is kept whole, while RGER after it becomes lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/x/CALC", "Calc"},
        {"CALC.EXE", "Calc"},
        {"/usr/bin/my.tool", "my"},
        {"C:\\Tools\\my.tool.exe", "my"},
        {"/work/build/Project1", "Project1"},
        {"/opt/.hidden", ""},
        {"/opt/\xC3\x84RGER.EXE", "\xC3\x84rger"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitleFromPath(path), title) << path;
}

// A form whose definition binds what the class does not have.
template <const char* resource>
class TFaultyForm : public TForm {
public:
    explicit TFaultyForm(TComponent* owner) : TForm(owner)
    {
        LoadDefinition(resource, {{"Edit", &Edit}}, {{"Made", [](TObject*) {}}});
    }
    TEdit* Edit = nullptr;
};

// Named arrays, because a string literal cannot be the argument of a pointer template parameter.
constexpr char unknownHandler[] = "TUNKNOWNHANDLER";
constexpr char otherClass[] = "TOTHERCLASS";
constexpr char missingControl[] = "TMISSINGCONTROL";

class FaultyForms : public testing::Test {
protected:
    void SetUp() override
    {
        FakeBackend::Get().resources[unknownHandler] =
            "object F: TF\n  OnCreate = Made\n  object Edit: TEdit\n  end\n  object B: TButton\n"
            "    OnClick = Nope\n  end\nend\n";
        FakeBackend::Get().resources[otherClass] = "object F: TF\n  object Edit: TMemo\n  end\nend\n";
        FakeBackend::Get().resources[missingControl] = "object F: TF\n  object Edit2: TEdit\n  end\nend\n";
    }

    template <const char* resource>
    static std::string Failure()
    {
        // Constructing the form directly lets the exception reach the test, whereas Application's
        // CreateForm would end the process.
        try {
            TFaultyForm<resource> form(Application);
        } catch (const Exception& failure) {
            return failure.Message();
        }
        return "no failure";
    }
};

TEST_F(FaultyForms, LoadDefinitionNamesTheLineOfWhatCannotBeBound)
{
    EXPECT_EQ(Failure<unknownHandler>(), "TUNKNOWNHANDLER line 6: unknown handler 'Nope'");
    EXPECT_EQ(Failure<otherClass>(), "TOTHERCLASS line 2: Edit is a TMemo, not of its field's class");
    // This message has no line number: the definition contains nothing to point at for a control
    // that is absent.
    EXPECT_EQ(Failure<missingControl>(), "TMISSINGCONTROL: no control named 'Edit'");
}

TEST_F(FaultyForms, CreateFormEndsTheProgramWithTheMessageOnStandardErrorAndInTheBox)
{
    // The statement runs in a child process whose recorded boxes the parent cannot see, so the
    // child echoes them to standard error. The pattern is anchored at both ends and allows just
    // the two lines: the program's own message, then the box. Setting the echo flag in the child
    // leaves the parent's unchanged.
    EXPECT_EXIT(
        {
            FakeBackend::Get().echoErrorBoxes = true;
            TFaultyForm<unknownHandler>* form = nullptr;
            Application->CreateForm(form);
        },
        testing::ExitedWithCode(EXIT_FAILURE),
        // "'" is below ".", so the box shows no added full stop.
        "^Project1: TUNKNOWNHANDLER line 6: unknown handler 'Nope'\n"
        "\\[Project1\\] TUNKNOWNHANDLER line 6: unknown handler 'Nope'\n$");
}

}  // namespace
