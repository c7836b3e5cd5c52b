/*
 * Turns a form definition text into a FormDefinition, or throws an Exception that names the faulty
 * line. Parser cuts the text into lines and gives each to a LineReader, which splits it into words
 * and a Value. A depth counter decides whether a property goes to the form or to the control
 * opened last, and two tables map property names to setters that check the value and store it. A
 * fault inside a line travels as a ValueError without a position up to Parser::Parse, which adds
 * resource name and line number. The first fault ends the parse, so no half-filled definition is
 * returned.
 */
#include "form_definition.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/exception.h"

namespace {

// The value of one "Property = value" line.
struct Value {
    // Says which field below holds the value. Word and Text share `text` and differ by the quotes
    // alone: bsDialog is a Word, "bsDialog" a Text, and a setter that wants one refuses the other.
    enum Kind { Number, Word, Text, List } kind = Word;
    int number = 0;
    std::string text;  // Word, Text
    std::vector<std::string> list;  // List
};

// Thrown by the value readers below; the parser adds the line.
struct ValueError {
    std::string message;
};

// This reader and the three after it convert nothing between kinds: `Caption = 12` fails because
// 12 is a Number, not a Text.
int Number(const Value& value)
{
    if (value.kind != Value::Number)
        throw ValueError{"expected a whole number"};
    return value.number;
}

std::string Text(const Value& value)
{
    if (value.kind != Value::Text)
        throw ValueError{"expected a text in double quotes"};
    return value.text;
}

std::string Word(const Value& value)
{
    if (value.kind != Value::Word)
        throw ValueError{"expected a name"};
    return value.text;
}

std::vector<std::string> Texts(const Value& value)
{
    if (value.kind != Value::List)
        throw ValueError{"expected a list of texts in brackets"};
    return value.list;
}

// The entry of `names` that the word `value` names.
template <class Result>
Result OneOf(const Value& value, std::initializer_list<std::pair<std::string_view, Result>> names)
{
    // The comparison is exact, so `True` is no match for `true`. A value of another kind skips the
    // search and ends in the same error as an unknown word.
    if (value.kind == Value::Word) {
        for (const auto& [name, result] : names)
            if (value.text == name)
                return result;
    }
    // Builds the message from the table itself, so a new entry shows up in it unasked: for Boolean
    // it reads "expected one of false, true".
    std::string expected;
    for (const auto& entry : names)
        expected += (expected.empty() ? "" : ", ") + std::string(entry.first);
    throw ValueError{"expected one of " + expected};
}

bool Boolean(const Value& value) { return OneOf<bool>(value, {{"false", false}, {"true", true}}); }

TColor Colour(const Value& value)
{
    return OneOf<TColor>(value, {{"clBtnFace", clBtnFace}, {"clWindow", clWindow}, {"clWindowText", clWindowText}});
}

// Each control class by the name a definition writes.
constexpr std::pair<std::string_view, ControlKind> controlClasses[] = {{"TButton", ControlKind::Button},
                                                                       {"TEdit", ControlKind::Edit},
                                                                       {"TLabel", ControlKind::Label},
                                                                       {"TMemo", ControlKind::Memo}};
// In the order of ControlKind, so that ClassName can index it.
static_assert([] {
    // Memo has to stay the last ControlKind, because its value plus one is taken as the number of
    // kinds.
    for (std::size_t i = 0; i < std::size(controlClasses); ++i)
        if (static_cast<std::size_t>(controlClasses[i].second) != i)
            return false;
    return std::size(controlClasses) == static_cast<std::size_t>(ControlKind::Memo) + 1;
}());

using FormSetter = void (*)(FormDefinition&, const Value&, int line);
using ControlSetter = void (*)(ControlDefinition&, const Value&, int line);

// The setters write straight into the form being parsed. Nothing records which properties were
// already given, so of two lines for one property the later wins; a property left out keeps its
// default from FormDefinition.
const std::map<std::string_view, FormSetter> formProperties = {
    {"Left", [](FormDefinition& f, const Value& v, int) { f.left = Number(v); }},
    {"Top", [](FormDefinition& f, const Value& v, int) { f.top = Number(v); }},
    {"ClientWidth", [](FormDefinition& f, const Value& v, int) { f.clientWidth = Number(v); }},
    {"ClientHeight", [](FormDefinition& f, const Value& v, int) { f.clientHeight = Number(v); }},
    {"Caption", [](FormDefinition& f, const Value& v, int) { f.caption = Text(v); }},
    {"BorderStyle",
     [](FormDefinition& f, const Value& v, int) {
         f.borderStyle = OneOf<TFormBorderStyle>(v, {{"bsSizeable", bsSizeable}, {"bsDialog", bsDialog}});
     }},
    {"Position",
     [](FormDefinition& f, const Value& v, int) {
         f.position = OneOf<TPosition>(v, {{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}});
     }},
    {"Color", [](FormDefinition& f, const Value& v, int) { f.color = Colour(v); }},
    {"Font.Name", [](FormDefinition& f, const Value& v, int) { f.font.name = Text(v); }},
    {"Font.Height", [](FormDefinition& f, const Value& v, int) { f.font.height = Number(v); }},
    {"Font.Color", [](FormDefinition& f, const Value& v, int) { f.font.color = Colour(v); }},
    // Only the defaults: the forms use no other character set or style.
    {"Font.Charset",
     [](FormDefinition&, const Value& v, int) {
         // The word is checked and its result dropped, since FontDefinition has no field for it.
         OneOf<bool>(v, {{"DEFAULT_CHARSET", true}});
     }},
    {"Font.Style",
     [](FormDefinition&, const Value& v, int) {
         if (!Texts(v).empty())
             throw ValueError{"expected [] (no font style)"};
     }},
    {"PixelsPerInch",
     [](FormDefinition& f, const Value& v, int) {
         f.pixelsPerInch = Number(v);
         // The field is already overwritten when this throws, which does no harm: the exception
         // ends the parse and the form goes with the Parser.
         if (f.pixelsPerInch <= 0)
             throw ValueError{"expected a positive number"};
     }},
    {"TextHeight", [](FormDefinition& f, const Value& v, int) { f.textHeight = Number(v); }},
    {"OnCreate",
     [](FormDefinition& f, const Value& v, int line) {
         // A single identifier, so `A.B` stops after A and the rest of the line is refused. The
         // line number is kept because the name is looked up later, when the form binds its
         // handlers, and an unknown one is reported with it.
         f.onCreate = Word(v);
         f.onCreateLine = line;
     }},
};

struct ControlProperty {
    ControlSetter set;
    // A property used on a class outside this list is reported as unknown, just like a misspelt
    // one.
    std::vector<ControlKind> kinds;  // the control classes that have it; empty: all
};

// Caption and Text both write ControlDefinition::text. They can't overwrite each other, because no
// control class is listed for both.
const std::map<std::string_view, ControlProperty> controlProperties = {
    {"Left", {[](ControlDefinition& c, const Value& v, int) { c.left = Number(v); }, {}}},
    {"Top", {[](ControlDefinition& c, const Value& v, int) { c.top = Number(v); }, {}}},
    {"Width", {[](ControlDefinition& c, const Value& v, int) { c.width = Number(v); }, {}}},
    {"Height", {[](ControlDefinition& c, const Value& v, int) { c.height = Number(v); }, {}}},
    {"Visible", {[](ControlDefinition& c, const Value& v, int) { c.visible = Boolean(v); }, {}}},
    {"TabOrder",
     {[](ControlDefinition& c, const Value& v, int) {
          c.tabOrder = Number(v);
          // A definition can't write -1, the default that marks a control as no tab stop; leaving
          // TabOrder out is the way to get it.
          if (c.tabOrder < 0)
              throw ValueError{"expected a number of 0 or more"};
      },
      {ControlKind::Button, ControlKind::Edit, ControlKind::Memo}}},
    {"Caption",
     {[](ControlDefinition& c, const Value& v, int) { c.text = Text(v); }, {ControlKind::Button, ControlKind::Label}}},
    {"OnClick",
     {[](ControlDefinition& c, const Value& v, int line) {
          c.onClick = Word(v);
          c.onClickLine = line;
      },
      {ControlKind::Button}}},
    {"Text", {[](ControlDefinition& c, const Value& v, int) { c.text = Text(v); }, {ControlKind::Edit}}},
    {"Lines", {[](ControlDefinition& c, const Value& v, int) { c.lines = Texts(v); }, {ControlKind::Memo}}},
    {"AccessibleName",
     {[](ControlDefinition& c, const Value& v, int) { c.accessibleName = Text(v); },
      {ControlKind::Edit, ControlKind::Memo}}},
    {"WordWrap", {[](ControlDefinition& c, const Value& v, int) { c.wordWrap = Boolean(v); }, {ControlKind::Memo}}},
    {"ScrollBars",
     {[](ControlDefinition& c, const Value& v, int) {
          c.scrollBars = OneOf<TScrollStyle>(
              v, {{"ssNone", ssNone}, {"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}, {"ssBoth", ssBoth}});
      },
      {ControlKind::Memo}}},
};

bool HasProperty(const ControlProperty& property, ControlKind kind)
{
    return property.kinds.empty() ||
        std::find(property.kinds.begin(), property.kinds.end(), kind) != property.kinds.end();
}

// Plain ASCII ranges, independent of the locale. The bytes of other UTF-8 characters are no
// letters here, so they can stand in quoted texts but not in names.
bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Reads one line of a definition from left to right. Each reader skips the
// blanks before what it reads.
class LineReader {
public:
    // Keeps a view, so the line's text must outlive the reader and the views that Identifier and
    // Rest return.
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd()
    {
        SkipBlanks();
        return position_ == text_.size();
    }

    // An identifier; with `dotted`, "Font.Name" too. Empty when none is here.
    std::string_view Identifier(bool dotted = false)
    {
        SkipBlanks();
        const std::size_t start = position_;
        while (position_ < text_.size() && IsIdentifierStart(text_[position_])) {
            while (position_ < text_.size() && IsIdentifierChar(text_[position_]))
                ++position_;
            // A dot is taken only when another identifier follows directly. "Font.Name" is read
            // whole, while "Font." yields "Font" and leaves the dot, at which the caller then
            // fails to find its "=".
            if (!dotted || position_ + 1 >= text_.size() || text_[position_] != '.' ||
                !IsIdentifierStart(text_[position_ + 1]))
                break;
            ++position_;
        }
        return text_.substr(start, position_ - start);
    }

    bool Take(char c)
    {
        // Blanks are skipped even when `c` is not there, but nothing else is consumed, so a caller
        // can go on to try something different.
        SkipBlanks();
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    // The value after "=": -11, bsDialog, "a \"b\" \\ c", ["one", "two"].
    Value ReadValue()
    {
        Value value;
        if (Take('[')) {
            value.kind = Value::List;
            // Handles the empty list first, because the loop below expects at least one text. A
            // comma before the bracket, as in ["one",], therefore fails in QuotedText.
            if (Take(']'))
                return value;
            do
                value.list.push_back(QuotedText());
            while (Take(','));
            if (!Take(']'))
                throw ValueError{"expected ',' or ']'"};
            return value;
        }
        SkipBlanks();
        // Looks at the quote without taking it, since QuotedText takes the opening quote itself.
        if (position_ < text_.size() && text_[position_] == '"') {
            value.kind = Value::Text;
            value.text = QuotedText();
            return value;
        }
        if (position_ < text_.size() && (text_[position_] == '-' || IsDigit(text_[position_]))) {
            value.kind = Value::Number;
            const char* first = text_.data() + position_;
            const char* last = text_.data() + text_.size();
            const auto [end, error] = std::from_chars(first, last, value.number);
            // from_chars stops at the first character that is no digit and reports a number too
            // large for int as an error. The second test refuses "12px", which would otherwise
            // read as 12; "12.5" passes as 12 here, and ParseLine then rejects the ".5".
            if (error != std::errc() || (end < last && IsIdentifierChar(*end)))
                throw ValueError{"expected a whole number"};
            position_ += static_cast<std::size_t>(end - first);
            return value;
        }
        value.kind = Value::Word;
        value.text = Identifier();
        if (value.text.empty())
            throw ValueError{"expected a value"};
        return value;
    }

    // What is left of the line, for messages.
    std::string_view Rest()
    {
        SkipBlanks();
        return text_.substr(position_);
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void SkipBlanks()
    {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t'))
            ++position_;
    }

    std::string QuotedText()
    {
        if (!Take('"'))
            throw ValueError{"expected a text in double quotes"};
        std::string result;
        // Blanks inside the quotes are kept, as this loop reads characters directly. An escaped
        // quote is consumed in the loop body and so never ends the text: "a \"b\"" gives a "b".
        while (position_ < text_.size() && text_[position_] != '"') {
            char c = text_[position_++];
            if (c == '\\') {
                // The end of the line is tested first, so that a backslash as last character is an
                // error and not a read past the text.
                if (position_ == text_.size() || (text_[position_] != '"' && text_[position_] != '\\'))
                    throw ValueError{"expected \\\" or \\\\ after \\"};
                c = text_[position_++];
            }
            result += c;
        }
        if (position_ == text_.size())
            throw ValueError{"text without its closing \""};
        ++position_;
        return result;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// Good for one text: line, depth and form are never reset, so each parse needs a new Parser.
class Parser {
public:
    explicit Parser(std::string_view resourceName) : resourceName_(resourceName) {}

    FormDefinition Parse(std::string_view text)
    {
        while (!text.empty()) {
            ++line_;
            // Without a further "\n", find gives npos and min makes it the rest of the text. The
            // removal below is capped the same way, so a last line without a line break is parsed
            // too.
            const std::size_t end = std::min(text.find('\n'), text.size());
            std::string_view line = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            try {
                // Only ValueError gets a line number; other exceptions, such as std::bad_alloc,
                // pass through unchanged.
                ParseLine(line);
            } catch (const ValueError& error) {
                Fail(line_, error.message);
            }
        }
        if (depth_ > 0)
            Fail(depth_ == 1 ? formLine_ : form_.controls.back().line, "'object' without its 'end'");
        if (!haveForm_)
            Fail(line_, "no form defined");
        return form_;
    }

private:
    [[noreturn]] void Fail(int line, const std::string& message) const
    {
        throw Exception(std::string(resourceName_) + " line " + std::to_string(line) + ": " + message);
    }

    void ParseLine(std::string_view text)
    {
        LineReader reader(text);
        // AtEnd comes first because front() needs a non-empty rest. A "#" counts as a comment only
        // at the start of a line; after a value it is reported as unexpected.
        if (reader.AtEnd() || reader.Rest().front() == '#')
            return;
        const std::string_view word = reader.Identifier(true);
        if (word == "object")
            OpenObject(reader);
        else if (word == "end")
            CloseObject();
        else if (!word.empty() && reader.Take('='))
            SetProperty(std::string(word), reader.ReadValue());
        else
            throw ValueError{"expected 'object', 'end' or 'Property = value'"};
        // Catches leftovers for all three kinds of line, such as "end x" or a second value.
        if (!reader.AtEnd())
            throw ValueError{"unexpected '" + std::string(reader.Rest()) + "'"};
    }

    void OpenObject(LineReader& reader)
    {
        const std::string name(reader.Identifier());
        if (name.empty() || !reader.Take(':'))
            throw ValueError{"expected 'object Name: Class'"};
        const std::string className(reader.Identifier());
        if (className.empty())
            throw ValueError{"expected 'object Name: Class'"};

        // The depth decides what an object is: the form outside everything, a control inside the
        // form, an error inside a control. haveForm_ stays set after the form's "end", which is
        // how a second form is noticed. The form's class name is taken as written, while a
        // control's must be in controlClasses.
        if (depth_ == 0) {
            if (haveForm_)
                throw ValueError{"a definition holds one form"};
            haveForm_ = true;
            form_.name = name;
            form_.className = className;
            formLine_ = line_;
        } else if (depth_ == 1) {
            const auto kind = std::find_if(std::begin(controlClasses), std::end(controlClasses),
                                           [&](const auto& entry) { return entry.first == className; });
            if (kind == std::end(controlClasses))
                throw ValueError{"unknown control class '" + className + "'"};
            for (const ControlDefinition& other : form_.controls)
                if (other.name == name)
                    throw ValueError{"a second control named '" + name + "'"};
            ControlDefinition& control = form_.controls.emplace_back();
            control.line = line_;
            control.name = name;
            control.kind = kind->second;
        } else {
            throw ValueError{"a control holds no objects"};
        }
        ++depth_;
    }

    void CloseObject()
    {
        if (depth_ == 0)
            throw ValueError{"'end' without its 'object'"};
        --depth_;
    }

    void SetProperty(const std::string& name, const Value& value)
    {
        if (depth_ == 0)
            throw ValueError{"a property outside an object"};
        if (depth_ == 1) {
            const auto property = formProperties.find(name);
            if (property == formProperties.end())
                throw ValueError{"unknown property '" + name + "'"};
            property->second(form_, value, line_);
            return;
        }
        // At depth 2 the last control is the open one, since controls can't nest and are appended
        // when opened.
        ControlDefinition& control = form_.controls.back();
        const auto property = controlProperties.find(name);
        if (property == controlProperties.end() || !HasProperty(property->second, control.kind))
            throw ValueError{"unknown property '" + name + "' of " + std::string(ClassName(control.kind))};
        property->second.set(control, value, line_);
    }

    std::string_view resourceName_;
    int line_ = 0;
    int depth_ = 0;  // 0: outside, 1: in the form, 2: in a control
    int formLine_ = 0;  // of the form's "object" line
    bool haveForm_ = false;
    FormDefinition form_;
};

}  // namespace

// Indexes the table by the enum's value, which the static_assert on its order allows: Memo has
// value 3 and gives "TMemo".
std::string_view ClassName(ControlKind kind) { return controlClasses[static_cast<std::size_t>(kind)].first; }

FormDefinition ParseFormDefinition(std::string_view resourceName, std::string_view text)
{
    return Parser(resourceName).Parse(text);
}
