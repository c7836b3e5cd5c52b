/*
 * Cuts one record into fields as views, so the record must outlive them, and for CSV the
 * `unquoted` buffer must stay unchanged too. Both splitters clear the caller's vector first and
 * give at least one field, even for an empty record. CSV faults are noted while splitting goes on,
 * and can be put into words afterwards.
 */
#include "record_fields.h"

#include <algorithm>

void SplitTabFields(std::string_view record, std::vector<std::string_view>& fields)
{
    fields.clear();
    for (std::size_t start = 0;;) {
        const std::size_t tab = record.find('\t', start);
        // For the last field `tab` is npos, and substr cuts the huge count to what is left.
        fields.push_back(record.substr(start, tab - start));
        if (tab == std::string_view::npos)
            return;
        start = tab + 1;
    }
}

QuotingFault SplitCsvFields(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                            std::string& unquoted, std::size_t& faultField)
{
    fields.clear();
    unquoted.clear();
    unquoted.reserve(record.size());  // the views into it stay valid
    QuotingFault fault = QuotingFault::None;
    const auto note = [&](QuotingFault found) {
        if (fault == QuotingFault::None) {
            fault = found;
            // The faulty field is not pushed yet, hence the + 1; without a fault `faultField`
            // keeps its old value.
            faultField = fields.size() + 1;
        }
    };
    std::size_t i = 0;
    for (;;) {
        if (i < record.size() && record[i] == '"') {
            const std::size_t start = unquoted.size();
            bool closed = false;
            for (++i; i < record.size(); ++i) {
                if (record[i] != '"') {
                    unquoted += record[i];
                } else if (i + 1 < record.size() && record[i + 1] == '"') {
                    unquoted += '"';
                    ++i;
                } else {
                    closed = true;
                    ++i;
                    break;
                }
            }
            if (!closed)
                note(QuotingFault::NotClosed);
            const std::size_t end = std::min(record.find(delimiter, i), record.size());
            // In `207,"6"8.1` i is 7 and end 10, so "8.1" joins "6".
            if (end > i) {
                note(QuotingFault::TextAfterQuote);
                unquoted.append(record.substr(i, end - i));
            }
            fields.push_back(std::string_view(unquoted).substr(start));
            i = end;
        } else {
            const std::size_t end = std::min(record.find(delimiter, i), record.size());
            fields.push_back(record.substr(i, end - i));
            i = end;
        }
        // After a final delimiter i equals the size only on the next pass, which adds the empty
        // field: "a," gives "a", "".
        if (i == record.size())
            return fault;
        ++i;  // the delimiter
    }
}

std::string QuotingFaultMessage(QuotingFault fault, std::size_t field)
{
    const std::string name = "field " + std::to_string(field);
    return fault == QuotingFault::NotClosed ? "the quote of " + name + " is never closed."
                                            : name + " has text after its closing quote.";
}
