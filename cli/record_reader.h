#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One input stream of a batch: an open stream (stdin, or one a caller made),
// or none, and then the file `name`, opened when the batch reaches it and
// closed after it. `name` is what messages call it ("stdin", or a path).
struct BatchInput {
    std::FILE* file;
    std::string name;
};

// A record longer than this is not kept: its row is an error row, and
// memory stays bounded whatever a record's length.
inline constexpr std::size_t kMaxRecord = 1024 * 1024;

// Where a record stands in its block: one record, or a run of whole TAB
// lines, each ended by LF (found when the block is computed, on its own
// thread). An over-long record keeps no bytes.
struct Record {
    enum class Kind : unsigned char { One, Lines, Overlong };
    std::size_t start;
    std::size_t size;
    Kind kind;
};

// Whole records as a reader hands them out, in the order of the inputs.
struct RecordBlock {
    std::string bytes;  // the first `size` bytes hold the records
    std::size_t size = 0;
    std::vector<Record> records;
    // The input had nothing more to read at once: what is computed from
    // this block should be written now, before the reader waits.
    bool pausing = false;

    // Calls visit(text, overlong) for each record in order.
    template <typename Visit>
    void ForEach(Visit visit) const;
};

// A TAB line that ends at `newline`: its CR before the LF is dropped.
inline std::string_view LineBefore(const char* start, const char* newline)
{
    const std::size_t size = static_cast<std::size_t>(newline - start);
    return {start, size > 0 && newline[-1] == '\r' ? size - 1 : size};
}

template <typename Visit>
void RecordBlock::ForEach(Visit visit) const
{
    for (const Record& record : records) {
        const char* p = bytes.data() + record.start;
        if (record.kind != Record::Kind::Lines) {
            visit(std::string_view(p, record.size), record.kind == Record::Kind::Overlong);
            continue;
        }
        const char* const end = p + record.size;
        while (p != end) {
            const char* const newline =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            visit(LineBefore(p, newline), false);
            p = newline + 1;
        }
    }
}

// Reads the records of a batch's inputs, one input after another, each
// opened only when the one before it ended. With TAB as the delimiter a
// record is a line: it ends at LF, with a CR before it dropped, or at the
// input's end. With ',' or ';' it is a CSV record (RFC 4180): a field that
// starts with '"' is quoted up to its closing '"' ('""' stands for '"') and
// may hold line ends, and a '"' anywhere else is text; a record ends at LF,
// CR or CR LF outside quotes, and at the input's end. Each input may
// start with a UTF-8 byte order mark, which is dropped; with `header` the
// first record of each input is not handed out, and that of the first input
// is kept (FirstHeader). In CSV a blank line is no record.
// It does not split records into fields, nor check their quoting beyond
// finding where they end.
class RecordReader {
public:
    RecordReader(std::vector<BatchInput> inputs, char delimiter, bool header);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Fills `block` with the next whole records: about kReadBlock bytes of
    // them, fewer when the input has nothing more to read at once (then
    // `pausing`, with none at all when the records before were handed out
    // already; the next call then waits for the input). Of a record longer than kMaxRecord only
    // its place is kept, marked over-long. Returns false when no record is
    // left. Throws StreamError when reading failed, InputError when an input
    // cannot be opened: the records that ended before the failure are handed
    // out first, the record it cut off never (its row would compute a wrong
    // text: "207\t68" of "207\t68.1"), and the call after them throws.
    bool Read(RecordBlock& block);

    // Whether every record was handed out (and no failure is left to throw).
    bool Ended() const { return file_ == nullptr && next_ == inputs_.size() && carry_.empty() && !failure_; }

    // The first input's header record, after the first Read; empty without.
    std::string_view FirstHeader() const { return header_; }

    // The bytes of input a block is filled with before it is handed out.
    static constexpr std::size_t kReadBlock = 16 * 1024;

private:
    bool OpenNext();
    void CloseInput();
    void Scan(RecordBlock& block);
    std::size_t ScanLines(RecordBlock& block);
    std::size_t ScanCsv(RecordBlock& block);
    void EndRecord(RecordBlock& block, std::size_t end);
    std::size_t EndOfLastRecord(const RecordBlock& block) const;
    bool DropByteOrderMark(RecordBlock& block, bool atEnd);

    std::vector<BatchInput> inputs_;
    std::size_t next_ = 0;  // the next input to open
    const char delimiter_;
    const bool header_wanted_;
    std::string header_;

    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> opened_;  // the input opened here
    const BatchInput* input_ = nullptr;  // the input read, none between inputs
    std::FILE* file_ = nullptr;
    int descriptor_ = -1;  // read directly where the stream has one
    bool mayWait_ = false;  // a pipe or terminal, not a regular file
    bool atStart_ = false;  // the byte order mark is not yet looked for
    bool headerPending_ = false;
    bool paused_ = false;  // the last block was handed out pausing: the next read waits

    // Where the record being read starts, and how far it is scanned, in the
    // block being filled.
    std::size_t recordStart_ = 0;
    std::size_t scanned_ = 0;
    bool overlong_ = false;  // the record being read is over-long: its bytes are dropped
    bool endedAtCr_ = false;  // the last record ended at CR: an LF after it is part of that end
    // CSV: where the scan stands within the record.
    bool fieldStart_ = true;
    bool quoted_ = false;
    bool closingQuote_ = false;  // a '"' within quotes: it closes, or a second '"' follows

    std::string carry_;  // the part of a record read after the last block's end
    std::exception_ptr failure_;  // to throw on the next Read
};
