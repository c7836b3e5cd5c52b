// The list's rows against the tool's batch over the same bytes as one
// file: the same output, whole or cut into two pieces at every byte.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "cli/tests/memory_stream.h"
#include "row_stream.h"
#include "stream_error.h"

namespace {

struct Case {
    const char* name;
    std::string bytes;
    ListSettings settings;
};

// A German and a US export, a TAB list and faulty ones: names with the
// delimiter, quotes and line breaks, umlauts and Ω, a bad value, an empty
// cell, a blank line, CR LF, CR and LF line ends, a byte order mark.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"german",
         "\xEF\xBB\xBFKabel;L in nH/m;C in pF/m;Notiz\r\n"
         "Koax \xC3\x84;207;\"68,1\";\"50 \xCE\xA9\"\r\n"
         "\"Flach; \"\"breit\"\"\";\"835,2\";160,80;\"zwei\r\nZeilen\"\r\n"
         "\r\n"
         "Leer;;;\r\n"
         "kaputt;abc;68,1;\r\n"
         "Null;5;0;",
         {';', true, 1, 2, ","}},
        {"us",
         "Cable,L (nH/m),C (pF/m),Note\n"
         "RG-58,250,100,coax\n"
         "\"Twin, 300 ohm\",1301,37.0,\"flat, \"\"ribbon\"\"\"\n"
         "\n"
         "broken,5,0,\n"
         "huge,1e30,1e-20,\n"
         ",,,\n"
         "short,207\n",
         {',', true, 1, 2, "."}},
        {"tab without header", "207\t68.1\r250\t100\rx\t1\t2\r", {'\t', false, 0, 1, "."}},
        {"quoting faults", "A,\"1\"x,2\nB,3,\"4\n", {',', false, 1, 2, "."}},
        {"empty", "", {';', true, 1, 2, ","}},
        {"header only", "\xEF\xBB\xBFName;L;C\r\n", {';', true, 1, 2, ","}},
    };
    return cases;
}

BatchOptions ToolOptions(const ListSettings& settings, OutputFormat output)
{
    BatchOptions options;
    options.output = output;
    options.delimiter = settings.delimiter;
    options.delimiterGiven = settings.delimiter != '\t';
    options.header = settings.header;
    options.columns = BatchOptions::Columns{settings.inductance, settings.capacitance};
    options.separator = settings.separator;
    return options;
}

std::string ToolOutput(const Case& c, OutputFormat output)
{
    MemoryInput input(c.bytes);
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&bytes, &size);
    RunBatch(ToolOptions(c.settings, output), {{input.File(), "list"}}, out);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

std::string StreamOutput(const Case& c, OutputFormat output, const std::vector<std::string_view>& pieces)
{
    RowStream stream(c.settings, RowStream::ToolFormat(output));
    OutputBuffer out;
    std::string text;
    for (const std::string_view piece : pieces) {
        stream.Feed(piece, out);
        text += out.View();
        out.Clear();
    }
    stream.End(out);
    return text + std::string(out.View());
}

TEST(RowStream, WritesTheToolsRowsWhateverThePieces)
{
    for (const Case& c : Cases()) {
        for (const OutputFormat output : {OutputFormat::Csv, OutputFormat::Json}) {
            const std::string expected = ToolOutput(c, output);
            // A CSV has its header row even for an empty list.
            ASSERT_TRUE(output == OutputFormat::Json || !expected.empty()) << c.name;
            EXPECT_EQ(StreamOutput(c, output, {c.bytes}), expected) << c.name;
            const std::string_view bytes(c.bytes);
            for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
                ASSERT_EQ(StreamOutput(c, output, {bytes.substr(0, cut), bytes.substr(cut)}), expected)
                    << c.name << " cut at " << cut;
        }
    }
}

TEST(RowStream, GermanListIsSemicolonCsvWithCommaDecimals)
{
    const std::string csv = StreamOutput(Cases()[0], OutputFormat::Csv, {Cases()[0].bytes});
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "Kabel;L in nH/m;C in pF/m;Notiz;root;ohms;error");
    EXPECT_NE(csv.find("Koax \xC3\x84;207;68,1;50 \xCE\xA9;55,1329989851134;55;\n"), std::string::npos) << csv;
}

TEST(RowStream, RefusesUtf16)
{
    RowStream stream({',', false, 0, 1, "."}, RowStream::ToolFormat(OutputFormat::Csv));
    OutputBuffer out;
    EXPECT_THROW(stream.Feed(std::string_view("\xFF\xFE"
                                              "2\0",
                                              4),
                             out),
                 StreamError);
}

}  // namespace
