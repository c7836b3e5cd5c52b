/*
 * Feed and End pass their work through Run, which turns a throw into a stored message that blocks
 * later steps. Table output moves into the row store after each step, while a download's waits for
 * the caller. ReadAgain works outside Run.
 */
#include "list_session.h"

#include <exception>
#include <new>

ListSession::ListSession(const ListSettings& settings, Kind kind)
    : kind_(kind), separator_(settings.separator), stream_(settings, FormatOf(kind))
{
}

// The table's format is kept (table_) for its names; a download's is the
// tool's own.
RowStream::MakeFormat ListSession::FormatOf(Kind kind)
{
    if (kind != Kind::Table)
        return RowStream::ToolFormat(kind == Kind::Csv ? OutputFormat::Csv : OutputFormat::Json);
    // Runs at the stream's first block. The stream owns the writer and table_ only points at it;
    // the captured this means the session must stay at its address.
    return [this](const BatchOptions&, FieldNames names) {
        auto format = std::make_unique<TableWriter>(std::move(names));
        table_ = format.get();
        return std::unique_ptr<RowWriter>(std::move(format));
    };
}

template <class Step>
bool ListSession::Run(Step step)
{
    if (!failure_.empty())
        return false;
    try {
        step();
        if (kind_ == Kind::Table) {
            // Skipped when the step throws, so its partial output adds no rows.
            rows_.Add(output_.View(), separator_);
            output_.Trim(kKeptOutput);
        }
    } catch (const std::bad_alloc&) {
        failure_ = "out of memory";
    } catch (const std::exception& error) {
        failure_ = error.what();
    }
    return failure_.empty();
}

bool ListSession::Feed(std::string_view bytes)
{
    // In parts, so that the rows' text waiting for the table stays small.
    for (std::size_t at = 0; at < bytes.size(); at += RowStream::kMarkSpacing)
        if (!Run([&] { stream_.Feed(bytes.substr(at, RowStream::kMarkSpacing), output_); }))
            return false;
    return failure_.empty();
}

bool ListSession::End()
{
    return Run([&] { stream_.End(output_); });
}

bool ListSession::ReadAgain(std::string_view bytes, std::size_t first, std::size_t count)
{
    // Emptied first, so a failure leaves no old rows; failure_ is not set, so feeding can
    // continue.
    again_ = RowTexts();
    try {
        OutputBuffer rows;
        stream_.WriteAgain(bytes, first, count, rows);
        again_ = RowTexts(std::string(rows.View()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
