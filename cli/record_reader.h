#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input_stream.h"
#include "record_scanner.h"

// The failure of an input `name` that starts with a UTF-16 byte order mark:
//   "cannot read stdin: it is UTF-16 text (it starts with a UTF-16 byte
//    order mark); save it as UTF-8"
std::string Utf16Refusal(std::string_view name);

// Reads the records of a batch's inputs in blocks: each input's bytes from
// the InputStream through a RecordScanner of its own, so that no record,
// quote or byte order mark of one input runs on into the next; N inputs give
// the records of each read alone, in order. With `header` the first record
// of each input is not handed out, and that of the first input is kept
// (Header). An input that starts with a UTF-16 byte order mark is refused
// as a failed read; the first byte of an input that is not UTF-8 is said
// once, through `warn`:
//   "stdin, line 3, is not UTF-8: its bytes are kept as they stand, and json
//    writes U+FFFD for them"
class RecordReader {
public:
    using Warn = std::function<void(const std::string&)>;
    RecordReader(std::vector<BatchInput> inputs, char delimiter, bool header, Warn warn = {});

    // Fills `block` (cleared first) with the next whole records: those that
    // end in the next kBlockRead bytes of input, or past them up to the
    // first that ends; fewer when the input has nothing more to read at
    // once (then `pausing`, with none at all when the records before were
    // handed out already; the next call then waits for the input). Returns false when no record is left. Throws
    // StreamError when reading failed, InputError when an input cannot be opened: the records that ended before the
    // failure are handed out first, the record it cut off never (its row would compute a wrong text: "207\t68" of
    // "207\t68.1"), and the call after them throws.
    bool Read(ScannedRecords& block);

    // Whether every record was handed out (and no failure is left to throw).
    bool Ended() const { return ended_ && !failure_; }

    // The first input's header record, once it was read: a block of it
    // alone, or of none.
    const ScannedRecords& Header() const { return header_; }

    // The bytes of input a block is filled from before it is handed out.
    static constexpr std::size_t kBlockRead = 16 * 1024;

private:
    void StartInput();
    void Scanned();

    InputStream stream_;
    const char delimiter_;
    const bool header_wanted_;
    const Warn warn_;
    bool warned_ = false;  // of the input being read
    std::size_t inputsStarted_ = 0;
    ScannedRecords header_;  // the first input's header record
    ScannedRecords skipped_;  // the header record of a later input
    std::optional<RecordScanner> scanner_;  // of the input being read
    bool ended_ = false;
    std::exception_ptr failure_;  // to throw on the next Read
};
