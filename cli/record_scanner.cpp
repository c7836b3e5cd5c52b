#include "record_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

// x86 processors have SSE2 from the Pentium 4 on, and every x86-64 one; the
// 32-bit Windows build, for older processors, and other machines compare
// words instead. CABLE_PORTABLE_SCAN asks for the words (for their tests).
#if defined(__SSE2__) && !defined(CABLE_PORTABLE_SCAN)
#define CABLE_SCAN_SSE2 1
#include <emmintrin.h>
#else
#define CABLE_SCAN_SSE2 0
#endif

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Little = "\xFF\xFE", kUtf16Big = "\xFE\xFF";

// The delimiters and LFs of kChunk bytes: bit i is set where byte i is one.
struct ChunkMarks {
    std::uint64_t delimiters;
    std::uint64_t lineEnds;
};
constexpr std::size_t kChunk = 64;

#if CABLE_SCAN_SSE2

// 16 bytes compared at once.
ChunkMarks MarksOf(const char* chunk, char delimiter)
{
    const __m128i delimiters = _mm_set1_epi8(delimiter), lineEnd = _mm_set1_epi8('\n');
    ChunkMarks marks{0, 0};
    for (std::size_t i = 0; i < kChunk / 16; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * i));
        const auto bits = [&](__m128i byte) {
            const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte));
            return std::uint64_t{static_cast<std::uint16_t>(mask)} << (16 * i);
        };
        marks.delimiters |= bits(delimiters);
        marks.lineEnds |= bits(lineEnd);
    }
    return marks;
}

#else

// A word with bit 7 set in each byte that is zero in `word`, and no other
// bit: exact, with no carry from one byte into the next.
std::uint64_t ZeroBytes(std::uint64_t word)
{
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7F;
    return ~(((word & kLow) + kLow) | word | kLow);
}

// Eight bytes compared at once, each of a word's zero-byte marks (bit 7 of
// a byte) gathered into one bit by a multiplication.
ChunkMarks MarksOf(const char* chunk, char delimiter)
{
    const std::uint64_t delimiters = 0x0101010101010101 * static_cast<unsigned char>(delimiter);
    const auto gathered = [](std::uint64_t zeroBytes) { return ((zeroBytes >> 7) * 0x0102040810204080) >> 56; };
    ChunkMarks marks{0, 0};
    for (std::size_t i = 0; i < kChunk / 8; ++i) {
        std::uint64_t word = 0;
        for (std::size_t byte = 0; byte < 8; ++byte)
            word |= std::uint64_t{static_cast<unsigned char>(chunk[8 * i + byte])} << (8 * byte);
        marks.delimiters |= gathered(ZeroBytes(word ^ delimiters)) << (8 * i);
        marks.lineEnds |= gathered(ZeroBytes(word ^ 0x0A0A0A0A0A0A0A0A)) << (8 * i);
    }
    return marks;
}

#endif

// Appends `lines`, each ended by LF, to `to` with their records: a
// delimiter ends a field, an LF the line, with a CR before it dropped; a
// blank line is no record (CSV records without quotes and CR are such lines
// too). Returns the count of lines. The delimiters and LFs of kChunk bytes
// are found at once (the last chunk's bytes past the end are zeros,
// neither), and stored without a check each: before each chunk there is
// room for a field end and a record for each of its bytes.
std::size_t AppendLines(std::string_view lines, char delimiter, ScannedRecords& to)
{
    const std::size_t base = to.text.size();
    to.text.append(lines);
    const char* const text = to.text.data();
    const std::size_t stop = to.text.size();
    std::size_t endCount = to.fieldEnds.size(), recordCount = to.records.size();
    std::size_t lineStart = base, firstEnd = endCount, lineCount = 0;
    for (std::size_t at = base; at < stop; at += kChunk) {
        if (to.fieldEnds.size() < endCount + kChunk)
            to.fieldEnds.resize(2 * endCount + kChunk);
        if (to.records.size() < recordCount + kChunk)
            to.records.resize(2 * recordCount + kChunk);
        BlockOffset* const ends = to.fieldEnds.data();
        Record* const records = to.records.data();
        char last[kChunk] = {};
        if (stop - at < kChunk)
            std::memcpy(last, text + at, stop - at);
        const ChunkMarks chunk = MarksOf(stop - at < kChunk ? last : text + at, delimiter);
        for (std::uint64_t marks = chunk.delimiters | chunk.lineEnds; marks != 0; marks &= marks - 1) {
            const int bit = std::countr_zero(marks);
            const std::size_t position = at + static_cast<std::size_t>(bit);
            if ((chunk.lineEnds >> bit & 1) == 0) {
                ends[endCount++] = static_cast<BlockOffset>(position);
                continue;
            }
            ++lineCount;
            std::size_t contentEnd = position;
            if (contentEnd > lineStart && text[contentEnd - 1] == '\r')
                --contentEnd;
            if (contentEnd - lineStart > kMaxRecord) {
                endCount = firstEnd;
                records[recordCount++] = {static_cast<BlockOffset>(position), static_cast<BlockOffset>(firstEnd), 0,
                                          Record::FaultAndField(RecordFault::Overlong, 0)};
            } else if (contentEnd > lineStart) {
                ends[endCount++] = static_cast<BlockOffset>(contentEnd);
                records[recordCount++] = {static_cast<BlockOffset>(lineStart), static_cast<BlockOffset>(firstEnd),
                                          static_cast<BlockOffset>(endCount - firstEnd), 0};
            }
            lineStart = position + 1;
            firstEnd = endCount;
        }
    }
    to.fieldEnds.resize(endCount);
    to.records.resize(recordCount);
    return lineCount;
}

