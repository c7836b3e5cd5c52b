// The record scanner on a table of inputs: the records and fields each
// gives, the same in one piece, at every split into two pieces, and, read
// as two inputs split anywhere, the records of each input alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/tests/memory_stream.h"
#include "record_reader.h"
#include "record_scanner.h"

namespace {

// A record as "[field|field]", a fault before it: "!quote 2 [1|68.1]",
// "!after-quote 2 [...]", "!overlong []".
std::vector<std::string> Rendered(const ScannedRecords& block)
{
    std::vector<std::string> rendered;
    for (const Record& record : block.records) {
        std::string text;
        // The fault goes ahead of the fields, so a faulty record cannot pass for a sound one with
        // the same fields. An overlong record names no field; the other two faults count fields
        // from 1.
        if (record.Fault() == RecordFault::Overlong)
            text = "!overlong ";
        else if (record.Fault() == RecordFault::NotClosed)
            text = "!quote " + std::to_string(record.FaultField()) + " ";
        else if (record.Fault() == RecordFault::TextAfterQuote)
            text = "!after-quote " + std::to_string(record.FaultField()) + " ";
        // A record of no fields and one of a single empty field both come out as "[]", so the
        // table cannot tell them apart.
        text += '[';
        for (std::size_t i = 0; i < record.fields; ++i)
            text += (i > 0 ? "|" : "") + std::string(block.Field(record, i));
        rendered.push_back(text + ']');
    }
    return rendered;
}

// The records of `pieces`, scanned one after another as one input.
std::vector<std::string> Scanned(char delimiter, const std::vector<std::string>& pieces)
{
    // Every piece is scanned into this one block, so the records gather in input order and one may
    // start in a piece and end in the next.
    ScannedRecords block;
    RecordScanner scanner(delimiter, nullptr);
    for (const std::string& piece : pieces)
        scanner.Scan(piece, block);
    // Only End tells the scanner that no more bytes follow: the last record of "207\t68.1\n5\t0"
    // has no line end to complete it.
    scanner.End(block);
    return Rendered(block);
}

struct ScannerCase {
    const char* name;
    // More than a separator: with TAB a lone CR inside a line stays text ("2\r07"), with ',' it
    // ends the record ("a,b\rc,d" is two).
    char delimiter;
    std::string input;
    std::vector<std::string> records;
};

// Blank lines give no record, but a line of one TAB gives two empty fields and a quoted empty
// field gives "[]". In 1,"6"8.1,x the text after the closing quote joins the field, so field 2
// reads 68.1 and carries the fault. Literals are broken after a hex escape when a hex digit
// follows, since "\xBF207" would be read as one escape.
const ScannerCase kCases[] = {
    {"TAB lines", '\t', "207\t68.1\n5\t0", {"[207|68.1]", "[5|0]"}},
    {"CR LF, blank lines, a last CR", '\t', "207\t68.1\r\n\r\n\n5\t0\r", {"[207|68.1]", "[5|0]"}},
    {"empty fields", '\t', "a\tb\t\n\t\n", {"[a|b|]", "[|]"}},
    {"a CR within a line stays", '\t', "2\r07\t1\nx\r\r\n", {"[2\r07|1]", "[x\r]"}},
    {"a byte order mark",
     '\t',
     "\xEF\xBB\xBF"
     "207\t1\n",
     {"[207|1]"}},
    {"only a byte order mark", '\t', "\xEF\xBB\xBF", {}},
    {"the start of a mark is text", '\t', "\xEF\xBB", {"[\xEF\xBB]"}},
    {"the start of a mark, then text", '\t', "\xEF\xBBx\n", {"[\xEF\xBBx]"}},
    {"a second mark is text",
     '\t',
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "1\n",
     {"[\xEF\xBB\xBF"
      "1]"}},
    // Over several of the 64-byte chunks the TAB search looks at: lines
    // across a chunk's end, a line of 63 TABs.
    {"TAB lines over chunks",
     '\t',
     "inductance\tcapacitance\tnote\r\n"
     "207\t68.1\t\r\n"
     "\t\n"
     "12345678\t12345678901234567890123456789012345678901234567890\t1\n"
     "5\t0\r\n"
     "\r\n"
     "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\tm\tn\to\tp\tq\tr\ts\tt\tu\tv\tw\tx\ty\tz\n"
     "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
     "\t\t\t\t\t\t\t\n"
     "last\r",
     {"[inductance|capacitance|note]", "[207|68.1|]", "[|]",
      "[12345678|12345678901234567890123456789012345678901234567890|1]", "[5|0]",
      "[a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w|x|y|z]", "[" + std::string(63, '|') + "]", "[last]"}},
    {"CSV plain records around a quoted one",
     ';',
     "name;L;C\n\nA;207;68,1\n;;\n"
     "a cable whose record runs past a 64-byte chunk of the search;1;2\n"
     "\"q;1\";3\nB;5;0\nlast",
     {"[name|L|C]", "[A|207|68,1]", "[||]", "[a cable whose record runs past a 64-byte chunk of the search|1|2]",
      "[q;1|3]", "[B|5|0]", "[last]"}},
    {"CSV quotes", ',', "A,\"6\"\"8\"\r\nB,\"1\n2\"", {"[A|6\"8]", "[B|1\n2]"}},
    {"CSV line ends and blank lines", ',', "a,b\rc,d\r\ne\n\n\r\n\r\rf", {"[a|b]", "[c|d]", "[e]", "[f]"}},
    {"CSV text after a closing quote", ',', "1,\"6\"8.1,x\n2\n", {"!after-quote 2 [1|68.1|x]", "[2]"}},
    {"CSV quote never closed", ',', "1,\"68.1\n,", {"!quote 2 [1|68.1\n,]"}},
    {"CSV quote in a bare field", ',', "a,b\"c\n", {"[a|b\"c]"}},
    {"CSV empty fields and quotes", ',', ",,\n\"\"\n\"a\"", {"[||]", "[]", "[a]"}},
    {"CSV ';' leaves ',' alone", ';', "\"a;b\";c,d\r\n", {"[a;b|c,d]"}},
    {"CSV byte order mark before a quote", ',', "\xEF\xBB\xBF\"A\nB\",1\n", {"[A\nB|1]"}},
};

TEST(RecordScanner, RecordsOfEveryCaseInOnePiece)
{
    for (const ScannerCase& c : kCases)
        EXPECT_EQ(Scanned(c.delimiter, {c.input}), c.records) << c.name;
}

// Splits at 0 and at the full length make one piece empty, which must change nothing. Others fall
// between CR and LF, inside a byte order mark or between two doubled quotes, so the scanner has to
// carry its state from one call to the next.
TEST(RecordScanner, TheSameRecordsAtEverySplitIntoTwoPieces)
{
    for (const ScannerCase& c : kCases)
        for (std::size_t at = 0; at <= c.input.size(); ++at)
            EXPECT_EQ(Scanned(c.delimiter, {c.input.substr(0, at), c.input.substr(at)}), c.records)
                << c.name << ", split at " << at;
}

// Two pieces cut a sequence once; here a three-byte mark or CR CR LF is spread over three calls,
// so the state must also survive a call that completes nothing.
TEST(RecordScanner, TheSameRecordsByteByByte)
{
    for (const ScannerCase& c : kCases) {
        std::vector<std::string> bytes;
        for (const char byte : c.input)
            bytes.emplace_back(1, byte);
        EXPECT_EQ(Scanned(c.delimiter, bytes), c.records) << c.name;
    }
}

// The reader over two inputs, a split of the case's bytes: the records of
// each part read alone, in order, and each input's header left out.
TEST(RecordReader, TwoInputsGiveTheRecordsOfEachAlone)
{
    for (const ScannerCase& c : kCases) {
        for (std::size_t at = 0; at <= c.input.size(); ++at) {
            for (const bool header : {false, true}) {
                const std::string first = c.input.substr(0, at), second = c.input.substr(at);
                std::vector<std::string> alone;
                for (const std::string& part : {first, second}) {
                    // Each part gets a fresh scanner, so a mark at its start is dropped anew, and
                    // a quote left open at the split is a fault of the first part and is not
                    // carried into the second.
                    std::vector<std::string> records = Scanned(c.delimiter, {part});
                    if (header && !records.empty())
                        records.erase(records.begin());
                    alone.insert(alone.end(), records.begin(), records.end());
                }
                MemoryInput a(first), b(second);
                RecordReader reader({{a.File(), "a"}, {b.File(), "b"}}, c.delimiter, header);
                std::vector<std::string> read;
                ScannedRecords block;
                // The block's records are added to `read` after each call, so Read must leave only
                // new ones in it: a record kept from an earlier call would count twice.
                while (reader.Read(block)) {
                    const std::vector<std::string> records = Rendered(block);
                    read.insert(read.end(), records.begin(), records.end());
                }
                EXPECT_EQ(read, alone) << c.name << ", split at " << at << (header ? ", with a header" : "");
            }
        }
    }
}

TEST(RecordReader, TheFirstInputsHeaderIsKept)
{
    // The mark and the blank line come before the header, so L,"C" is the first record. X,Y is
    // dropped as the second input's header, and 3,4 ends with the input, without a line end.
    MemoryInput a("\xEF\xBB\xBF\nL,\"C\"\n1,2\n"), b("X,Y\n3,4");
    RecordReader reader({{a.File(), "a"}, {b.File(), "b"}}, ',', true);
    ScannedRecords block;
    std::vector<std::string> read;
    while (reader.Read(block)) {
        const std::vector<std::string> records = Rendered(block);
        read.insert(read.end(), records.begin(), records.end());
    }
    EXPECT_EQ(read, (std::vector<std::string>{"[1|2]", "[3|4]"}));
    EXPECT_EQ(Rendered(reader.Header()), std::vector<std::string>{"[L|C]"});
}

// What the scanner says of an input's encoding, at every split into two
// pieces: a UTF-16 byte order mark gives no record; the line of the first
// byte that is not UTF-8, 0 for none.
TEST(RecordScanner, EncodingsAtEverySplit)
{
    const struct {
        std::string input;
        bool utf16;
        std::size_t notUtf8Line;
    } cases[] = {
        {std::string("\xFF\xFE"
                     "2\0\t\0"
                     "1\0\n\0",
                     10),
         true, 0},
        {std::string("\xFE\xFF\0"
                     "2\0\t",
                     6),
         true, 0},
        {"\xFF"
         "1\n",
         false, 1},
        {"\xFE\n", false, 1},
        {"ok\n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n", false, 0},
        {"a\nb\n\xE9t\xE9\n", false, 3},
        {"0123456\n89abcdef\n01234567\n\xFF", false, 4},
        {"0123456\n89abcdef\n01234567\n0123456789abcdef0123456789abcdef\n\xC3\xA9\xFF", false, 5},
        {"\xED\xA0\x80\n", false, 1},
        {"\n\xE2\x82", false, 2},
        {"\xEF\xBB\xBF\n\n\xC0\xAF", false, 3},
        {"x\n\xF4\x90\x80\x80", false, 2},
        {"\xEF\xBB", false, 1},
    };
    for (const auto& c : cases) {
        for (std::size_t at = 0; at <= c.input.size(); ++at) {
            ScannedRecords block;
            RecordScanner scanner('\t', nullptr);
            scanner.Scan(c.input.substr(0, at), block);
            scanner.Scan(c.input.substr(at), block);
            // A character cut short, such as \xE2\x82, is not known to be bad until End says that
            // nothing follows.
            scanner.End(block);
            EXPECT_EQ(scanner.Utf16(), c.utf16) << c.input << ", split at " << at;
            EXPECT_EQ(scanner.NotUtf8Line(), c.notUtf8Line) << c.input << ", split at " << at;
            if (c.utf16) {
                EXPECT_TRUE(block.records.empty()) << c.input;
            }
        }
    }
}

// The cap counts a record's content without its line end, wherever the
// pieces end: a CR that may start the line end is not content yet.
TEST(RecordScanner, TheCapCountsContentWithoutTheLineEnd)
{
    const std::string longest(kMaxRecord, '7');
    // Quotes count towards the cap: `longest` inside quotes is two bytes over it. In "\r\r\n" the
    // first CR is content, one byte too many, while a single CR at the end of the input is a line
    // end. After an overlong record the next one is read as usual.
    const struct {
        char delimiter;
        std::string input;
        std::vector<std::string> records;
    } cases[] = {
        {'\t', longest + "\r\n1\n", {"[" + longest + "]", "[1]"}},
        {'\t', longest + "\r", {"[" + longest + "]"}},
        {'\t', longest + "\r\r\n1\n", {"!overlong []", "[1]"}},
        {'\t', longest + "7\n1\n", {"!overlong []", "[1]"}},
        {',', longest + "\r\n1\n", {"[" + longest + "]", "[1]"}},
        {',', "\"" + longest + "\"\n1\n", {"!overlong []", "[1]"}},
        {',', "\"" + longest + "\n\"\n1\n", {"!overlong []", "[1]"}},
    };
    // Only splits from one byte before the cap to three after it are tried. The second bound keeps
    // substr within a short input such as longest + "\r", which ends one byte past the cap.
    for (const auto& c : cases)
        for (std::size_t at = kMaxRecord - 1; at <= kMaxRecord + 3 && at <= c.input.size(); ++at)
            EXPECT_EQ(Scanned(c.delimiter, {c.input.substr(0, at), c.input.substr(at)}), c.records)
                << c.input.substr(kMaxRecord - 2) << ", split at " << at;
}

}  // namespace
