#include "output_formats.h"

#include <algorithm>
#include <array>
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

// Writes a row at the end of an OutputBuffer through a pointer of its own,
// taking room from the buffer for several pieces at once rather than for
// each. What it wrote is in the buffer once Finish is called.
class RowSink {
public:
    explicit RowSink(OutputBuffer& out) : out_(out) {}

    // At least `size` bytes of room at the end.
    char* Room(std::size_t size)
    {
        if (static_cast<std::size_t>(end_ - next_) < size)
            Refill(size);
        return next_;
    }
    // The row now ends at `end`, within the room last given.
    void Advance(char* end) { next_ = end; }
    void Finish()
    {
        if (next_ != nullptr)
            out_.Commit(next_);
    }

private:
    // The room taken at once: a few short rows.
    static constexpr std::size_t kRoomBytes = 256;

    void Refill(std::size_t size)
    {
        if (next_ != nullptr)
            out_.Commit(next_);
        const std::size_t room = std::max(size, kRoomBytes);
        next_ = out_.Room(room);
        end_ = next_ + room;
    }

    OutputBuffer& out_;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// Writes a row through a pointer into room taken for the whole row before:
// for the rows whose length is known not to exceed it.
class UncheckedSink {
public:
    explicit UncheckedSink(char* room) : next_(room) {}
    char* Room(std::size_t) const { return next_; }
    void Advance(char* end) { next_ = end; }
    const char* End() const { return next_; }

private:
    char* next_;
};

// Appends a text that goes out as it stands: a constant, such as a label,
// is copied as such.
template <typename Sink>
[[gnu::always_inline]] inline void Put(std::string_view text, Sink& out)
{
    char* const to = out.Room(text.size());
    CopyText(to, text.data(), text.size());
    out.Advance(to + text.size());
}

template <typename Sink>
[[gnu::always_inline]] inline void Put(char c, Sink& out)
{
    char* const to = out.Room(1);
    *to = c;
    out.Advance(to + 1);
}

// A text that a writer puts in every row, such as a JSON key, kept padded
// so that it goes out with one copy of a fixed size.
class Piece {
public:
    explicit Piece(std::string text) : text_(std::move(text))
    {
        if (text_.size() <= kBytes)
            std::memcpy(padded_.data(), text_.data(), text_.size());
    }

    // The room it takes to be written.
    std::size_t Room() const { return std::max(text_.size(), kBytes); }

    template <typename Sink>
    void PutTo(Sink& out) const
    {
        if (text_.size() > kBytes) {
            Put(text_, out);
            return;
        }
        char* const to = out.Room(kBytes);
        std::memcpy(to, padded_.data(), kBytes);
        out.Advance(to + text_.size());
    }

private:
    static constexpr std::size_t kBytes = 32;

    std::string text_;
    std::array<char, kBytes> padded_{};
};

// Appends `text` as `append` writes it; as it stands, without a copy made
// first, when `plainLength` finds that it is that.
template <typename PlainLength, typename Append, typename Sink>
void PutWritten(std::string_view text, PlainLength plainLength, Append append, Sink& out)
{
    if (plainLength(text) == text.size()) {
        Put(text, out);
        return;
    }
    std::string written;
    append(text, written);
    Put(written, out);
}

template <typename Sink>
void PutVisible(std::string_view text, Sink& out)
{
    PutWritten(text, VisiblePlainLength, AppendVisible, out);
}

template <typename Sink>
void PutJson(std::string_view text, Sink& out)
{
    PutWritten(text, JsonPlainLength, AppendJsonText, out);
}

// A message in a JSON string or a CSV field: made visible, then escaped.
template <typename Append, typename Sink>
void PutVisibleMessage(std::string_view message, Append append, Sink& out)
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
    static bool FieldsAreNumbers() { return false; }
    // Appends the text of the root or the ohms through `put`, which writes
    // a text as its format needs.
    template <typename PutText, typename Sink>
    void PutRoot(PutText put, Sink& out) const
    {
        put(texts_.root, out);
    }
    template <typename PutText, typename Sink>
    void PutOhms(PutText put, Sink& out) const
    {
        put(texts_.ohms, out);
    }
    // The same, for texts that go out as they stand.
    template <typename Sink>
    void PutRoot(Sink& out) const
    {
        Put(texts_.root, out);
    }
    template <typename Sink>
    void PutOhms(Sink& out) const
    {
        Put(texts_.ohms, out);
    }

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
    bool FieldsAreNumbers() const { return row_.fieldsAreItsNumbers; }
    template <typename PutText, typename Sink>
    void PutRoot(PutText put, Sink& out) const
    {
        char text[kMaxNumberText];
        put(std::string_view(text, static_cast<std::size_t>(row_.rows.WriteRoot(row_.row, text) - text)), out);
    }
    template <typename PutText, typename Sink>
    void PutOhms(PutText put, Sink& out) const
    {
        char text[kMaxNumberText];
        put(std::string_view(text, static_cast<std::size_t>(row_.rows.WriteOhms(row_.row, text) - text)), out);
    }
    template <typename Sink>
    void PutRoot(Sink& out) const
    {
        out.Advance(row_.rows.WriteRoot(row_.row, out.Room(kMaxNumberText)));
    }
    template <typename Sink>
    void PutOhms(Sink& out) const
    {
        out.Advance(row_.rows.WriteOhms(row_.row, out.Room(kMaxNumberText)));
    }

private:
    const GroupRow& row_;
};

