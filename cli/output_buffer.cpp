#include "output_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

void OutputBuffer::Grow(std::size_t size)
{
    // By half its size, so that a block's long output is copied a few times
    // only; by a step at least.
    constexpr std::size_t kStep = 16 * 1024;
    capacity_ = std::max(size + kStep, capacity_ + capacity_ / 2);
    std::unique_ptr<char[]> grown(new char[capacity_]);
    if (used_ > 0)
        std::memcpy(grown.get(), bytes_.get(), used_);
    bytes_ = std::move(grown);
}

void OutputBuffer::Trim(std::size_t size)
{
    if (capacity_ > size) {
        bytes_.reset();
        capacity_ = 0;
    }
    used_ = 0;
}
