// The row writers of every format: rows from texts against the bytes they
// must give; a group's computed rows, written in place, against the same
// rows written from their texts; and the scans that find the bytes needing
// care, at every position of texts longer and shorter than a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "impedance/arithmetic.h"
#include "impedance/batch_rows.h"
#include "output_formats.h"
#include "table_text.h"
#include "visible_text.h"

namespace {

std::string_view TextUpTo(const char* text, const char* end)
{
    return std::string_view(text, static_cast<std::size_t>(end - text));
}

std::string Written(const RowWriter& writer, std::span<const std::string_view> fields, const ResultTexts& results)
{
    OutputBuffer out;
    writer.WriteRow(fields, results, out);
    return std::string(out.View());
}

std::unique_ptr<RowWriter> Writer(OutputFormat format, Calculation calculation = Calculation::Strict,
                                  std::string_view separator = ".")
{
    // With no header the two names are "inductance" and "capacitance", for columns 0 and 1. The
    // CSV delimiter is ',' in every test that uses this writer.
    return MakeRowWriter(format, ',', calculation, separator, FieldNames({}, 2, 0, 1));
}

struct TextCase {
    const char* name;
    OutputFormat format;
    Calculation calculation;
    // May be fewer or more than the two names: TSV pads a short row with empty fields, CSV and
    // JSON keep the extra ones, and JSON names the third "field_3".
    std::vector<std::string_view> fields;
    ResultTexts results;
    std::string_view expected;
};

TEST(RowWriters, RowsFromTexts)
{
    const ResultTexts computed{"55.1329989851134", "55", {}};
    // The root is there but its rounding failed: 3.16E26 is beyond 2^63, about 9.2E18. The root
    // must still go out ahead of the message.
    const ResultTexts rootOnly{"3.16227766016838E26", {}, "Invalid floating point operation."};
    const ResultTexts zero{{}, {}, "Division by zero", true};
    // Holds a real TAB, which would split a line if copied. Lines and TSV turn it into \t; JSON
    // then doubles the backslash, giving \\t.
    const ResultTexts fault{{}, {}, "'68.1\t5' is not a valid floating point value."};
    const TextCase cases[] = {
        {"lines", OutputFormat::Lines, Calculation::Strict, {}, computed, "55.1329989851134\tRound - 55 Ohm\n"},
        {"lines guarded",
         OutputFormat::Lines,
         Calculation::Guarded,
         {},
         computed,
         "Square Root: 55.1329989851134\tRounded Value: 55 Ohm\n"},
        {"lines, root then failure",
         OutputFormat::Lines,
         Calculation::Strict,
         {},
         rootOnly,
         "3.16227766016838E26\terror: Invalid floating point operation.\n"},
        {"lines, zero capacitance", OutputFormat::Lines, Calculation::Guarded, {}, zero, "Error: Division by zero\n"},
        {"lines, a message made visible",
         OutputFormat::Lines,
         Calculation::Strict,
         {},
         fault,
         "error: '68.1\\t5' is not a valid floating point value.\n"},
        {"lines, an empty row", OutputFormat::Lines, Calculation::Strict, {}, {}, "\n"},
        {"tsv",
         OutputFormat::Tsv,
         Calculation::Strict,
         {"207", "68.1"},
         computed,
         "207\t68.1\t55.1329989851134\t55\t\n"},
        {"tsv, fields and message made visible",
         OutputFormat::Tsv,
         Calculation::Strict,
         {"a\\b", "68.1\t5"},
         fault,
         "a\\\\b\t68.1\\t5\t\t\t'68.1\\t5' is not a valid floating point value.\n"},
        {"tsv, padded to the names",
         OutputFormat::Tsv,
         Calculation::Strict,
         {"207"},
         zero,
         "207\t\t\t\tDivision by zero\n"},
        {"csv, quoted where needed",
         OutputFormat::Csv,
         Calculation::Strict,
         {"Cable, A", "say \"hi\""},
         rootOnly,
         "\"Cable, A\",\"say \"\"hi\"\"\",3.16227766016838E26,,Invalid floating point operation.\n"},
        {"csv, a message made visible, then quoted",
         OutputFormat::Csv,
         Calculation::Strict,
         {"", "x"},
         ResultTexts{{}, {}, "'1,\n2' is not a valid floating point value."},
         ",x,,,\"'1,\\n2' is not a valid floating point value.\"\n"},
        {"csv, more fields than names",
         OutputFormat::Csv,
         Calculation::Strict,
         {"1", "2", "3"},
         computed,
         "1,2,3,55.1329989851134,55,\n"},
        {"json",
         OutputFormat::Json,
         Calculation::Strict,
         {"207", "68.1"},
         computed,
         "{\"inductance\":\"207\",\"capacitance\":\"68.1\",\"root\":\"55.1329989851134\",\"ohms\":\"55\",\"error\":"
         "\"\"}\n"},
        {"json, escapes and a field beyond the names",
         OutputFormat::Json,
         Calculation::Strict,
         {"\"q\"", "\xE9", "\x01"},
         fault,
         "{\"inductance\":\"\\\"q\\\"\",\"capacitance\":\"\xEF\xBF\xBD\",\"field_3\":\"\\u0001\",\"root\":\"\","
         "\"ohms\":\"\",\"error\":\"'68.1\\\\t5' is not a valid floating point value.\"}\n"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(*Writer(c.format, c.calculation), c.fields, c.results), c.expected);
    }
}

// Of the four names the first two come from the header, and columns 2 and 3 are named "inductance"
// and "capacitance". The name L,C holds the delimiter, so CSV quotes it and TSV does not. JSON and
// lines have no header row, so nothing is written.
TEST(RowWriters, HeaderRows)
{
    const std::string_view header[] = {"Name", "L,C"};
    for (const auto& [format, expected] :
         {std::pair{OutputFormat::Tsv, "Name\tL,C\tinductance\tcapacitance\troot\tohms\terror\n"},
          std::pair{OutputFormat::Csv, "Name,\"L,C\",inductance,capacitance,root,ohms,error\n"},
          std::pair{OutputFormat::Json, ""}, std::pair{OutputFormat::Lines, ""}}) {
        OutputBuffer out;
        MakeRowWriter(format, ',', Calculation::Strict, ".", FieldNames(header, 4, 2, 3))->WriteHeader(out);
        EXPECT_EQ(out.View(), expected);
    }
}

// A group's rows written from its values, in place, give the bytes of the
// same rows written from their texts, in every format, with a separator
// that goes out as it stands and with one that a CSV field must quote.
TEST(RowWriters, GroupRowsAsTheirTexts)
{
    // Each pair must be one the group can take and compute, since Add and Compute are asserted
    // below. Among them are a number with spaces around it, one with an exponent, and a pair of
    // negatives whose signs cancel.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"207", "68.1"}, {"1", "1"}, {"0.5", "2e3"}, {"123456789012", "0.01"}, {" 250 ", "100"}, {"-4", "-1"}};
    for (const std::string_view separator : {".", ","}) {
        for (const Calculation calculation : {Calculation::Strict, Calculation::Guarded}) {
            for (const OutputFormat format :
                 {OutputFormat::Lines, OutputFormat::Tsv, OutputFormat::Csv, OutputFormat::Json}) {
                const std::unique_ptr<RowWriter> writer = Writer(format, calculation, separator);
                // The arithmetic steps need a live environment; declared before the group, it
                // outlasts it.
                ArithmeticEnvironment environment;
                ShortNumberRows group(calculation, separator);
                std::vector<std::string> texts;
                for (const auto& [inductance, capacitance] : rows) {
                    texts.push_back(std::string(inductance));
                    texts.push_back(std::string(capacitance));
                    // Only the two texts just added are rewritten, so 0.5 becomes 0,5 to match the
                    // group's separator; in a CSV row it then holds the delimiter.
                    if (separator == ",")
                        for (std::size_t i = texts.size() - 2; i < texts.size(); ++i)
                            std::replace(texts[i].begin(), texts[i].end(), '.', ',');
                }
                // All texts are in place before the first Add, so the vector no longer grows and
                // moves its strings once a text has been handed over. Texts 2i and 2i + 1 belong
                // to row i.
                for (std::size_t i = 0; i < texts.size(); i += 2)
                    ASSERT_TRUE(group.Add(texts[i], texts[i + 1])) << texts[i] << " " << texts[i + 1];
                ASSERT_TRUE(group.Compute());
                for (std::size_t i = 0; i < group.Size(); ++i) {
                    SCOPED_TRACE(texts[2 * i] + " " + texts[2 * i + 1] + " with " + std::string(separator));
                    const std::string_view fields[] = {group.Inductance(i), group.Capacitance(i)};
                    // A format that writes no fields gets an empty span, and the same span serves
                    // both ways of writing the row.
                    const std::span<const std::string_view> written = writer->WritesFields()
                        ? std::span<const std::string_view>(fields)
                        : std::span<const std::string_view>();
                    // TextUpTo's views point into these arrays, so they must last until `expected`
                    // is made. The write calls return the end of their text, from which the length
                    // is taken.
                    char root[kMaxNumberText], ohms[kMaxNumberText];
                    const ResultTexts results{
                        TextUpTo(root, group.WriteRoot(i, root)), TextUpTo(ohms, group.WriteOhms(i, ohms)), {}};
                    const std::string expected = Written(*writer, written, results);
                    // The fields are the group's own texts here, so the flag may be either; it
                    // must not change a byte of the row.
                    for (const bool fieldsAreItsNumbers : {true, false}) {
                        OutputBuffer out;
                        writer->WriteRow(written, GroupRow{group, i, fieldsAreItsNumbers}, out);
                        EXPECT_EQ(out.View(), expected);
                    }
                }
            }
        }
    }
}

// Each byte that needs care, at each position of texts of 1 to 40 bytes,
// is found: where the texts are scanned a word at a time and in the bytes
// after the last whole word.
TEST(RowWriters, BytesThatNeedCareAreFoundAnywhere)
{
    // Forty bytes are five words of eight, so the sizes cover texts shorter than a word, whole
    // words, and words with one to seven bytes after them.
    for (std::size_t size = 1; size <= 40; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            SCOPED_TRACE("size " + std::to_string(size) + ", at " + std::to_string(at));
            // With 'a' throughout there is nothing to find, so a later hit can come only from the
            // one byte put at `at`.
            std::string text(size, 'a');
            EXPECT_FALSE(CsvFieldNeedsQuotes(text, ','));
            EXPECT_EQ(VisiblePlainLength(text), size);
            EXPECT_EQ(JsonPlainLength(text), size);
            for (const char c : {',', '"', '\r', '\n'}) {
                text[at] = c;
                EXPECT_TRUE(CsvFieldNeedsQuotes(text, ',')) << static_cast<int>(c);
            }
            // Overwrites the LF of the last pass. The semicolon needs quotes only when it is the
            // delimiter.
            text[at] = ';';
            EXPECT_FALSE(CsvFieldNeedsQuotes(text, ','));
            EXPECT_TRUE(CsvFieldNeedsQuotes(text, ';'));
            // The counter is an int because an unsigned char would wrap from 255 to 0 and never
            // end the loop.
            for (int c = 0; c < 256; ++c) {
                text[at] = static_cast<char>(c);
                // A lead byte from 0xC2 to 0xEF stops the scan even though only 'a' or the end
                // follows: the length marks where an escape may start, not where one must. Bytes
                // 0x80 to 0xC1 and those from 0xF0 up are passed over.
                const bool escaped = c < 0x20 || c == '\\' || c == 0x7F || (c >= 0xC2 && c <= 0xEF);
                EXPECT_EQ(VisiblePlainLength(text), escaped ? at : size) << c;
                // Unlike the visible text, JSON lets DEL through and stops at every byte from 0x80
                // up.
                const bool special = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
                EXPECT_EQ(JsonPlainLength(text), special ? at : size) << c;
            }
        }
    }
}

}  // namespace
