#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "row_stream.h"
#include "table_rows.h"

// One reading of a list for the page: for the table, each row's status and
// impedance kept, any rows' texts computed again from their bytes on
// demand; or written as a download's text (the tool's "csv" or "json"), as
// its bytes are fed. A failure of the list (a UTF-16 one, or exhausted memory) ends
// it with a message rather than an exception, since its caller is the
// page's script.
class ListSession {
public:
    enum class Kind { Table, Csv, Json };

    ListSession(const ListSettings& settings, Kind kind);

    // Feeds the next bytes, or the end. Returns false once the list has
    // failed: Failure() says why, and nothing more is read.
    bool Feed(std::string_view bytes);
    bool End();

    const std::string& Failure() const { return failure_; }
    std::size_t NotUtf8Line() const { return stream_.NotUtf8Line(); }

    // A download's text written so far, until TakeOutput empties it.
    std::string_view Output() const { return output_.View(); }
    void TakeOutput() { output_.Trim(kKeptOutput); }

    // The table: its rows' status and impedances, and its fields' names and
    // count (none before the first record).
    const RowStore& Rows() const { return rows_; }

    // The bytes [from, to) of the list that ReadAgain needs for rows
    // [first, first + count).
    RowStream::Span SpanOfRows(std::size_t first, std::size_t count) const { return stream_.SpanOfRows(first, count); }
    // Reads the texts of rows [first, first + count) again from `bytes`,
    // the list's bytes of SpanOfRows; Again() then holds them, its row 0
    // being `first`, until the next call. Returns false, with no rows, when
    // memory ran out.
    bool ReadAgain(std::string_view bytes, std::size_t first, std::size_t count);
    const RowTexts& Again() const { return again_; }
    std::size_t ShownFields() const { return table_ ? table_->ShownFields() : 0; }
    std::string FieldName(std::size_t index) const { return table_ ? table_->Name(index) : std::string(); }

    const std::string& Separator() const { return separator_; }

private:
    // The output buffer keeps its memory up to this size between pieces.
    static constexpr std::size_t kKeptOutput = 1024 * 1024;

    RowStream::MakeFormat FormatOf(Kind kind);
    template <class Step>
    bool Run(Step step);

    const Kind kind_;
    const std::string separator_;
    const TableWriter* table_ = nullptr;  // the stream's format, for the table
    RowStream stream_;
    OutputBuffer output_;
    RowStore rows_;
    RowTexts again_;
    std::string failure_;
};
