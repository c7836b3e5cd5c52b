#include "record_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Little = "\xFF\xFE", kUtf16Big = "\xFE\xFF";

// A word with bit 7 set in each byte that is zero in `word`, and no other
// bit: exact, with no carry from one byte into the next.
std::uint64_t ZeroBytes(std::uint64_t word)
{
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7F;
    return ~(((word & kLow) + kLow) | word | kLow);
}

// Appends to `block` the record of its text's [start, end), a TAB line,
// with its fields' ends: each TAB, then its end. Eight bytes are looked at
// at once, the last word's bytes past the end masked off, while the text
// holds eight bytes from there.
void AppendTabRecord(RecordBlock& block, std::size_t start, std::size_t end)
{
    const BlockOffset firstEnd = static_cast<BlockOffset>(block.fieldEnds.size());
    const char* const text = block.text.data();
    std::size_t at = start;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at < end && at + 8 <= block.text.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + at, sizeof word);
            std::uint64_t marks = ZeroBytes(word ^ 0x0909090909090909);
            if (end - at < 8)
                marks &= (std::uint64_t{1} << (8 * (end - at))) - 1;
            for (; marks != 0; marks &= marks - 1)
                block.fieldEnds.push_back(static_cast<BlockOffset>(at + std::countr_zero(marks) / 8));
        }
    }
    for (; at < end; ++at)
        if (text[at] == '\t')
            block.fieldEnds.push_back(static_cast<BlockOffset>(at));
    block.fieldEnds.push_back(static_cast<BlockOffset>(end));
    block.records.push_back(
        {static_cast<BlockOffset>(start), firstEnd, static_cast<BlockOffset>(block.fieldEnds.size() - firstEnd), 0});
}

