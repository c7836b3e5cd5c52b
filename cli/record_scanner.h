#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A record's content longer than this, without its line end, is not kept:
// its row is an error row, and memory stays bounded whatever a record's
// length.
inline constexpr std::size_t kMaxRecord = 1024 * 1024;

// What is wrong with a record; nothing is computed from it.
enum class RecordFault : unsigned char { None, Overlong, TextAfterQuote, NotClosed };

// An offset or a count within a ScannedRecords, which holds a few reads and
// at most one record of kMaxRecord: 32 bits keep a block's records small.
using BlockOffset = std::uint32_t;

// An allocator whose new values are left unset, not zeroed: a vector of
// numbers then grows by resize() to make room that the scanner fills
// without a check a value, and memory it does not fill is not touched.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// One record of a ScannedRecords: where its text starts, and its fields' ends
// among the block's (the last is the record's end). An over-long record
// keeps no text and no field.
struct Record {
    BlockOffset start;  // in ScannedRecords::text
    BlockOffset firstEnd;  // in ScannedRecords::fieldEnds
    BlockOffset fields;
    // The fault in the low 8 bits, above them the field of a quoting fault,
    // from 1: 16 bytes a record, as many records as bytes of short lines.
    std::uint32_t faultAndField;

    static std::uint32_t FaultAndField(RecordFault fault, std::size_t field)
    {
        return static_cast<std::uint32_t>(field) << 8 | static_cast<std::uint32_t>(fault);
    }
    RecordFault Fault() const { return static_cast<RecordFault>(faultAndField & 0xFF); }
    std::size_t FaultField() const { return faultAndField >> 8; }
};

// Whole records, in order. A record's text is its fields, each but the
// last followed by the delimiter (the text may hold other bytes between
// records): a TAB line as it stands without its line end, a CSV field
// without its quotes ("\"68,1\"" -> "68,1", "\"\"\"\"" ->
// "\""). Field i runs from the end of field i - 1 plus the delimiter (the
// record's start for the first) to its end.
struct ScannedRecords {
    std::string text;
    std::vector<BlockOffset, UnsetAllocator<BlockOffset>> fieldEnds;  // offsets into text
    std::vector<Record, UnsetAllocator<Record>> records;
    // The input had nothing more to read at once: what is computed from
    // this block should be written now, before the reader waits.
    bool pausing = false;

    void Clear()
    {
        text.clear();
        fieldEnds.clear();
        records.clear();
        pausing = false;
    }

    // Field `index` of `record` (from 0; below record.fields).
    std::string_view Field(const Record& record, std::size_t index) const
    {
        const std::size_t end = fieldEnds[record.firstEnd + index];
        const std::size_t start = index == 0 ? record.start : fieldEnds[record.firstEnd + index - 1] + 1;
        return std::string_view(text.data() + start, end - start);
    }
    // The record's text after its first field and delimiter, empty for a
    // record of one field: "207\t68.1\t99" -> "68.1\t99".
    std::string_view AfterFirstField(const Record& record) const
    {
        if (record.fields < 2)
            return {};
        const std::size_t start = fieldEnds[record.firstEnd] + 1;
        return std::string_view(text.data() + start, fieldEnds[record.firstEnd + record.fields - 1] - start);
    }
    // Every field of `record` into `fields`.
    void FieldsOf(const Record& record, std::vector<std::string_view>& fields) const
    {
        fields.clear();
        for (std::size_t i = 0; i < record.fields; ++i)
            fields.push_back(Field(record, i));
    }
};

// Finds the records of one input in its bytes, as they come in pieces of
// any size: the same records whatever the pieces. A byte order mark
// (EF BB BF) at the input's start is dropped, also when it comes in
// pieces. With TAB as the delimiter a record is a line: it ends at LF, with
// a CR before it dropped, or at the input's end, with a last CR dropped;
// its fields end at each TAB. With ',' or ';' it is a CSV record (RFC
// 4180): a field that starts with '"' is quoted up to its closing '"'
// ('""' stands for '"') and may hold the delimiter and line ends; a '"'
// elsewhere is text; text after a closing quote is a fault (the text is
// kept with its field); a record ends at LF, CR or CR LF outside quotes,
// and at the input's end, where an open quote is a fault. A blank line is
// no record. With `header` the first record goes to `header` (cleared
// first), not to the blocks.
//   TAB  "207\t68.1\r\n\r\n5\t0" -> "207" "68.1" | "5" "0"
//   CSV  "A,\"6\"\"8\"\r\nB,\"1\n2\""  -> "A" "6\"8" | "B" "1\n2"
// An input that starts with a UTF-16 byte order mark (FF FE or FE FF) gives
// no record: it is said (Utf16), and the caller refuses it. The first byte
// that is not UTF-8 is noted with its line (NotUtf8Line); the records keep
// it as it stands.
// It does no I/O and computes nothing: its caller feeds it bytes, and a new
// scanner reads the next input.
class RecordScanner {
public:
    RecordScanner(char delimiter, ScannedRecords* header);

    // Appends to `out` every record that ends within `bytes`, the next
    // bytes of the input; the rest is kept for the next call.
    void Scan(std::string_view bytes, ScannedRecords& out);
    // The input ended: appends its open last record to `out`, if any.
    void End(ScannedRecords& out);

    // Whether the input starts with a UTF-16 byte order mark: then nothing
    // of it is scanned.
    bool Utf16() const { return utf16_; }
    // The line, from 1, of the first byte that is not UTF-8 (a sequence cut
    // off by the input's end among them); 0 while there is none.
    std::size_t NotUtf8Line() const { return notUtf8Line_; }

private:
    enum class State : unsigned char { RecordStart, FieldStart, Bare, Quoted, QuoteInQuoted };

    void ScanContent(std::string_view bytes, ScannedRecords& out);
    void CheckUtf8(std::string_view bytes);
    void ScanLines(std::string_view bytes, ScannedRecords& out);
    void ScanCsv(std::string_view bytes, ScannedRecords& out);
    void Count(std::size_t size);
    void Keep(const char* bytes, std::size_t size);
    void EndField();
    void Fault(RecordFault fault);
    void EndLine(ScannedRecords& out);
    void EndTabRecord(ScannedRecords& out);
    void EndRecord(ScannedRecords& out);
    ScannedRecords& Destination(ScannedRecords& out);

    const char delimiter_;
    ScannedRecords* header_;  // none once the header record was read, or without one
    std::string start_;  // the input's first bytes while they may be a byte order mark
    bool lookingForMark_ = true;
    bool utf16_ = false;
    // The line ends scanned so far; UTF-8: the continuation bytes the
    // sequence being read still needs, with the range of the next.
    std::size_t lineEnds_ = 0;
    std::size_t notUtf8Line_ = 0;
    unsigned char continuations_ = 0;
    unsigned char low_ = 0x80, high_ = 0xBF;
    // The open record: its text and field ends (within open_), and the
    // bytes of input it took so far, without a line end.
    std::string open_;
    std::vector<std::size_t> openEnds_;
    std::size_t taken_ = 0;
    bool overlong_ = false;
    RecordFault fault_ = RecordFault::None;
    std::size_t faultField_ = 0;
    // CSV: where the scan stands, and whether the last record ended at CR,
    // so that an LF after it is part of that end.
    State state_ = State::RecordStart;
    bool afterCr_ = false;
};

// The message of a quoting fault in field `field` (from 1):
//   "field 2 has text after its closing quote."
std::string QuotingFaultMessage(RecordFault fault, std::size_t field);
