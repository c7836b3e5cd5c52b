#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// What a batch writes for each record:
//   lines  the command's result lines joined by TAB, then, when it failed,
//          a field "error: " + the message;
//   tsv    a header row, then the record's fields, root, ohms and error,
//   csv    delimited by TAB (tsv) or the CSV delimiter (csv);
//   json   one object a line (JSON Lines) with those fields as members.
enum class OutputFormat { Lines, Tsv, Csv, Json };

// The names of a record's fields in the output. A field is named by the
// input's header where it has a name there; else the inductance's and the
// capacitance's columns are "inductance" and "capacitance", and any other
// "field_N", N counted from 1. A name already taken, by an earlier field or
// by "root", "ohms" or "error", gets "_2", "_3", ... appended until it is
// free: a header "L,root,L" names "L", "root_2", "L_2".
// Time and memory are linear in the header's size, whatever the count of
// fields: the names that are not the header's are made when asked for.
class FieldNames {
public:
    // Names at least `count` fields, from the header's fields (none without
    // a header); `inductance` and `capacitance` are the columns, from 0.
    FieldNames(std::span<const std::string_view> header, std::size_t count, std::size_t inductance,
               std::size_t capacitance);

    std::size_t Count() const { return count_; }
    // The name of field `index`, for any index: "field_N" beyond Count(),
    // made free as above.
    std::string Name(std::size_t index) const;

private:
    std::string Default(std::size_t index) const;
    bool Taken(std::string_view name, std::size_t index) const;
    std::string Free(const std::string& name, std::size_t index) const;

    std::size_t count_;
    std::size_t inductance_, capacitance_;
    // The names given to the header's columns, its own or made free; an
    // unnamed column's default name is none of them.
    std::vector<std::string> given_;
    std::unordered_set<std::string_view> taken_;  // views of given_
};

// One row's parts, as a format writes them.
struct RowOutput {
    std::span<const std::string_view> fields;  // the record's, as read
    std::span<const std::string> lines;  // the command's result lines
    std::string_view root;
    std::string_view ohms;
    std::string_view error;  // empty when the row computed
    // `error` is the guarded command's result line, already in `lines`.
    bool errorInLines = false;
};

// The texts around the fields of a row of two fields, in a format of fields:
// one before each of the five (the two, root, ohms, error), then the end
// with the newline.
struct TwoFieldLayout {
    std::string before[5];
    std::string end;
};

// One output format: how its rows are written. A row with fewer fields than
// there are names has empty ones added, so that every row of "tsv", "csv"
// and "json" has the fields the header names, then the results. A message is written made
// visible (visible_text.h) in every format, and so is every field of "tsv"
// and "lines"; "csv" quotes a field that needs it; "json" escapes what a
// JSON string cannot hold.
class RowFormat {
public:
    virtual ~RowFormat() = default;
    // Appends what comes before the first row: the header row of "tsv" and
    // "csv", nothing for the others.
    virtual void AppendHeader(std::string& out) const = 0;
    // Appends a row's line with its newline.
    virtual void AppendRow(const RowOutput& row, std::string& out) const = 0;
    // The layout of a row of two fields, which the format writes as such:
    // AppendRow's line is before[0] + field 1 + before[1] + field 2 ... + end
    // when each text goes out as it stands. None for "lines".
    virtual std::optional<TwoFieldLayout> LayoutOfTwoFields() const = 0;
    // Whether `text` goes out as it stands as a field.
    virtual bool WritesAsItStands(std::string_view text) const = 0;
};

// The format `format`; "csv" is delimited by `csvDelimiter`.
std::unique_ptr<RowFormat> MakeRowFormat(OutputFormat format, char csvDelimiter, FieldNames names);