// The first of `delimiter`, CR and LF in [p, end), or end.
const char* BareEnd(const char* p, const char* end, char delimiter)
{
    while (p != end && *p != delimiter && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

}  // namespace

RecordScanner::RecordScanner(char delimiter, RecordBlock* header) : delimiter_(delimiter), header_(header) {}

void RecordScanner::Scan(std::string_view bytes, RecordBlock& out)
{
    while (lookingForMark_ && !bytes.empty()) {
        start_ += bytes[0];
        bytes.remove_prefix(1);
        if (start_ == kUtf16Little || start_ == kUtf16Big) {
            utf16_ = true;
            lookingForMark_ = false;
        } else if (start_ == kByteOrderMark) {
            lookingForMark_ = false;
        } else if (!kByteOrderMark.starts_with(start_) && !kUtf16Little.starts_with(start_) &&
                   !kUtf16Big.starts_with(start_)) {
            lookingForMark_ = false;
            ScanContent(start_, out);  // text that starts like a mark
        }
    }
    if (!lookingForMark_ && !utf16_)
        ScanContent(bytes, out);
}

void RecordScanner::End(RecordBlock& out)
{
    if (lookingForMark_) {
        lookingForMark_ = false;
        ScanContent(start_, out);
    }
    if (continuations_ > 0 && notUtf8Line_ == 0)
        notUtf8Line_ = lineEnds_ + 1;
    if (delimiter_ != '\t' && state_ == State::Quoted)
        Fault(RecordFault::NotClosed);
    if (taken_ == 0)
        return;
    if (delimiter_ == '\t')
        EndLine(out);
    else
        EndRecord(out);
}

void RecordScanner::ScanContent(std::string_view bytes, RecordBlock& out)
{
    if (notUtf8Line_ == 0)
        CheckUtf8(bytes);
    if (delimiter_ == '\t')
        ScanLines(bytes, out);
    else
        ScanCsv(bytes, out);
}

// Looks for the first byte that is not UTF-8 (RFC 3629: no overlong form,
// no surrogate, nothing past U+10FFFF) and notes its line: the line ends
// before `bytes` and those in them before it. Eight bytes of ASCII are
// taken at once.
void RecordScanner::CheckUtf8(std::string_view bytes)
{
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* p = begin;
    const unsigned char* const end = p + bytes.size();
    const auto bad = [&] { notUtf8Line_ = lineEnds_ + static_cast<std::size_t>(std::count(begin, p - 1, '\n')) + 1; };
    while (p != end) {
        if (continuations_ == 0 && end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p++;
        if (continuations_ > 0) {
            if (c < low_ || c > high_)
                return bad();
            --continuations_;
            low_ = 0x80;
            high_ = 0xBF;
            continue;
        }
        if (c < 0x80)
            continue;
        // The lead byte: how many continuation bytes, and the first one's range.
        //   C2-DF: 1   E0: 2, A0-BF   ED: 2, 80-9F   E1-EF: 2
        //   F0: 3, 90-BF   F4: 3, 80-8F   F1-F3: 3
        if (c >= 0xC2 && c <= 0xDF) {
            continuations_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            continuations_ = 2;
            low_ = c == 0xE0 ? 0xA0 : 0x80;
            high_ = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            continuations_ = 3;
            low_ = c == 0xF0 ? 0x90 : 0x80;
            high_ = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return bad();
        }
    }
}

// A line begun in an earlier piece is gathered in open_; the whole lines
// after it go to their block at once.
void RecordScanner::ScanLines(std::string_view bytes, RecordBlock& out)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The header's line, and one begun before, byte by byte into open_.
    while (p != end && (taken_ > 0 || header_ != nullptr)) {
        const char* const newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (newline == nullptr) {
            Keep(p, static_cast<std::size_t>(end - p));
            return;
        }
        Keep(p, static_cast<std::size_t>(newline - p));
        ++lineEnds_;
        EndLine(out);
        p = newline + 1;
    }
    const char* last = end;
    while (last != p && last[-1] != '\n')
        --last;
    ScanWholeLines(p, last, out);
    Keep(last, static_cast<std::size_t>(end - last));
}

// The lines of [start, end), each ended by LF, copied to `out` in one piece
// with their line ends; their TABs and LFs found in one pass, eight bytes
// at a time.
void RecordScanner::ScanWholeLines(const char* start, const char* end, RecordBlock& out)
{
    if (start == end)
        return;
    const std::size_t base = out.text.size();
    out.text.append(start, static_cast<std::size_t>(end - start));
    const char* const text = out.text.data();
    const std::size_t stop = out.text.size();
    std::size_t lineStart = base;
    BlockOffset firstEnd = static_cast<BlockOffset>(out.fieldEnds.size());
    // The line ending at the LF at `newline`, its TABs' ends pushed.
    const auto endLine = [&](std::size_t newline) {
        ++lineEnds_;
        std::size_t contentEnd = newline;
        if (contentEnd > lineStart && text[contentEnd - 1] == '\r')
            --contentEnd;
        if (contentEnd - lineStart > kMaxRecord) {
            out.fieldEnds.resize(firstEnd);
            out.records.push_back(
                {static_cast<BlockOffset>(newline), firstEnd, 0, Record::FaultAndField(RecordFault::Overlong, 0)});
        } else if (contentEnd > lineStart) {
            out.fieldEnds.push_back(static_cast<BlockOffset>(contentEnd));
            out.records.push_back({static_cast<BlockOffset>(lineStart), firstEnd,
                                   static_cast<BlockOffset>(out.fieldEnds.size() - firstEnd), 0});
        }
        lineStart = newline + 1;
        firstEnd = static_cast<BlockOffset>(out.fieldEnds.size());
    };
    std::size_t at = base;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= stop; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + at, sizeof word);
            const std::uint64_t lineEnds = ZeroBytes(word ^ 0x0A0A0A0A0A0A0A0A);
            for (std::uint64_t marks = ZeroBytes(word ^ 0x0909090909090909) | lineEnds; marks != 0;
                 marks &= marks - 1) {
                const std::size_t position = at + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
                if ((lineEnds & marks & -marks) != 0)
                    endLine(position);
                else
                    out.fieldEnds.push_back(static_cast<BlockOffset>(position));
            }
        }
    }
    for (; at < stop; ++at) {
        if (text[at] == '\n')
            endLine(at);
        else if (text[at] == '\t')
            out.fieldEnds.push_back(static_cast<BlockOffset>(at));
    }
}

