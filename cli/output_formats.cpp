#include "output_formats.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "impedance/command_steps.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"
#include "table_text.h"
#include "visible_text.h"

namespace {

constexpr std::string_view kResultNames[] = {"root", "ohms", "error"};

// Appends a text known to go out as it stands: a constant, such as a label,
// is copied as such.
[[gnu::always_inline]] inline void Put(std::string_view text, OutputBuffer& out)
{
    char* const to = out.Room(text.size());
    std::memcpy(to, text.data(), text.size());
    out.Commit(to + text.size());
}

[[gnu::always_inline]] inline void Put(char c, OutputBuffer& out)
{
    char* const to = out.Room(1);
    *to = c;
    out.Commit(to + 1);
}

// Appends `text` as `append` writes it; as it stands, without a copy made
// first, when `plainLength` finds that it is that.
template <typename PlainLength, typename Append>
void PutWritten(std::string_view text, PlainLength plainLength, Append append, OutputBuffer& out)
{
    if (plainLength(text) == text.size()) {
        Put(text, out);
        return;
    }
    std::string written;
    append(text, written);
    out.Append(written);
}

void PutVisible(std::string_view text, OutputBuffer& out)
{
    PutWritten(text, VisiblePlainLength, AppendVisible, out);
}

void PutJson(std::string_view text, OutputBuffer& out)
{
    PutWritten(text, JsonPlainLength, AppendJsonText, out);
}

// A message in a JSON string or a CSV field: made visible, then escaped.
template <typename Append>
void PutVisibleMessage(std::string_view message, Append append, OutputBuffer& out)
{
    if (VisiblePlainLength(message) == message.size()) {
        append(message, out);
        return;
    }
    std::string visible;
    AppendVisible(message, visible);
    append(visible, out);
}

// Every character a number text may hold with this separator.
std::string NumberCharacters(std::string_view separator)
{
    return std::string(kNumberCharacters) + std::string(separator);
}

// The results of a row, as the writers take them: from texts, or written
// in place from a group's values. Both answer the same questions.
class TextSource {
public:
    explicit TextSource(const ResultTexts& texts) : texts_(texts) {}
    bool HasRoot() const { return !texts_.root.empty(); }
    bool HasOhms() const { return !texts_.ohms.empty(); }
    std::string_view Error() const { return texts_.error; }
    bool ZeroCapacitance() const { return texts_.zeroCapacitance; }
    // Appends the text of the root or the ohms through `put`, which writes
    // a text as its format needs.
    template <typename PutText>
    void PutRoot(PutText put, OutputBuffer& out) const
    {
        put(texts_.root, out);
    }
    template <typename PutText>
    void PutOhms(PutText put, OutputBuffer& out) const
    {
        put(texts_.ohms, out);
    }
    // The same, for texts that go out as they stand.
    void PutRoot(OutputBuffer& out) const { Put(texts_.root, out); }
    void PutOhms(OutputBuffer& out) const { Put(texts_.ohms, out); }

private:
    const ResultTexts& texts_;
};

class GroupSource {
public:
    explicit GroupSource(const GroupRow& row) : row_(row) {}
    static bool HasRoot() { return true; }
    static bool HasOhms() { return true; }
    static std::string_view Error() { return {}; }
    static bool ZeroCapacitance() { return false; }
    template <typename PutText>
    void PutRoot(PutText put, OutputBuffer& out) const
    {
        char text[kMaxNumberText];
        put(std::string_view(text, static_cast<std::size_t>(row_.rows.WriteRoot(row_.row, text) - text)), out);
    }
    template <typename PutText>
    void PutOhms(PutText put, OutputBuffer& out) const
    {
        char text[kMaxNumberText];
        put(std::string_view(text, static_cast<std::size_t>(row_.rows.WriteOhms(row_.row, text) - text)), out);
    }
    void PutRoot(OutputBuffer& out) const { out.Commit(row_.rows.WriteRoot(row_.row, out.Room(kMaxNumberText))); }
    void PutOhms(OutputBuffer& out) const { out.Commit(row_.rows.WriteOhms(row_.row, out.Room(kMaxNumberText))); }

private:
    const GroupRow& row_;
};

// The two entry points of a writer over its one template, Format::Write.
template <typename Format>
class WriterOf : public RowWriter {
public:
    void WriteRow(std::span<const std::string_view> fields, const ResultTexts& results,
                  OutputBuffer& out) const override
    {
        static_cast<const Format*>(this)->Write(fields, TextSource(results), out);
    }
    void WriteRow(std::span<const std::string_view> fields, const GroupRow& results,
                  OutputBuffer& out) const override
    {
        static_cast<const Format*>(this)->Write(fields, GroupSource(results), out);
    }
};

// The line of "lines": the command's result lines joined by TAB, then
// "error: " and a message that is not among them. The labels are those of
// the command, constants here, so that they are copied as such.
template <const ResultLabels& labels>
class LinesWriter final : public WriterOf<LinesWriter<labels>> {
public:
    void WriteHeader(OutputBuffer&) const override {}
    bool WritesFields() const override { return false; }

