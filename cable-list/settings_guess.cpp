/*
 * Works out the settings in steps that each need the one before. The delimiter comes from a raw
 * count of bytes, since no record can be split without it; the scanner then splits the first
 * records with it, and the first one is judged as header or data. That verdict decides where the
 * columns come from: names first and then the numbers of the second record, or the numbers of the
 * first record alone. The helpers share no state, and empty input ends at ',', no header and
 * columns 0 and 1.
 */
#include "settings_guess.h"

#include <array>
#include <optional>
#include <vector>

#include "impedance/number_reading.h"
#include "record_scanner.h"

namespace {

char GuessDelimiter(std::string_view start)
{
    constexpr std::array<char, 3> kDelimiters{'\t', ';', ','};
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    bool seen = false;  // a byte of the line other than a line end
    for (const char c : start) {
        // A line end inside quotes belongs to a field, so it does not stop the count. A doubled
        // quote flips `quoted` twice and leaves it as it was.
        if (!quoted && (c == '\n' || c == '\r')) {
            if (seen)
                break;
            continue;
        }
        seen = true;
        if (c == '"')
            quoted = !quoted;
        for (std::size_t i = 0; i < kDelimiters.size(); ++i)
            counts[i] += !quoted && c == kDelimiters[i];
    }
    std::size_t best = 2;
    // Starting from ',' the test for a count above 0 keeps TAB from winning a tie at 0 to 0.
    for (std::size_t i = 0; i < kDelimiters.size(); ++i)
        if (counts[i] > counts[best] || (counts[i] == counts[best] && counts[i] > 0 && i < best))
            best = i;
    return kDelimiters[best];
}

bool IsNumber(std::string_view text, std::string_view separator)
{
    Extended value;
    return ReadNumber(text, separator, value);
}

// The name in ASCII lower case, its other bytes as they stand.
std::string Lower(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Whether a header's name says the quantity of `letter` ('l' or 'c'),
// named in full by one of `words`.
bool Names(std::string_view name, char letter, std::array<std::string_view, 2> words)
{
    const std::string lower = Lower(name);
    for (const std::string_view word : words)
        if (lower.find(word) != std::string::npos)
            return true;
    const std::size_t first = lower.find_first_not_of(' ');
    if (first == std::string::npos || lower[first] != letter)
        return false;
    const std::size_t next = first + 1;
    // A single letter counts only when no further letter follows: "L (nH)" and "C/pF" pass, "Lx"
    // does not. A byte from 0x80 up is part of a non-ASCII character and is treated as a letter.
    return next == lower.size() || !((lower[next] >= 'a' && lower[next] <= 'z') || (lower[next] & 0x80));
}

std::optional<std::size_t> FirstNamed(const std::vector<std::string_view>& names, char letter,
                                      std::array<std::string_view, 2> words)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Names(names[i], letter, words))
            return i;
    return std::nullopt;
}

}  // namespace

ListSettings GuessSettings(std::string_view start, std::string_view separator)
{
    ListSettings settings;
    settings.delimiter = GuessDelimiter(start);
    settings.separator = std::string(separator);

    RecordScanner scanner(settings.delimiter, nullptr);
    ScannedRecords block;
    scanner.Scan(start, block);
    std::vector<std::string_view> first, data;
    if (!block.records.empty())
        block.FieldsOf(block.records.front(), first);
    bool anyText = false, anyNumber = false;
    for (const std::string_view field : first) {
        anyText |= !field.empty();
        anyNumber |= IsNumber(field, separator);
    }
    settings.header = anyText && !anyNumber;

    std::optional<std::size_t> inductance, capacitance;
    if (settings.header) {
        inductance = FirstNamed(first, 'l', {"induct", "indukt"});
        capacitance = FirstNamed(first, 'c', {"capac", "kapaz"});
        if (block.records.size() > 1)
            block.FieldsOf(block.records[1], data);
    } else {
        data = first;
    }
    // Fills only what the names left open, and never gives both quantities the same column. An
    // empty optional equals no index, so the comparisons are harmless before a column is found.
    // With C named in column 1 and the data "A;68;207", column 0 is no number, column 1 is taken,
    // and L becomes 2.
    for (std::size_t i = 0; i < data.size() && !(inductance && capacitance); ++i) {
        if (!IsNumber(data[i], separator) || i == inductance || i == capacitance)
            continue;
        if (!inductance)
            inductance = i;
        else
            capacitance = i;
    }
    settings.inductance = inductance.value_or(0);
    // The column after the inductance may lie beyond the record's fields: a list with the one
    // column "Name" still gets 0 and 1.
    settings.capacitance = capacitance.value_or(settings.inductance + 1);
    return settings;
}
