#pragma once

#include <string>
#include <string_view>
#include <vector>

// The settings of a form and its controls as a form definition text states
// them (the format is described at the top of Unit1.form). This is data only:
// it creates no window and knows no toolkit.

enum TFormBorderStyle { bsSizeable, bsDialog };
enum TPosition { poDesigned, poScreenCenter };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
// The system colours a form and its font may take.
enum TColor { clBtnFace, clWindow, clWindowText };

// The control classes a form may hold: TButton, TEdit, TLabel, TMemo.
enum class ControlKind { Button, Edit, Label, Memo };

// The class name a definition writes for `kind`: "TButton" for Button.
std::string_view ClassName(ControlKind kind);

struct FontDefinition {
    std::string name = "Tahoma";
    int height = -11;  // negative: character height in pixels at PixelsPerInch
    TColor color = clWindowText;
};

struct ControlDefinition {
    int line = 0;  // of its "object" line, for messages
    std::string name;  // "Memo1"
    ControlKind kind = ControlKind::Label;
    int left = 0, top = 0, width = 0, height = 0;
    int tabOrder = -1;  // -1: not a tab stop (labels)
    bool visible = true;
    std::string text;  // a button's or label's Caption, an edit's Text
    std::string accessibleName;  // what a screen reader calls an edit or memo; empty: none
    std::vector<std::string> lines;  // TMemo
    bool wordWrap = true;  // TMemo
    TScrollStyle scrollBars = ssNone;  // TMemo
    std::string onClick;  // handler name, TButton; empty: none
    int onClickLine = 0;  // of the OnClick line, for messages
};

struct FormDefinition {
    std::string name;  // "Form1"
    std::string className;  // "TForm1"
    std::string caption;
    TFormBorderStyle borderStyle = bsSizeable;
    TPosition position = poDesigned;
    int left = 0, top = 0, clientWidth = 0, clientHeight = 0;
    TColor color = clBtnFace;
    FontDefinition font;
    int pixelsPerInch = 96;
    int textHeight = 13;  // line height in pixels at PixelsPerInch (the web page spaces lines by it)
    std::string onCreate;  // handler name; empty: none
    int onCreateLine = 0;  // of the OnCreate line, for messages
    std::vector<ControlDefinition> controls;  // in creation order
};

// Parses a form definition text.
// Throws Exception (core/exception.h) with a message that names the line,
// e.g. "TFORM1 line 12: unknown property 'Colour'", for a syntax error, an
// unknown property or control class, or a value of the wrong kind. Handler
// names are not checked here: the form that binds them does that.
FormDefinition ParseFormDefinition(std::string_view resourceName, std::string_view text);
