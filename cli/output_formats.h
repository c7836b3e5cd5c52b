#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "impedance/batch_rows.h"
#include "impedance/impedance.h"
#include "output_buffer.h"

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

// A row's results as texts, as the command gave them or as a record that
// was not computed has them.
struct ResultTexts {
    std::string_view root;  // "55.1329989851134"; empty when not reached
    std::string_view ohms;  // the rounded root, "55"; empty when not reached
    std::string_view error;  // the failure's message; empty when the row computed
    // The guarded command found a zero capacitance: `error` is its message
    // "Division by zero", and its result line "Error: Division by zero".
    bool zeroCapacitance = false;
};

// A computed row of a group of short numbers (batch_rows.h): its results
// are written in place from the group's values.
struct GroupRow {
    const ShortNumberRows& rows;
    std::size_t row;
    // The row's fields are its two number texts, whose characters the
    // writer need not look at one by one.
    bool fieldsAreItsNumbers = false;
};

// Writes the rows of one output format, each rule of a row written once
// for both kinds of results. A row with fewer fields than there are names
// has empty ones added, so that every row of "tsv", "csv" and "json" has the
// fields the header names, then root, ohms and error. A message is written
// made visible (visible_text.h) in every format, and so is every field of
// "tsv"; "csv" quotes a field that needs it; "json" escapes what a JSON
// string cannot hold. A writer keeps nothing of the rows it wrote.
//   lines  "55.1329989851134\tRound - 55 Ohm"
//          "3.16227766016838E26\terror: Invalid floating point operation."
//   tsv    "207\t68.1\t55.1329989851134\t55\t"
//   csv    "Cable A,207,68.1,3.16227766016838E26,,Invalid floating point operation."
//   json   {"inductance":"207","capacitance":"68.1","root":"55.1329989851134","ohms":"55","error":""}
class RowWriter {
public:
    virtual ~RowWriter() = default;
    // Appends what comes before the first row: the header row of "tsv" and
    // "csv", nothing for the others.
    virtual void WriteHeader(OutputBuffer& out) const = 0;
    // Appends a row's line with its newline. `fields` are the record's, as
    // read; "lines" writes none of them.
    virtual void WriteRow(std::span<const std::string_view> fields, const ResultTexts& results,
                          OutputBuffer& out) const = 0;
    virtual void WriteRow(std::span<const std::string_view> fields, const GroupRow& results,
                          OutputBuffer& out) const = 0;
    // Whether the rows' fields are written: not in "lines".
    virtual bool WritesFields() const = 0;
};

// The writer of `format`, for rows of `calculation` written with the decimal
// separator `separator`; "csv" is delimited by `csvDelimiter`.
std::unique_ptr<RowWriter> MakeRowWriter(OutputFormat format, char csvDelimiter, Calculation calculation,
                                         std::string_view separator, FieldNames names);
