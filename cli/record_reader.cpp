#include "record_reader.h"

#include <utility>

RecordReader::RecordReader(std::vector<BatchInput> inputs, char delimiter, bool header)
    : stream_(std::move(inputs)), delimiter_(delimiter), header_wanted_(header)
{
    StartInput();
}

// A fresh scanner for the next input.
void RecordReader::StartInput()
{
    RecordBlock* const header = !header_wanted_ ? nullptr : inputsStarted_ == 0 ? &header_ : &skipped_;
    scanner_.emplace(delimiter_, header);
    ++inputsStarted_;
}

bool RecordReader::Read(RecordBlock& block)
{
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    block.Clear();
    try {
        while (!ended_ && (block.records.empty() || block.text.size() < kBlockText)) {
            std::string_view bytes;
            const InputStream::Event event = stream_.Next(bytes);
            if (event == InputStream::Event::Bytes) {
                scanner_->Scan(bytes, block);
            } else if (event == InputStream::Event::InputEnd) {
                scanner_->End(block);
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
