#include "output_formats.h"

#include <algorithm>
#include <utility>

#include "table_text.h"
#include "visible_text.h"

namespace {

constexpr std::string_view kResultNames[] = {"root", "ohms", "error"};

// The line of "lines": the result lines joined by TAB, then "error: " and a
// message that is not among them.
class LinesFormat final : public RowFormat {
public:
    void AppendHeader(std::string&) const override {}

    void AppendRow(const RowOutput& row, std::string& out) const override
    {
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            if (i > 0)
                out += '\t';
            AppendVisible(row.lines[i], out);
        }
        if (!row.error.empty() && !row.errorInLines) {
            if (!row.lines.empty())
                out += '\t';
            out += "error: ";
            AppendVisible(row.error, out);
        }
        out += '\n';
    }

    std::optional<TwoFieldLayout> LayoutOfTwoFields() const override { return std::nullopt; }
    bool WritesAsItStands(std::string_view) const override { return true; }
};

// The rows of "tsv" and "csv": a header row of names, then the fields and
// the results, delimited.
class DelimitedFormat final : public RowFormat {
public:
    DelimitedFormat(char delimiter, FieldNames names) : delimiter_(delimiter), names_(std::move(names)) {}

    void AppendHeader(std::string& out) const override
    {
        for (std::size_t i = 0; i < names_.Count(); ++i) {
            AppendText(names_.Name(i), out);
            out += delimiter_;
        }
        for (const std::string_view name : kResultNames) {
            out += name;
            out += name == kResultNames[2] ? '\n' : delimiter_;
        }
    }

    // A row with fewer fields than the header names is padded with empty
    // fields, so that its results stand under their names.
    void AppendRow(const RowOutput& row, std::string& out) const override
    {
        for (const std::string_view field : row.fields) {
            AppendText(field, out);
            out += delimiter_;
        }
        for (std::size_t i = row.fields.size(); i < names_.Count(); ++i)
            out += delimiter_;
        AppendText(row.root, out);
        out += delimiter_;
        AppendText(row.ohms, out);
        out += delimiter_;
        AppendMessage(row.error, out);
        out += '\n';
    }

    std::optional<TwoFieldLayout> LayoutOfTwoFields() const override
    {
        if (names_.Count() != 2)
            return std::nullopt;
        const std::string delimiter(1, delimiter_);
        return TwoFieldLayout{{"", delimiter, delimiter, delimiter, delimiter}, "\n"};
    }

    bool WritesAsItStands(std::string_view text) const override
    {
        std::string written;
        AppendText(text, written);
        return written == text;
    }

private:
    void AppendText(std::string_view text, std::string& out) const
    {
        if (delimiter_ == '\t')
            AppendVisible(text, out);
        else
            AppendCsvField(text, delimiter_, out);
    }

    void AppendMessage(std::string_view message, std::string& out) const
    {
        if (delimiter_ == '\t') {
            AppendVisible(message, out);
            return;
        }
        std::string visible;
        AppendVisible(message, visible);
        AppendCsvField(visible, delimiter_, out);
    }

    const char delimiter_;
    const FieldNames names_;
};

// One JSON object a row, its members named by the field names; a row with
// fewer fields than names has the others empty.
class JsonFormat final : public RowFormat {
public:
    explicit JsonFormat(FieldNames names) : names_(std::move(names)) {}

    void AppendHeader(std::string&) const override {}

    void AppendRow(const RowOutput& row, std::string& out) const override
    {
        out += '{';
        for (std::size_t i = 0; i < std::max(row.fields.size(), names_.Count()); ++i) {
            AppendMember(names_.Name(i), i < row.fields.size() ? row.fields[i] : std::string_view(), out);
            out += ',';
        }
        AppendMember(kResultNames[0], row.root, out);
        out += ',';
        AppendMember(kResultNames[1], row.ohms, out);
        out += ',';
        std::string visible;
        AppendVisible(row.error, visible);
        AppendMember(kResultNames[2], visible, out);
        out += "}\n";
    }

    std::optional<TwoFieldLayout> LayoutOfTwoFields() const override
    {
        const auto key = [](std::string_view name, std::string_view before) {
            std::string text(before);
            text += '"';
            AppendJsonText(name, text);
            return text + "\":\"";
        };
        return TwoFieldLayout{{key(names_.Name(0), "{"), key(names_.Name(1), "\","), key(kResultNames[0], "\","),
                               key(kResultNames[1], "\","), key(kResultNames[2], "\",")},
                              "\"}\n"};
    }

    bool WritesAsItStands(std::string_view text) const override
    {
        std::string written;
        AppendJsonText(text, written);
        return written == text;
    }

private:
    static void AppendMember(std::string_view name, std::string_view value, std::string& out)
    {
        out += '"';
        AppendJsonText(name, out);
        out += "\":\"";
        AppendJsonText(value, out);
        out += '"';
    }

    const FieldNames names_;
};

}  // namespace

FieldNames::FieldNames(std::span<const std::string_view> header, std::size_t count, std::size_t inductance,
                       std::size_t capacitance)
{
    count = std::max({count, header.size(), inductance + 1, capacitance + 1});
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = i < header.size() ? std::string(header[i]) : "";
        if (name.empty())
            name = i == inductance ? "inductance" : i == capacitance ? "capacitance" : "field_" + std::to_string(i + 1);
        names_.push_back(Free(std::move(name)));
    }
}

std::string FieldNames::Name(std::size_t index) const
{
    return index < names_.size() ? names_[index] : Free("field_" + std::to_string(index + 1));
}

bool FieldNames::Taken(std::string_view name) const
{
    return std::find(std::begin(kResultNames), std::end(kResultNames), name) != std::end(kResultNames) ||
        std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::string FieldNames::Free(std::string name) const
{
    if (!Taken(name))
        return name;
    for (std::size_t n = 2;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!Taken(candidate))
            return candidate;
    }
}

std::unique_ptr<RowFormat> MakeRowFormat(OutputFormat format, char csvDelimiter, FieldNames names)
{
    switch (format) {
    case OutputFormat::Tsv:
        return std::make_unique<DelimitedFormat>('\t', std::move(names));
    case OutputFormat::Csv:
        return std::make_unique<DelimitedFormat>(csvDelimiter, std::move(names));
    case OutputFormat::Json:
        return std::make_unique<JsonFormat>(std::move(names));
    case OutputFormat::Lines:
        break;
    }
    return std::make_unique<LinesFormat>();
}