void RecordScanner::ScanCsv(std::string_view bytes, RecordBlock& out)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        if (afterCr_) {
            afterCr_ = false;
            if (*p == '\n') {
                ++lineEnds_;
                ++p;
                continue;
            }
        }
        const char c = *p;
        switch (state_) {
        case State::Quoted: {
            const char* const quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
            const char* const stop = quote != nullptr ? quote : end;
            lineEnds_ += static_cast<std::size_t>(std::count(p, stop, '\n'));
            Keep(p, static_cast<std::size_t>(stop - p));
            p = stop;
            if (quote != nullptr) {
                Count(1);
                state_ = State::QuoteInQuoted;
                ++p;
            }
            continue;
        }
        case State::QuoteInQuoted:
            if (c == '"') {
                Keep(p, 1);  // '""' within quotes
                state_ = State::Quoted;
                ++p;
                continue;
            }
            if (c != delimiter_ && c != '\n' && c != '\r')
                Fault(RecordFault::TextAfterQuote);
            state_ = State::Bare;  // the byte is read as in a bare field
            continue;
        case State::RecordStart:
        case State::FieldStart:
            if (c == '"') {
                Count(1);
                state_ = State::Quoted;
                ++p;
                continue;
            }
            [[fallthrough]];
        case State::Bare:
            if (c == delimiter_) {
                EndField();
                state_ = State::FieldStart;
                ++p;
            } else if (c == '\n' || c == '\r') {
                afterCr_ = c == '\r';
                lineEnds_ += c == '\n';
                if (taken_ > 0)
                    EndRecord(out);
                state_ = State::RecordStart;
                ++p;
            } else {
                const char* const stop = BareEnd(p, end, delimiter_);
                Keep(p, static_cast<std::size_t>(stop - p));
                state_ = State::Bare;
                p = stop;
            }
            continue;
        }
    }
}

// Counts bytes of the open record that its text leaves out (quotes).
void RecordScanner::Count(std::size_t size)
{
    taken_ += size;
    if (taken_ > kMaxRecord && !overlong_) {
        overlong_ = true;
        open_.clear();
        openEnds_.clear();
    }
}

// Adds bytes to the open record's text. A TAB line may hold one byte more
// while that byte is a CR: it may be the start of its line end.
void RecordScanner::Keep(const char* bytes, std::size_t size)
{
    taken_ += size;
    if (overlong_)
        return;
    open_.append(bytes, size);
    const bool lineEndMayFollow = delimiter_ == '\t' && taken_ == kMaxRecord + 1 && open_.back() == '\r';
    if (taken_ > kMaxRecord && !lineEndMayFollow) {
        overlong_ = true;
        open_.clear();
        openEnds_.clear();
    }
}

void RecordScanner::EndField()
{
    if (!overlong_)
        openEnds_.push_back(open_.size());
    Keep(&delimiter_, 1);
}

// Notes the open record's first fault, in the field being read.
void RecordScanner::Fault(RecordFault fault)
{
    if (fault_ == RecordFault::None) {
        fault_ = fault;
        faultField_ = openEnds_.size() + 1;
    }
}

// The open TAB line ended.
void RecordScanner::EndLine(RecordBlock& out)
{
    if (overlong_) {
        EndRecord(out);
        return;
    }
    EndTabRecord(open_, out);
    open_.clear();
}

// Appends a TAB line, its CR before the line end still on it; a blank line
// is none.
void RecordScanner::EndTabRecord(std::string_view line, RecordBlock& out)
{
    taken_ = 0;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty())
        return;
    if (line.size() > kMaxRecord) {
        overlong_ = true;
        EndRecord(out);
        return;
    }
    RecordBlock& to = Destination(out);
    const std::size_t start = to.text.size();
    to.text.append(line);
    AppendTabRecord(to, start, to.text.size());
}

// Appends the open record of open_ and openEnds_, and starts the next.
void RecordScanner::EndRecord(RecordBlock& out)
{
    RecordBlock& to = Destination(out);
    Record record{static_cast<BlockOffset>(to.text.size()), static_cast<BlockOffset>(to.fieldEnds.size()), 0,
                  Record::FaultAndField(overlong_ ? RecordFault::Overlong : fault_, overlong_ ? 0 : faultField_)};
    if (!overlong_) {
        to.text.append(open_);
        for (const std::size_t end : openEnds_)
            to.fieldEnds.push_back(static_cast<BlockOffset>(record.start + end));
        to.fieldEnds.push_back(static_cast<BlockOffset>(to.text.size()));
        record.fields = static_cast<BlockOffset>(openEnds_.size() + 1);
    }
    to.records.push_back(record);
    open_.clear();
    openEnds_.clear();
    taken_ = 0;
    overlong_ = false;
    fault_ = RecordFault::None;
    faultField_ = 0;
}

// The block a record that ended goes to: the header's for the first.
RecordBlock& RecordScanner::Destination(RecordBlock& out)
{
    if (header_ == nullptr)
        return out;
    RecordBlock& header = *header_;
    header_ = nullptr;
    header.Clear();
    return header;
}

std::string QuotingFaultMessage(RecordFault fault, std::size_t field)
{
    const std::string name = "field " + std::to_string(field);
    return fault == RecordFault::NotClosed ? "the quote of " + name + " is never closed."
                                           : name + " has text after its closing quote.";
}