// The two entry points of a writer over its one template, Format::Write.
// A row is in the buffer whole or not at all: a failure while writing it
// (memory) takes back what was written of it. A computed row of numbers
// alone, whose length the format bounds (NumberRowBytes, 0 for none), is
// written into room taken for it at once.
template <typename Format>
class WriterOf : public RowWriter {
public:
    void WriteRow(std::span<const std::string_view> fields, const ResultTexts& results,
                  OutputBuffer& out) const override
    {
        WriteWhole(fields, TextSource(results), out);
    }
    void WriteRow(std::span<const std::string_view> fields, const GroupRow& results, OutputBuffer& out) const override
    {
        const Format& format = *static_cast<const Format*>(this);
        if (format.NumberRowBytes() != 0 && (results.fieldsAreItsNumbers || fields.empty())) {
            UncheckedSink sink(out.Room(format.NumberRowBytes()));
            format.Write(fields, GroupSource(results), sink);
            out.Commit(sink.End());
            return;
        }
        WriteWhole(fields, GroupSource(results), out);
    }

private:
    template <typename Results>
    void WriteWhole(std::span<const std::string_view> fields, const Results& results, OutputBuffer& out) const
    {
        const std::size_t before = out.View().size();
        RowSink sink(out);
        try {
            static_cast<const Format*>(this)->Write(fields, results, sink);
        } catch (...) {
            out.Truncate(before);
            throw;
        }
        sink.Finish();
    }
};

// The most a computed row of two short numbers writes of them and of its
// results, with what the number writing puts beyond them.
constexpr std::size_t kMaxNumberBytes = 2 * kMaxGroupText + 2 * kMaxNumberText;

// The line of "lines": the command's result lines joined by TAB, then
// "error: " and a message that is not among them. The labels are those of
// the command, constants here, so that they are copied as such.
template <const ResultLabels& labels>
class LinesWriter final : public WriterOf<LinesWriter<labels>> {
public:
    void WriteHeader(OutputBuffer&) const override {}
    bool WritesFields() const override { return false; }
    static constexpr std::size_t NumberRowBytes()
    {
        return labels.root.size() + labels.rounded.size() + kUnit.size() + kMaxNumberBytes + 2;
    }

    template <typename Results, typename Sink>
    void Write(std::span<const std::string_view>, const Results& results, Sink& out) const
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
        : delimiter_(delimiter),
          names_(std::move(names)),
          numbersAsTheyStand_(AsItStands(NumberCharacters(separator))),
          numberRowBytes_(numbersAsTheyStand_ ? names_.Count() + std::size(kResultNames) + kMaxNumberBytes : 0)
    {
    }

    std::size_t NumberRowBytes() const { return numberRowBytes_; }

    void WriteHeader(OutputBuffer& buffer) const override
    {
        RowSink out(buffer);
        for (std::size_t i = 0; i < names_.Count(); ++i) {
            PutText(names_.Name(i), out);
            Put(delimiter_, out);
        }
        for (const std::string_view name : kResultNames) {
            Put(name, out);
            Put(name == kResultNames[2] ? '\n' : delimiter_, out);
        }
        out.Finish();
    }
    bool WritesFields() const override { return true; }

