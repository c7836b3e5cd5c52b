#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
// It does no I/O: its caller hands it bytes and takes the rows' text away.
class RowStream {
public:
    // The format of the rows, once the first record (or the end) has shown
    // how many fields they have.
    using MakeFormat = std::function<std::unique_ptr<RowFormat>(const BatchOptions&, FieldNames)>;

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

private:
    void WriteBlock(OutputBuffer& out);
    void Start(OutputBuffer& out);

    BatchOptions options_;
    MakeFormat makeFormat_;
    RecordBlock header_;
    RecordBlock block_;
    RecordScanner scanner_;
    std::unique_ptr<RowFormat> format_;  // none before the first record
    std::optional<BlockRows> rows_;
};
