#include "row_stream.h"

#include <algorithm>
#include <vector>

#include "record_reader.h"
#include "stream_error.h"

namespace {

BatchOptions BatchOptionsOf(const ListSettings& settings, OutputFormat output)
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

}  // namespace

RowStream::MakeFormat RowStream::ToolFormat(OutputFormat output)
{
    return [output](const BatchOptions& options, FieldNames names) {
        return MakeRowWriter(output, options.CsvDelimiter(), options.command, options.separator, std::move(names));
    };
}

RowStream::RowStream(const ListSettings& settings, MakeFormat makeFormat)
    // The format a custom maker writes is its own; the options' output
    // only tells RowComputer it is one of fields, as "csv" is.
    : options_(BatchOptionsOf(settings, OutputFormat::Csv)),
      makeFormat_(std::move(makeFormat)),
      scanner_(settings.delimiter, settings.header ? &header_ : nullptr)
{
    marks_.push_back({0, 0, std::nullopt});
}

void RowStream::Feed(std::string_view bytes, OutputBuffer& out)
{
    for (std::size_t at = 0; at < bytes.size(); at += kMarkSpacing)
        FeedPart(bytes.substr(at, kMarkSpacing), out);
}

// A mark is kept once a row has ended since the last one, so that the
// record open at a mark started within the last kMarkSpacing bytes or so,
// and after the header: a scanner copied there holds little and expects
// no header.
void RowStream::FeedPart(std::string_view bytes, OutputBuffer& out)
{
    scanner_.Scan(bytes, block_);
    // A UTF-16 list would need a decoder of its own: refused as the tool
    // refuses it.
    if (scanner_.Utf16())
        throw StreamError(Utf16Refusal("the list"));
    fed_ += bytes.size();
    if (!block_.records.empty())
        WriteBlock(out);
    const Mark& last = marks_.back();
    if (fed_ - last.offset >= kMarkSpacing && rowCount_ > last.rows && (!options_.header || !header_.records.empty()))
        marks_.push_back({fed_, rowCount_, scanner_});
}

void RowStream::End(OutputBuffer& out)
{
    scanner_.End(block_);
    WriteBlock(out);
    ended_ = true;
}

const RowStream::Mark& RowStream::MarkBefore(std::size_t row) const
{
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), row,
                                        [](std::size_t r, const Mark& mark) { return r < mark.rows; });
    return *(after - 1);
}

RowStream::Span RowStream::SpanOfRows(std::size_t first, std::size_t count) const
{
    const std::size_t end = std::min(first + count, rowCount_);
    if (first >= end)
        return {0, 0};
    // The first mark with the rows' last ended before it.
    const auto to = std::lower_bound(marks_.begin(), marks_.end(), end,
                                     [](const Mark& mark, std::size_t r) { return mark.rows < r; });
    return {MarkBefore(first).offset, to == marks_.end() ? fed_ : to->offset};
}

void RowStream::WriteAgain(std::string_view bytes, std::size_t first, std::size_t count, OutputBuffer& out) const
{
    const std::size_t end = std::min(first + count, rowCount_);
    if (!format_ || first >= end)
        return;
    const Mark& mark = MarkBefore(first);
    ScannedRecords header;
    RecordScanner scanner =
        mark.scanner ? *mark.scanner : RecordScanner(options_.delimiter, options_.header ? &header : nullptr);
    ScannedRecords block;
    scanner.Scan(bytes, block);
    if (ended_ && mark.offset + bytes.size() == fed_)
        scanner.End(block);
    // Only the rows asked for are computed: the span holds others before
    // and after them.
    auto& records = block.records;
    const std::size_t skip = std::min(first - mark.rows, records.size());
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(skip));
    records.resize(std::min(records.size(), end - first));
    RowComputer rows(options_, *format_);
    rows.Write(block, out, [] {});
}

// The fields are named by the header and counted by the first record, as
// the tool names them.
void RowStream::Start(OutputBuffer& out)
{
    format_ = makeFormat_(options_, FieldNamesOf(options_, header_, block_));
    format_->WriteHeader(out);
    rows_.emplace(options_, *format_);
}

void RowStream::WriteBlock(OutputBuffer& out)
{
    if (!format_)
        Start(out);
    // The rows of a piece stay with the caller until it takes them.
    rows_->Write(block_, out, [] {});
    rowCount_ += block_.records.size();
    block_.Clear();
}
