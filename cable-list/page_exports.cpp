// The functions the page's script calls, over ListSession and
// GuessSettings. Texts go in as pointers and sizes of UTF-8 bytes in the
// module's memory; a text comes out as a pointer, its size then given by
// page_text_size, valid until the next call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/emscripten.h>

#include "impedance/decimal_separator.h"
#include "impedance/number_reading.h"
#include "list_session.h"
#include "settings_guess.h"

namespace {

std::string text;  // the last text handed out
std::size_t handedSize = 0;  // its size, or that of the output handed out

const char* HandOut(std::string_view value)
{
    text.assign(value);
    handedSize = text.size();
    return text.data();
}

ListSettings guessed;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::size_t page_text_size() { return handedSize; }

// The decimal separator the browser's language's decimal symbol gives, as
// the calculator's regional settings give it.
EMSCRIPTEN_KEEPALIVE const char* page_separator(const char* symbol, std::size_t size)
{
    return HandOut(SeparatorFromSymbol(std::string_view(symbol, size)));
}

// Guesses the settings of a list from its first bytes; page_guessed then
// gives them: 0 the delimiter, 1 the header (0 or 1), 2 and 3 the columns.
EMSCRIPTEN_KEEPALIVE void page_guess(const char* start, std::size_t size, const char* separator,
                                     std::size_t separatorSize)
{
    guessed = GuessSettings(std::string_view(start, size), std::string_view(separator, separatorSize));
}

EMSCRIPTEN_KEEPALIVE std::size_t page_guessed(int which)
{
    switch (which) {
    case 0:
        return static_cast<unsigned char>(guessed.delimiter);
    case 1:
        return guessed.header;
    case 2:
        return guessed.inductance;
    default:
        return guessed.capacitance;
    }
}

// kind: 0 the table, 1 the tool's csv, 2 its json.
EMSCRIPTEN_KEEPALIVE ListSession* list_start(int delimiter, int header, std::size_t inductance, std::size_t capacitance,
                                             const char* separator, std::size_t separatorSize, int kind)
{
    const ListSettings settings{static_cast<char>(delimiter), header != 0, inductance, capacitance,
                                std::string(separator, separatorSize)};
    return new ListSession(settings, static_cast<ListSession::Kind>(kind));
}

EMSCRIPTEN_KEEPALIVE void list_free(ListSession* list) { delete list; }

// Both return 0 once the list has failed (list_failure says why).
EMSCRIPTEN_KEEPALIVE int list_feed(ListSession* list, const char* bytes, std::size_t size)
{
    return list->Feed(std::string_view(bytes, size));
}
EMSCRIPTEN_KEEPALIVE int list_end(ListSession* list) { return list->End(); }

EMSCRIPTEN_KEEPALIVE const char* list_failure(ListSession* list) { return HandOut(list->Failure()); }
EMSCRIPTEN_KEEPALIVE std::size_t list_not_utf8_line(ListSession* list) { return list->NotUtf8Line(); }

// A download's text so far, its size in page_text_size; list_take_output
// empties it once the caller has copied it.
EMSCRIPTEN_KEEPALIVE const char* list_output(ListSession* list)
{
    const std::string_view output = list->Output();
    handedSize = output.size();
    return output.data();
}
EMSCRIPTEN_KEEPALIVE void list_take_output(ListSession* list) { list->TakeOutput(); }

EMSCRIPTEN_KEEPALIVE std::size_t list_rows(ListSession* list) { return list->Rows().Rows(); }
EMSCRIPTEN_KEEPALIVE std::size_t list_failed_rows(ListSession* list) { return list->Rows().FailedRows(); }
EMSCRIPTEN_KEEPALIVE std::size_t list_fields(ListSession* list) { return list->ShownFields(); }
EMSCRIPTEN_KEEPALIVE const char* list_field_name(ListSession* list, std::size_t index)
{
    return HandOut(list->FieldName(index));
}
// The bytes of the list [list_span(..., 0), list_span(..., 1)) that
// list_read_again needs for rows [first, first + count).
EMSCRIPTEN_KEEPALIVE double list_span(ListSession* list, std::size_t first, std::size_t count, int end)
{
    const RowStream::Span span = list->SpanOfRows(first, count);
    return static_cast<double>(end ? span.to : span.from);
}

// Rows [first, first + count) computed again from `bytes`, the list's
// bytes of list_span; returns how many were read (0 when memory ran out).
// list_again_failed and list_text then give them, from 0, until the next call.
EMSCRIPTEN_KEEPALIVE std::size_t list_read_again(ListSession* list, const char* bytes, std::size_t size,
                                                 std::size_t first, std::size_t count)
{
    list->ReadAgain(std::string_view(bytes, size), first, count);
    return list->Again().Rows();
}
EMSCRIPTEN_KEEPALIVE int list_again_failed(ListSession* list, std::size_t row) { return list->Again().Failed(row); }
// Text `index` of row `row` read again: its fields, then the root, the
// ohms, the error.
EMSCRIPTEN_KEEPALIVE const char* list_text(ListSession* list, std::size_t row, std::size_t index)
{
    return HandOut(list->Again().Text(row, index));
}

// The rows of the smallest, the median and the largest impedance (which 0,
// 1, 2), or -1 when no row has one.
EMSCRIPTEN_KEEPALIVE double list_spread(ListSession* list, int which)
{
    const std::optional<RowStore::Spread> spread = list->Rows().SpreadOfImpedances();
    if (!spread)
        return -1;
    return static_cast<double>(which == 0 ? spread->min : which == 1 ? spread->median : spread->max);
}

// The impedance of `row` as a double, for drawing; NaN where none.
EMSCRIPTEN_KEEPALIVE double list_impedance(ListSession* list, std::size_t row) { return list->Rows().Impedance(row); }

// The counts of `bins` equal bins of the impedances, from the smallest to
// the largest: `bins` 32-bit counts.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* list_histogram(ListSession* list, std::size_t bins)
{
    static std::vector<std::uint32_t> counts;
    counts = list->Rows().Histogram(bins);
    return counts.data();
}

// The rows outside the nominal impedance by more than the tolerance in
// percent, both texts read as the computation reads numbers; -1 when
// either is no number.
EMSCRIPTEN_KEEPALIVE double list_outside(ListSession* list, const char* nominal, std::size_t nominalSize,
                                         const char* tolerance, std::size_t toleranceSize)
{
    const std::string_view nominalText(nominal, nominalSize), toleranceText(tolerance, toleranceSize);
    Extended value;
    if (!ReadNumber(nominalText, list->Separator(), value) || !ReadNumber(toleranceText, list->Separator(), value))
        return -1;
    return static_cast<double>(list->Rows().CountOutside(NumberAsDouble(nominalText, list->Separator()),
                                                         NumberAsDouble(toleranceText, list->Separator())));
}
}
