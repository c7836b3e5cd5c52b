#include "record_reader.h"

#include <algorithm>
#include <utility>

#include "stream_error.h"

RecordReader::RecordReader(std::vector<BatchInput> inputs, char delimiter, bool header, Warn warn)
    : stream_(std::move(inputs)), delimiter_(delimiter), header_wanted_(header), warn_(std::move(warn))
{
    StartInput();
}

// A fresh scanner for the next input.
std::string Utf16Refusal(std::string_view name)
{
    return "cannot read " + std::string(name) +
        ": it is UTF-16 text (it starts with a UTF-16 byte order mark); save it as UTF-8";
}

void RecordReader::StartInput()
{
    ScannedRecords* const header = !header_wanted_ ? nullptr : inputsStarted_ == 0 ? &header_ : &skipped_;
    scanner_.emplace(delimiter_, header);
    ++inputsStarted_;
    warned_ = false;
}

// After the scanner took bytes: refuses UTF-16, says the first byte that is
// not UTF-8.
void RecordReader::Scanned()
{
    // UTF-16 would need a decoder of its own, and its fields could not be
    // written back as they were read: refused, with the way out.
    if (scanner_->Utf16())
        throw StreamError(Utf16Refusal(stream_.Name()));
    if (scanner_->NotUtf8Line() != 0 && !std::exchange(warned_, true) && warn_)
        warn_(stream_.Name() + ", line " + std::to_string(scanner_->NotUtf8Line()) +
              ", is not UTF-8: its bytes are kept as they stand, and json writes U+FFFD for them");
}

bool RecordReader::Read(ScannedRecords& block)
{
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    block.Clear();
    try {
        std::size_t read = 0;
        while (!ended_ && (block.records.empty() || read < kBlockRead)) {
            // Up to the block's size, then on in whole reads.
            const std::size_t most = read < kBlockRead ? kBlockRead - read : InputStream::kReadSize;
            std::string_view bytes;
            const InputStream::Event event = stream_.Next(bytes, std::min(most, InputStream::kReadSize));
            if (event == InputStream::Event::Bytes) {
                read += bytes.size();
                scanner_->Scan(bytes, block);
                Scanned();
            } else if (event == InputStream::Event::InputEnd) {
                scanner_->End(block);
                Scanned();
                StartInput();
            } else if (event == InputStream::Event::Pause) {
                block.pausing = true;
                break;
            } else {
                ended_ = true;
            }
        }
    } catch (...) {
        // The record that the failure cut off is dropped with its scanner;
        // the ones before it are handed out, and the failure comes with the
        // next call.
        scanner_.reset();
        ended_ = true;
        if (block.records.empty())
            throw;
        failure_ = std::current_exception();
        return true;
    }
    return !block.records.empty() || block.pausing;
}
