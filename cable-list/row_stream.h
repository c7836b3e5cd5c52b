#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "block_rows.h"
#include "output_formats.h"
#include "record_scanner.h"

// How a list is read: its delimiter (TAB, ',' or ';'), whether its first
// record is a header, its two columns (from 0) and the decimal separator.
struct ListSettings {
    char delimiter = ',';
    bool header = false;
    std::size_t inductance = 0;
    std::size_t capacitance = 1;
    std::string separator = ".";
};

// The tool's batch over one list, fed its bytes in pieces of any size: the
// same rows, in the same format, as `cable-impedance --batch` writes for
// that one file with the settings as options (--delimiter for ',' and ';',
// --header, --columns, --separator), whatever the pieces. A ',' or ';' list
// writes CSV with its own delimiter, a TAB list with ','.
// It keeps a mark of where its scan stood every kMarkSpacing bytes or so,
// so that any rows can be computed again from a short span of the list's
// bytes (SpanOfRows, WriteAgain) instead of being kept.
// It does no I/O: its caller hands it bytes and takes the rows' text away.
class RowStream {
public:
    // The format of the rows, once the first record (or the end) has shown
    // how many fields they have.
    using MakeFormat = std::function<std::unique_ptr<RowWriter>(const BatchOptions&, FieldNames)>;

    // The tool's own format `output`.
    static MakeFormat ToolFormat(OutputFormat output);

    RowStream(const ListSettings& settings, MakeFormat makeFormat);
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Appends to `out` the rows of the records that end within `bytes`, the
    // next bytes of the list, after the format's header before the first.
    // Throws StreamError for a UTF-16 list, std::bad_alloc.
    void Feed(std::string_view bytes, OutputBuffer& out);
    // The list ended: appends the row of its last open record, and the
    // header when no record came.
    void End(OutputBuffer& out);

    // The line, from 1, of the first byte that is not UTF-8; 0 for none.
    std::size_t NotUtf8Line() const { return scanner_.NotUtf8Line(); }

    // The rows written so far.
    std::size_t RowCount() const { return rowCount_; }

    // The bytes [from, to) of the list that hold rows [first, first + count)
    // of those written, read from the mark before them to the one after:
    // at most about 2 * kMarkSpacing bytes besides the rows' own.
    struct Span {
        std::size_t from, to;
    };
    Span SpanOfRows(std::size_t first, std::size_t count) const;
    // Appends to `out` rows [first, first + count) of those written,
    // computed again from `bytes`, the list's bytes of SpanOfRows(first,
    // count): the same rows as they were written first. Throws std::bad_alloc.
    void WriteAgain(std::string_view bytes, std::size_t first, std::size_t count, OutputBuffer& out) const;

    // The bytes between marks, at least (the pieces fed are cut at this size).
    static constexpr std::size_t kMarkSpacing = 64 * 1024;

private:
    // Where the scan stood after `offset` bytes, with `rows` rows ended
    // before; the first mark, at 0, has no scanner: a fresh one reads from
    // there, the header again among it.
    struct Mark {
        std::size_t offset;
        std::size_t rows;
        std::optional<RecordScanner> scanner;
    };

    void FeedPart(std::string_view bytes, OutputBuffer& out);
    void WriteBlock(OutputBuffer& out);
    void Start(OutputBuffer& out);
    const Mark& MarkBefore(std::size_t row) const;

    BatchOptions options_;
    MakeFormat makeFormat_;
    ScannedRecords header_;
    ScannedRecords block_;
    RecordScanner scanner_;
    std::unique_ptr<RowWriter> format_;  // none before the first record
    std::optional<RowComputer> rows_;
    std::vector<Mark> marks_;
    std::size_t fed_ = 0;  // bytes
    std::size_t rowCount_ = 0;
    bool ended_ = false;
};
