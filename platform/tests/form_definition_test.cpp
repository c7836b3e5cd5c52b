/*
 * Checks ParseFormDefinition from both sides: the values it reads from a well-formed text and the
 * message it throws for a faulty one. The first test compares the calculator's real form with its
 * designed values, the second reads a small text full of syntax corner cases. The Faults table
 * then runs one parameterised test for each faulty text. The parser's first argument is the name
 * that its messages begin with, which is why the expected ones start with TFORM1.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "core/exception.h"
#include "platform/form_definition.h"
#include "read_file.h"

namespace {

TEST(FormDefinition, TheMainFormHoldsItsDesignedSettings)
{
    // The form is read from its file when the test runs, so a deliberate change to a value checked
    // here has to be made in both places.
    const FormDefinition form = ParseFormDefinition("TFORM1", ReadFile(CABLE_UNIT1_FORM));
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    EXPECT_EQ(form.caption, " cable impedance calculator");
    EXPECT_EQ(form.borderStyle, bsDialog);
    EXPECT_EQ(form.clientWidth, 191);
    EXPECT_EQ(form.clientHeight, 126);
    EXPECT_EQ(form.color, clBtnFace);
    EXPECT_EQ(form.font.color, clWindowText);
    EXPECT_EQ(form.font.name, "Tahoma");
    EXPECT_EQ(form.font.height, -11);
    EXPECT_EQ(form.pixelsPerInch, 96);
    EXPECT_EQ(form.onCreate, "FormCreate");

    // One row for each control, in the order in which the definition declares them. The label
    // carries the tab order -1, which keeps a control out of the tab order.
    struct Expected {
        const char* name;
        ControlKind kind;
        int left, top, width, height, tabOrder;
        bool visible;
        const char* onClick;
    };
    const Expected expected[] = {
        {"Label1", ControlKind::Label, 62, 102, 54, 13, -1, true, ""},
        {"Memo1", ControlKind::Memo, 2, 2, 185, 89, 0, true, ""},
        {"Button1", ControlKind::Button, 2, 97, 57, 25, 1, true, "Button1Click"},
        {"Edit1", ControlKind::Edit, 123, 99, 31, 21, 2, true, ""},
        {"Edit2", ControlKind::Edit, 156, 99, 31, 21, 3, true, ""},
        {"Button2", ControlKind::Button, 123, 71, 75, 25, 4, false, "Button2Click"},
    };
    // Asserted rather than expected, because the loop indexes form.controls by the table's size
    // and would read past its end if controls were missing.
    ASSERT_EQ(form.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ControlDefinition& c = form.controls[i];
        const Expected& e = expected[i];
        // Adds the control's name to a failure message, since the checks below look alike for all
        // rows.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.kind, e.kind);
        // Comparing the five numbers as one vector shows them side by side in a single failure.
        EXPECT_EQ((std::vector{c.left, c.top, c.width, c.height, c.tabOrder}),
                  (std::vector{e.left, e.top, e.width, e.height, e.tabOrder}));
        EXPECT_EQ(c.visible, e.visible);
        EXPECT_EQ(c.onClick, e.onClick);
    }
    // The same text field holds a label's caption, a button's caption and an edit's content,
    // whichever property the definition used for it.
    EXPECT_EQ(form.controls[0].text, "L(nh)/C(pf)");
    EXPECT_EQ(form.controls[1].lines, std::vector<std::string>{"Memo1"});
    EXPECT_TRUE(form.controls[1].wordWrap);
    EXPECT_EQ(form.controls[1].scrollBars, ssNone);
    EXPECT_EQ(form.controls[2].text, "calculate");
    EXPECT_EQ(form.controls[3].text, "207");
    // The decimal comma comes through unchanged: the parser treats the value as text and does not
    // convert it to a number.
    EXPECT_EQ(form.controls[4].text, "68,1");
    EXPECT_EQ(form.controls[1].accessibleName, "Results");
    EXPECT_EQ(form.controls[3].accessibleName, "Inductance L in nH");
    EXPECT_EQ(form.controls[4].accessibleName, "Capacitance C in pF");
}

TEST(FormDefinition, ReadsTextsListsCommentsAndWindowsLineEnds)
{
    // Each line ends in \r\n, so the comparisons below also show that no \r is left on a value
    // such as Made.
    const FormDefinition form = ParseFormDefinition("T",
                                                    "# a comment\r\n"
                                                    "object F: TF\r\n"
                                                    "  Caption = \"a \\\"b\\\" \\\\ c\"\r\n"
                                                    "  Color = clWindow\r\n"
                                                    "  OnCreate = Made\r\n"
                                                    "  object M: TMemo\r\n"
                                                    "    Lines = [\"one\", \"\",\"two, three\"]\r\n"
                                                    "  end\r\n"
                                                    "  object N: TMemo\r\n"
                                                    "    Lines = []\r\n"
                                                    "  end\r\n"
                                                    "end\r\n");
    // Two escapes are undone here: a backslash before a quote yields the quote, and a doubled
    // backslash yields one.
    EXPECT_EQ(form.caption, "a \"b\" \\ c");
    EXPECT_EQ(form.onCreate, "Made");
    EXPECT_EQ(form.onCreateLine, 5);
    EXPECT_EQ(form.color, clWindow);
    ASSERT_EQ(form.controls.size(), 2u);
    EXPECT_EQ(form.controls[0].line, 6);
    // An empty entry remains a line of its own, a comma inside quotes does not split the entry,
    // and the space after a separating comma is optional.
    EXPECT_EQ(form.controls[0].lines, (std::vector<std::string>{"one", "", "two, three"}));
    EXPECT_TRUE(form.controls[1].lines.empty());
}

// A faulty definition with the message it must cause. The name also becomes part of the test's
// name, so it has to be unique in the table and consist of letters, digits or underscores.
struct Fault {
    const char* name;
    const char* text;
    const char* message;
};

// Test logs show a case by its name, not as raw bytes.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// Adds no state of its own; it only gives the test below its Fault parameter.
class FormDefinitionFault : public testing::TestWithParam<Fault> {};

TEST_P(FormDefinitionFault, NamesTheLine)
{
    try {
        // The result is dropped because only the exception matters. FAIL() returns from the test
        // when the parser accepts the text.
        ParseFormDefinition("TFORM1", GetParam().text);
        FAIL() << "no failure for:\n" << GetParam().text;
    } catch (const Exception& failure) {
        // The whole message is compared, name and line number included, so rewording one in the
        // parser means changing its row in the table.
        EXPECT_EQ(failure.Message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FormDefinitionFault,
    testing::Values(
        Fault{"UnknownProperty", "object F: TF\n  Colour = clBtnFace\nend\n",
              "TFORM1 line 2: unknown property 'Colour'"},
        Fault{"PropertyOfAnotherClass", "object F: TF\n\n  object B: TButton\n    Text = \"x\"\n  end\nend\n",
              "TFORM1 line 4: unknown property 'Text' of TButton"},
        // A button's and a label's name is their caption.
        Fault{"AccessibleNameOfAButton", "object F: TF\n  object B: TButton\n    AccessibleName = \"x\"\n  end\nend\n",
              "TFORM1 line 3: unknown property 'AccessibleName' of TButton"},
        Fault{"UnknownControlClass", "object F: TF\n  object C: TCheckBox\n  end\nend\n",
              "TFORM1 line 2: unknown control class 'TCheckBox'"},
        Fault{"TextForNumber", "object F: TF\n  ClientWidth = \"191\"\nend\n",
              "TFORM1 line 2: expected a whole number"},
        Fault{"NumberWithLetters", "object F: TF\n  ClientWidth = 19x\nend\n",
              "TFORM1 line 2: expected a whole number"},
        Fault{"UnknownColour", "object F: TF\n  Font.Color = clRed\nend\n",
              "TFORM1 line 2: expected one of clBtnFace, clWindow, clWindowText"},
        Fault{"UnknownWord", "object F: TF\n  BorderStyle = bsSingle\nend\n",
              "TFORM1 line 2: expected one of bsSizeable, bsDialog"},
        Fault{"OpenText", "object F: TF\n  Caption = \"open\nend\n", "TFORM1 line 2: text without its closing \""},
        Fault{"UnknownEscape", "object F: TF\n  Caption = \"a\\nb\"\nend\n",
              "TFORM1 line 2: expected \\\" or \\\\ after \\"},
        Fault{"TwoValues", "object F: TF\n  Caption = \"a\" \"b\"\nend\n", "TFORM1 line 2: unexpected '\"b\"'"},
        Fault{"FontStyle", "object F: TF\n  Font.Style = [\"fsBold\"]\nend\n",
              "TFORM1 line 2: expected [] (no font style)"},
        Fault{"ListWithoutComma", "object F: TF\n  object M: TMemo\n    Lines = [\"a\" \"b\"]\n  end\nend\n",
              "TFORM1 line 3: expected ',' or ']'"},
        Fault{"DuplicateName", "object F: TF\n  object E: TEdit\n  end\n  object E: TEdit\n  end\nend\n",
              "TFORM1 line 4: a second control named 'E'"},
        Fault{"ObjectInControl", "object F: TF\n  object E: TEdit\n    object G: TEdit\n",
              "TFORM1 line 3: a control holds no objects"},
        Fault{"FormWithoutEnd", "object F: TF\n  object E: TEdit\n  end\n",
              "TFORM1 line 1: 'object' without its 'end'"},
        Fault{"ControlWithoutEnd", "object F: TF\n  object E: TEdit\n", "TFORM1 line 2: 'object' without its 'end'"},
        Fault{"EndWithoutObject", "object F: TF\nend\nend\n", "TFORM1 line 3: 'end' without its 'object'"},
        Fault{"SecondForm", "object F: TF\nend\nobject G: TG\nend\n", "TFORM1 line 3: a definition holds one form"},
        Fault{"PropertyOutsideObject", "Caption = \"x\"\n", "TFORM1 line 1: a property outside an object"},
        Fault{"ObjectWithoutClass", "object F\n", "TFORM1 line 1: expected 'object Name: Class'"},
        Fault{"PropertyWithoutEquals", "object F: TF\n  Caption \"x\"\nend\n",
              "TFORM1 line 2: expected 'object', 'end' or 'Property = value'"},
        Fault{"NoForm", "# nothing\n", "TFORM1 line 1: no form defined"}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