    template <typename Results>
    void Write(std::span<const std::string_view>, const Results& results, OutputBuffer& out) const
    {
        bool lineWritten = false;
        if (results.ZeroCapacitance()) {
            Put(kZeroCapacitanceLabel, out);
            Put(kZeroCapacitanceMessage, out);
            lineWritten = true;
        }
        if (results.HasRoot()) {
            Put(labels.root, out);
            results.PutRoot(out);
            lineWritten = true;
        }
        if (results.HasOhms()) {
            if (lineWritten)
                Put('\t', out);
            Put(labels.rounded, out);
            results.PutOhms(out);
            Put(kUnit, out);
            lineWritten = true;
        }
        if (!results.Error().empty() && !results.ZeroCapacitance()) {
            if (lineWritten)
                Put('\t', out);
            Put(kErrorLabel, out);
            PutVisible(results.Error(), out);
        }
        Put('\n', out);
    }

private:
    static constexpr std::string_view kErrorLabel = "error: ";
    // Before the message of the guarded command's line for a zero
    // capacitance: "Error: Division by zero".
    static constexpr std::string_view kZeroCapacitanceLabel = "Error: ";
};

// The rows of "tsv" and "csv": a header row of names, then the fields and
// the results, delimited.
class DelimitedWriter final : public WriterOf<DelimitedWriter> {
public:
    DelimitedWriter(char delimiter, std::string_view separator, FieldNames names)
        : delimiter_(delimiter), names_(std::move(names)), numbersAsTheyStand_(AsItStands(NumberCharacters(separator)))
    {
    }

    void WriteHeader(OutputBuffer& out) const override
    {
        for (std::size_t i = 0; i < names_.Count(); ++i) {
            PutText(names_.Name(i), out);
            Put(delimiter_, out);
        }
        for (const std::string_view name : kResultNames) {
            Put(name, out);
            Put(name == kResultNames[2] ? '\n' : delimiter_, out);
        }
    }
    bool WritesFields() const override { return true; }

    // A row with fewer fields than the header names is padded with empty
    // fields, so that its results stand under their names.
    template <typename Results>
    void Write(std::span<const std::string_view> fields, const Results& results, OutputBuffer& out) const
    {
        for (const std::string_view field : fields) {
            PutText(field, out);
            Put(delimiter_, out);
        }
        for (std::size_t i = fields.size(); i < names_.Count(); ++i)
            Put(delimiter_, out);
        const auto putText = [this](std::string_view text, OutputBuffer& to) { PutText(text, to); };
        if (results.HasRoot()) {
            if (numbersAsTheyStand_)
                results.PutRoot(out);
            else
                results.PutRoot(putText, out);
        }
        Put(delimiter_, out);
        if (results.HasOhms()) {
            if (numbersAsTheyStand_)
                results.PutOhms(out);
            else
                results.PutOhms(putText, out);
        }
        Put(delimiter_, out);
        if (!results.Error().empty()) {
            if (delimiter_ == '\t')
                PutVisible(results.Error(), out);
            else
                PutVisibleMessage(results.Error(), putText, out);
        }
        Put('\n', out);
    }

private:
    void PutText(std::string_view text, OutputBuffer& out) const
    {
        if (delimiter_ == '\t') {
            PutVisible(text, out);
        } else if (!CsvFieldNeedsQuotes(text, delimiter_)) {
            Put(text, out);
        } else {
            std::string quoted;
            AppendCsvField(text, delimiter_, quoted);
            out.Append(quoted);
        }
    }