// The first of `delimiter`, CR and LF in [p, end), or end.
const char* BareEnd(const char* p, const char* end, char delimiter)
{
    while (p != end && *p != delimiter && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

}  // namespace

RecordScanner::RecordScanner(char delimiter, ScannedRecords* header) : delimiter_(delimiter), header_(header) {}

void RecordScanner::Scan(std::string_view bytes, ScannedRecords& out)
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

void RecordScanner::End(ScannedRecords& out)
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

void RecordScanner::ScanContent(std::string_view bytes, ScannedRecords& out)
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
// before `bytes` and those in them before it. 32 bytes of ASCII are taken
// at once.
void RecordScanner::CheckUtf8(std::string_view bytes)
{
    constexpr std::ptrdiff_t kAsciiRun = 32;
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* p = begin;
    const unsigned char* const end = p + bytes.size();
    const auto bad = [&] { notUtf8Line_ = lineEnds_ + static_cast<std::size_t>(std::count(begin, p - 1, '\n')) + 1; };
    while (p != end) {
        if (continuations_ == 0 && end - p >= kAsciiRun) {
            std::uint64_t words[kAsciiRun / 8];
            std::memcpy(words, p, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080) == 0) {
                p += kAsciiRun;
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
void RecordScanner::ScanLines(std::string_view bytes, ScannedRecords& out)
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
    if (last != p)
        lineEnds_ += AppendLines(std::string_view(p, static_cast<std::size_t>(last - p)), '\t', out);
    Keep(last, static_cast<std::size_t>(end - last));
}

// Whole records without a quote or CR, the most of most CSV files, go to
// their block at once as lines; the others byte by byte.
void RecordScanner::ScanCsv(std::string_view bytes, ScannedRecords& out)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The first quote and CR from where they were last looked for.
    const char* quote = p;
    const char* cr = p;
    const auto first = [end](const char* from, char byte) {
        const void* const found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
        return found != nullptr ? static_cast<const char*>(found) : end;
    };
    while (p != end) {
        if (afterCr_) {
            afterCr_ = false;
            if (*p == '\n') {
                ++lineEnds_;
                ++p;
                continue;
            }
        }
        if (state_ == State::RecordStart && taken_ == 0 && header_ == nullptr) {
            if (quote <= p)
                quote = first(p, '"');
            if (cr <= p)
                cr = first(p, '\r');
            const char* lines = std::min(quote, cr);
            while (lines != p && lines[-1] != '\n')
                --lines;
            if (lines != p) {
                lineEnds_ += AppendLines(std::string_view(p, static_cast<std::size_t>(lines - p)), delimiter_, out);
                p = lines;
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
void RecordScanner::EndLine(ScannedRecords& out)
{
    if (overlong_) {
        EndRecord(out);
        return;
    }
    EndTabRecord(out);
    open_.clear();
}

// Appends the open TAB line, its CR before the line end still on it; a
// blank line is none.
void RecordScanner::EndTabRecord(ScannedRecords& out)
{
    taken_ = 0;
    const std::size_t content = open_.size() - (!open_.empty() && open_.back() == '\r');
    if (content == 0)
        return;
    if (content > kMaxRecord) {
        overlong_ = true;
        EndRecord(out);
        return;
    }
    open_ += '\n';
    AppendLines(open_, '\t', Destination(out));
}

// Appends the open record of open_ and openEnds_, and starts the next.
void RecordScanner::EndRecord(ScannedRecords& out)
{
    ScannedRecords& to = Destination(out);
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
ScannedRecords& RecordScanner::Destination(ScannedRecords& out)
{
    if (header_ == nullptr)
        return out;
    ScannedRecords& header = *header_;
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
