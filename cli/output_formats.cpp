#include "output_formats.h"

#include <algorithm>
#include <iterator>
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
// fewer fields than names has the others empty. The keys of the names are
// escaped once, not for every row: a header's long names go out in every
// row.
class JsonFormat final : public RowFormat {
public:
    explicit JsonFormat(FieldNames names) : names_(std::move(names))
    {
        keys_.reserve(names_.Count());
        for (std::size_t i = 0; i < names_.Count(); ++i)
            keys_.push_back(Key(names_.Name(i)));
        for (std::size_t i = 0; i < std::size(kResultNames); ++i)
            resultKeys_[i] = Key(kResultNames[i]);
    }

    void AppendHeader(std::string&) const override {}

    void AppendRow(const RowOutput& row, std::string& out) const override
    {
        out += '{';
        for (std::size_t i = 0; i < std::max(row.fields.size(), keys_.size()); ++i) {
            AppendKey(i, out);
            AppendValue(i < row.fields.size() ? row.fields[i] : std::string_view(), out);
            out += ',';
        }
        out += resultKeys_[0];
        AppendValue(row.root, out);
        out += ',';
        out += resultKeys_[1];
        AppendValue(row.ohms, out);
        out += ',';
        std::string visible;
        AppendVisible(row.error, visible);
        out += resultKeys_[2];
        AppendValue(visible, out);
        out += "}\n";
    }

    std::optional<TwoFieldLayout> LayoutOfTwoFields() const override
    {
        const auto field = [this](std::string start, std::size_t index) {
            AppendKey(index, start);
            return start;
        };
        const auto result = [this](std::size_t index) { return "\"," + resultKeys_[index]; };
        return TwoFieldLayout{{field("{", 0), field("\",", 1), result(0), result(1), result(2)}, "\"}\n"};
    }

    bool WritesAsItStands(std::string_view text) const override
    {
        std::string written;
        AppendJsonText(text, written);
        return written == text;
    }

private:
    // A member's key and what comes before its value: "name":"
    static std::string Key(std::string_view name)
    {
        std::string key = "\"";
        AppendJsonText(name, key);
        return key += "\":\"";
    }

    // Appends the key of field `index`, made once for the first
    // names_.Count().
    void AppendKey(std::size_t index, std::string& out) const
    {
        if (index < keys_.size())
            out += keys_[index];
        else
            out += Key(names_.Name(index));
    }

    // Appends a member's value and its closing quote.
    static void AppendValue(std::string_view value, std::string& out)
    {
        AppendJsonText(value, out);
        out += '"';
    }

    const FieldNames names_;
    std::vector<std::string> keys_;  // of the first names_.Count() names
    std::string resultKeys_[std::size(kResultNames)];
};

}  // namespace

FieldNames::FieldNames(std::span<const std::string_view> header, std::size_t count, std::size_t inductance,
                       std::size_t capacitance)
    : count_(std::max({count, header.size(), inductance + 1, capacitance + 1})),
      inductance_(inductance),
      capacitance_(capacitance)
{
    // Each name is made free of those before it, then kept, so that the
    // views of taken_ stay valid.
    given_.reserve(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string base = header[i].empty() ? Default(i) : std::string(header[i]);
        given_.push_back(Taken(base, i) ? Free(base, i) : header[i].empty() ? "" : base);
        if (!given_.back().empty())
            taken_.insert(given_.back());
    }
}

std::string FieldNames::Name(std::size_t index) const
{
    if (index < given_.size() && !given_[index].empty())
        return given_[index];
    const std::string base = Default(index);
    return Taken(base, index) ? Free(base, index) : base;
}

std::string FieldNames::Default(std::size_t index) const
{
    return index == inductance_ ? "inductance"
        : index == capacitance_ ? "capacitance"
                                : "field_" + std::to_string(index + 1);
}

// Whether `name` is a result's, a header column's, or the default name of
// an unnamed column before `index`.
bool FieldNames::Taken(std::string_view name, std::size_t index) const
{
    if (std::find(std::begin(kResultNames), std::end(kResultNames), name) != std::end(kResultNames) ||
        taken_.contains(name))
        return true;
    const auto unnamedBefore = [&](std::size_t column) {
        return column < index && (column >= given_.size() || given_[column].empty());
    };
    if (name == "inductance" || name == "capacitance")
        return unnamedBefore(name == "inductance" ? inductance_ : capacitance_);
    constexpr std::string_view kField = "field_";
    if (!name.starts_with(kField) || name.size() > kField.size() + 19 || name.size() == kField.size() ||
        name[kField.size()] == '0' || name.find_first_not_of("0123456789", kField.size()) != std::string_view::npos)
        return false;
    const std::size_t column = std::stoull(std::string(name.substr(kField.size()))) - 1;
    return column != inductance_ && column != capacitance_ && unnamedBefore(column);
}

std::string FieldNames::Free(const std::string& name, std::size_t index) const
{
    for (std::size_t n = 2;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!Taken(candidate, index))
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