    bool AsItStands(std::string_view text) const
    {
        return delimiter_ == '\t' ? VisiblePlainLength(text) == text.size()
                                  : !CsvFieldNeedsQuotes(text, delimiter_);
    }

    const char delimiter_;
    const FieldNames names_;
    // Whether every number text goes out as it stands, digits and separator.
    const bool numbersAsTheyStand_;
};

// One JSON object a row, its members named by the field names; a row with
// fewer fields than names has the others empty. The keys of the names are
// escaped once, not for every row: a header's long names go out in every
// row.
class JsonWriter final : public WriterOf<JsonWriter> {
public:
    JsonWriter(std::string_view separator, FieldNames names)
        : names_(std::move(names)), numbersAsTheyStand_(AsItStands(NumberCharacters(separator)))
    {
        keys_.reserve(names_.Count());
        for (std::size_t i = 0; i < names_.Count(); ++i)
            keys_.push_back(Key(names_.Name(i)));
        for (std::size_t i = 0; i < std::size(kResultNames); ++i)
            resultKeys_[i] = Key(kResultNames[i]);
    }

    void WriteHeader(OutputBuffer&) const override {}
    bool WritesFields() const override { return true; }

    template <typename Results>
    void Write(std::span<const std::string_view> fields, const Results& results, OutputBuffer& out) const
    {
        Put('{', out);
        for (std::size_t i = 0; i < std::max(fields.size(), keys_.size()); ++i) {
            PutKey(i, out);
            if (i < fields.size())
                PutJson(fields[i], out);
            Put(kValueEnd, out);
        }
        Put(resultKeys_[0], out);
        if (results.HasRoot()) {
            if (numbersAsTheyStand_)
                results.PutRoot(out);
            else
                results.PutRoot(PutJson, out);
        }
        Put(kValueEnd, out);
        Put(resultKeys_[1], out);
        if (results.HasOhms()) {
            if (numbersAsTheyStand_)
                results.PutOhms(out);
            else
                results.PutOhms(PutJson, out);
        }
        Put(kValueEnd, out);
        Put(resultKeys_[2], out);
        if (!results.Error().empty())
            PutVisibleMessage(results.Error(), PutJson, out);
        Put(kLastValueEnd, out);
    }

private:
    static bool AsItStands(std::string_view text) { return JsonPlainLength(text) == text.size(); }

    static constexpr std::string_view kValueEnd = "\",";
    static constexpr std::string_view kLastValueEnd = "\"}\n";

    // A member's key and what comes before its value: "name":"
    static std::string Key(std::string_view name)
    {
        std::string key = "\"";
        AppendJsonText(name, key);
        return key += "\":\"";
    }

    // Appends the key of field `index`, made once for the first
    // names_.Count().
    void PutKey(std::size_t index, OutputBuffer& out) const
    {
        if (index < keys_.size())
            out.Append(keys_[index]);
        else
            out.Append(Key(names_.Name(index)));
    }

    const FieldNames names_;
    std::vector<std::string> keys_;  // of the first names_.Count() names
    std::string resultKeys_[std::size(kResultNames)];
    const bool numbersAsTheyStand_;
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

std::unique_ptr<RowWriter> MakeRowWriter(OutputFormat format, char csvDelimiter, Calculation calculation,
                                         std::string_view separator, FieldNames names)
{
    switch (format) {
    case OutputFormat::Tsv:
        return std::make_unique<DelimitedWriter>('\t', separator, std::move(names));
    case OutputFormat::Csv:
        return std::make_unique<DelimitedWriter>(csvDelimiter, separator, std::move(names));
    case OutputFormat::Json:
        return std::make_unique<JsonWriter>(separator, std::move(names));
    case OutputFormat::Lines:
        break;
    }
    if (calculation == Calculation::Guarded)
        return std::make_unique<LinesWriter<kGuardedLabels>>();
    return std::make_unique<LinesWriter<kStrictLabels>>();
}
