/*
 * Checks how a form designed in pixels becomes a layout on a real screen: scaling, widening of
 * labels, tab order, placement of the frame and rounding. The Layout tests take the whole path,
 * from the calculator's definition through the TForm constructor to what FakeBackend recorded. The
 * others call LayOutForm, FramePosition and Scale directly with small inputs. The Layout tests
 * change the shared fake's resolution and text measure, and put both back at their end.
 */
#include <gtest/gtest.h>

#include "fake_backend.h"
#include "platform/forms.h"
#include "platform/layout.h"
#include "read_file.h"

namespace {

// The calculator's form as the program's definition lays it out.
class TCalculatorForm : public TForm {
public:
    explicit TCalculatorForm(TComponent* owner) : TForm(owner)
    {
        // The definition names these three handlers, and LoadDefinition throws for a name it
        // cannot bind. No fields are bound, since the test reads the backend's record instead.
        const auto nothing = [](TObject*) {};
        LoadDefinition("TFORM1", {}, {{"FormCreate", nothing}, {"Button1Click", nothing}, {"Button2Click", nothing}});
    }
};

// The first two fields are the input; the rest is the expected result in screen pixels.
struct Screen {
    int dpi;
    int pixelsPerCharacter;  // of the fake text measure
    int clientWidth, clientHeight, fontHeight;
    Rect label, memo, edit2;
};

class Layout : public testing::TestWithParam<Screen> {};

// "L(nh)/C(pf)" has 11 characters: at 4 pixels each it fits the designed 54
// pixels, at 6 it is 66 wide and the label widens to it.
TEST_P(Layout, ScalesEveryControlAndWidensTheLabelToItsText)
{
    const Screen& screen = GetParam();
    FakeBackend& fake = FakeBackend::Get();
    fake.resources["TFORM1"] = ReadFile(CABLE_UNIT1_FORM);
    fake.screenDpi = screen.dpi;
    std::vector<int> measuredInHeights;
    // Has to be in place before the form is constructed, because the layout is made during
    // construction.
    fake.textWidth = [&](const FontDefinition& font, std::string_view text) {
        measuredInHeights.push_back(font.height);
        EXPECT_EQ(font.name, "Tahoma");
        return screen.pixelsPerCharacter * static_cast<int>(text.size());
    };
    TCalculatorForm form(Application);

    const FakeBackend::MadeForm& made = fake.lastForm;
    EXPECT_EQ(made.layout.clientWidth, screen.clientWidth);
    EXPECT_EQ(made.layout.clientHeight, screen.clientHeight);
    EXPECT_EQ(made.layout.font.height, screen.fontHeight);
    // A single entry means that only one text was measured, and its height shows that this was
    // done in the font already scaled for the screen.
    EXPECT_EQ(measuredInHeights, std::vector<int>{screen.fontHeight});
    ASSERT_EQ(made.controls.size(), 6u);
    EXPECT_EQ(made.controls[0], std::make_pair(std::string("Label1"), screen.label));
    EXPECT_EQ(made.controls[1], std::make_pair(std::string("Memo1"), screen.memo));
    EXPECT_EQ(made.controls[4], std::make_pair(std::string("Edit2"), screen.edit2));
    EXPECT_EQ(made.tabOrder, (std::vector<std::string>{"Memo1", "Button1", "Edit1", "Edit2", "Button2"}));
    EXPECT_FALSE(made.layout.controls[0].tabStop);
    // The measure above refers to local variables of this test, so leaving it installed would
    // break the next form laid out.
    fake.textWidth = [](const FontDefinition&, std::string_view text) { return 5 * static_cast<int>(text.size()); };
    fake.screenDpi = 96;
}

// At 120 dpi the label's 54 pixels become 67.5, rounded to 68, and its text needs only 11 * 5 =
// 55, so 68 stays. At 144 dpi the scaled width is 81 and the text needs 99, so the label gets 99.
INSTANTIATE_TEST_SUITE_P(
    Screens, Layout,
    testing::Values(Screen{96, 4, 191, 126, -11, {62, 102, 54, 13}, {2, 2, 185, 89}, {156, 99, 31, 21}},
                    Screen{96, 6, 191, 126, -11, {62, 102, 66, 13}, {2, 2, 185, 89}, {156, 99, 31, 21}},
                    Screen{120, 5, 239, 158, -14, {78, 128, 68, 16}, {3, 3, 231, 111}, {195, 124, 39, 26}},
                    Screen{144, 9, 287, 189, -17, {93, 153, 99, 20}, {3, 3, 278, 134}, {234, 149, 47, 32}},
                    Screen{192, 10, 382, 252, -22, {124, 204, 110, 26}, {4, 4, 370, 178}, {312, 198, 62, 42}}),
    [](const testing::TestParamInfo<Screen>& info) {
        // The resolution alone would not do as a name: 96 dpi occurs twice, and test names must be
        // unique.
        return std::to_string(info.param.dpi) + "dpi_" + std::to_string(info.param.pixelsPerCharacter) + "px";
    });

TEST(LayoutTabOrder, FollowsTabOrderAndCreationOrderForEqualOnesAndLeavesOutControlsWithout)
{
    FormDefinition form;
    // C (0) and E (1) come first, then A and D, which share 2 and keep their creation order; B has
    // -1 and drops out. As indexes that is 2, 4, 0, 3.
    for (const auto& [name, tabOrder] : {std::pair{"A", 2}, {"B", -1}, {"C", 0}, {"D", 2}, {"E", 1}}) {
        ControlDefinition& control = form.controls.emplace_back();
        control.name = name;
        control.kind = ControlKind::Edit;
        control.tabOrder = tabOrder;
    }
    const FormLayout layout = LayOutForm(form, 96, [](const FontDefinition&, std::string_view) { return 0; });
    EXPECT_EQ(layout.tabOrder, (std::vector<std::size_t>{2, 4, 0, 3}));
    EXPECT_FALSE(layout.controls[1].tabStop);
}

// The expected point is the top left corner of the outer frame, not of the client area.
struct Placement {
    const char* name;
    TPosition position;
    FrameExtents frame;
    Rect workArea;
    Point expected;
};

void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

class FramePlacement : public testing::TestWithParam<Placement> {};

// A client area of 191 x 126 designed at 40, 50.
TEST_P(FramePlacement, PutsTheOuterFrame)
{
    FormLayout layout;
    layout.clientWidth = 191;
    layout.clientHeight = 126;
    layout.designedPosition = {40, 50};
    const Placement& p = GetParam();
    EXPECT_EQ(FramePosition(layout, p.position, p.frame, p.workArea), p.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, FramePlacement,
    testing::Values(
        // (1024 - 191) / 2 = 416.5: the odd pixel goes right.
        Placement{"NoFrame", poScreenCenter, {}, {0, 0, 1024, 768}, {416, 321}},
        // The frame is 197 x 151: the title bar counts, so the client area sits lower than centred.
        Placement{"TitleBar", poScreenCenter, {3, 22, 3, 3}, {0, 0, 1024, 768}, {413, 308}},
        Placement{"WorkAreaBelowAPanel", poScreenCenter, {3, 22, 3, 3}, {0, 30, 1024, 738}, {413, 323}},
        Placement{"LargerThanTheWorkArea", poScreenCenter, {3, 22, 3, 3}, {10, 20, 150, 100}, {10, 20}},
        Placement{"Designed", poDesigned, {3, 22, 3, 3}, {0, 0, 1024, 768}, {40, 50}}),
    [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST(LayoutScale, RoundsHalfAwayFromZero)
{
    // 2 at 120 dpi is 2.5 and becomes 3. The negative half shows the direction: -11 at 144 dpi is
    // -16.5 and becomes -17, not -16.
    const std::tuple<int, int, int> cases[] = {{2, 120, 3},     {-11, 120, -14}, {13, 120, 16}, {191, 96, 191},
                                               {191, 192, 382}, {-11, 144, -17}, {0, 144, 0}};
    for (const auto& [design, dpi, screen] : cases)
        EXPECT_EQ((Scale{dpi, 96}(design)), screen) << design << " at " << dpi << " dpi";
}

}  // namespace
