#include "row_stream.h"

#include <vector>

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
        return MakeRowFormat(output, options.CsvDelimiter(), std::move(names));
    };
}

RowStream::RowStream(const ListSettings& settings, MakeFormat makeFormat)
    // The format a custom maker writes is its own; the options' output
    // only tells BlockRows it is one of fields, as "csv" is.
    : options_(BatchOptionsOf(settings, OutputFormat::Csv)),
      makeFormat_(std::move(makeFormat)),
      scanner_(settings.delimiter, settings.header ? &header_ : nullptr)
{
}

void RowStream::Feed(std::string_view bytes, OutputBuffer& out)
{
    scanner_.Scan(bytes, block_);
    // A UTF-16 list would need a decoder of its own: refused as the tool
    // refuses it.
    if (scanner_.Utf16())
        throw StreamError(
            "cannot read the list: it is UTF-16 text (it starts with a UTF-16 byte order mark); "
            "save it as UTF-8");
    if (!block_.records.empty())
        WriteBlock(out);
}

void RowStream::End(OutputBuffer& out)
{
    scanner_.End(block_);
    WriteBlock(out);
}

// The fields are named by the header and counted by the first record, as
// the tool names them.
void RowStream::Start(OutputBuffer& out)
{
    const std::size_t count = block_.records.empty() ? 0 : block_.records.front().fields;
    std::vector<std::string_view> header;
    if (!header_.records.empty())
        header_.FieldsOf(header_.records.front(), header);
    format_ =
        makeFormat_(options_, FieldNames(header, count, options_.columns->inductance, options_.columns->capacitance));
    std::string text;
    format_->AppendHeader(text);
    out.Append(text);
    rows_.emplace(options_, *format_);
}

void RowStream::WriteBlock(OutputBuffer& out)
{
    if (!format_)
        Start(out);
    // The rows of a piece stay with the caller until it takes them.
    rows_->Write(block_, out, [] {});
    block_.Clear();
}