    // A row with fewer fields than the header names is padded with empty
    // fields, so that its results stand under their names.
    template <typename Results, typename Sink>
    void Write(std::span<const std::string_view> fields, const Results& results, Sink& out) const
    {
        const bool fieldsAsTheyStand = numbersAsTheyStand_ && results.FieldsAreNumbers();
        for (const std::string_view field : fields) {
            if (fieldsAsTheyStand)
                Put(field, out);
            else
                PutText(field, out);
            Put(delimiter_, out);
        }
        for (std::size_t i = fields.size(); i < names_.Count(); ++i)
            Put(delimiter_, out);
        const auto putText = [this](std::string_view text, Sink& to) { PutText(text, to); };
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
    template <typename Sink>
    void PutText(std::string_view text, Sink& out) const
    {
        if (delimiter_ == '\t') {
            PutVisible(text, out);
        } else if (!CsvFieldNeedsQuotes(text, delimiter_)) {
            Put(text, out);
        } else {
            std::string quoted;
            AppendCsvField(text, delimiter_, quoted);
            Put(quoted, out);
        }
    }

    bool AsItStands(std::string_view text) const
    {
        return delimiter_ == '\t' ? VisiblePlainLength(text) == text.size() : !CsvFieldNeedsQuotes(text, delimiter_);
    }

    const char delimiter_;
    const FieldNames names_;
    // Whether every number text goes out as it stands, digits and separator.
    const bool numbersAsTheyStand_;
    const std::size_t numberRowBytes_;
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
            keys_.emplace_back(BeforeField(i, names_.Name(i)));
        for (std::size_t i = 0; i < std::size(kResultNames); ++i)
            resultKeys_.emplace_back(BeforeField(names_.Count() + i, kResultNames[i]));
        if (numbersAsTheyStand_) {
            numberRowBytes_ = kMaxNumberBytes + kLastValueEnd.size();
            for (const std::vector<Piece>* pieces : {&keys_, &resultKeys_})
                for (const Piece& piece : *pieces)
                    numberRowBytes_ += piece.Room();
        }
    }

    std::size_t NumberRowBytes() const { return numberRowBytes_; }

    void WriteHeader(OutputBuffer&) const override {}
    bool WritesFields() const override { return true; }

    template <typename Results, typename Sink>
    void Write(std::span<const std::string_view> fields, const Results& results, Sink& out) const
    {
        const bool fieldsAsTheyStand = numbersAsTheyStand_ && results.FieldsAreNumbers();
        for (std::size_t i = 0; i < std::max(fields.size(), keys_.size()); ++i) {
            PutBeforeField(i, out);
            if (i >= fields.size())
                continue;
            if (fieldsAsTheyStand)
                Put(fields[i], out);
            else
                PutJson(fields[i], out);
        }
        resultKeys_[0].PutTo(out);
        if (results.HasRoot()) {
            if (numbersAsTheyStand_)
                results.PutRoot(out);
            else
                results.PutRoot(PutJson<Sink>, out);
        }
        resultKeys_[1].PutTo(out);
        if (results.HasOhms()) {
            if (numbersAsTheyStand_)
                results.PutOhms(out);
            else
                results.PutOhms(PutJson<Sink>, out);
        }
        resultKeys_[2].PutTo(out);
        if (!results.Error().empty())
            PutVisibleMessage(results.Error(), PutJson<Sink>, out);
        Put(kLastValueEnd, out);
    }

private:
    static bool AsItStands(std::string_view text) { return JsonPlainLength(text) == text.size(); }

    static constexpr std::string_view kLastValueEnd = "\"}\n";

    // What comes before the value of member `index`, named `name`: the
    // object's start or the end of the value before it, then the key.
    //   0, "inductance" -> {"inductance":"    1, "capacitance" -> ","capacitance":"
    static std::string BeforeField(std::size_t index, std::string_view name)
    {
        std::string before = index == 0 ? "{\"" : "\",\"";
        AppendJsonText(name, before);
        return before += "\":\"";
    }

    // Appends what comes before field `index`, made once for the first
    // names_.Count().
    template <typename Sink>
    void PutBeforeField(std::size_t index, Sink& out) const
    {
        if (index < keys_.size())
            keys_[index].PutTo(out);
        else
            Put(BeforeField(index, names_.Name(index)), out);
    }

    const FieldNames names_;
    // What comes before the value of each of the first names_.Count()
    // fields, and of each result.
    std::vector<Piece> keys_;
    std::vector<Piece> resultKeys_;
    std::size_t numberRowBytes_ = 0;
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
    // A number of up to 19 digits is below 10^19, which std::stoull reads.
    constexpr std::size_t kMaxColumnDigits = 19;
    if (!name.starts_with(kField) || name.size() > kField.size() + kMaxColumnDigits || name.size() == kField.size() ||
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
