#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

// The first and the last n bytes of a text of n to 2n bytes.
template <std::size_t n>
[[gnu::always_inline]] inline void CopyEnds(char* to, const char* from, std::size_t size)
{
    std::memcpy(to, from, n);
    std::memcpy(to + size - n, from + size - n, n);
}

// Copies `size` bytes: a short text as two copies of a fixed size, which
// overlap, for the largest of 16, 8, 4, 2 and 1 that it holds, where one of
// a size known only now would be a call. The fields and pieces of a row are
// mostly that short.
[[gnu::always_inline]] inline void CopyText(char* to, const char* from, std::size_t size)
{
    if (size > 32)
        std::memcpy(to, from, size);
    else if (size >= 16)
        CopyEnds<16>(to, from, size);
    else if (size >= 8)
        CopyEnds<8>(to, from, size);
    else if (size >= 4)
        CopyEnds<4>(to, from, size);
    else if (size >= 2)
        CopyEnds<2>(to, from, size);
    else if (size == 1)
        *to = *from;
}

// Output text being written, with room at its end for writing in place. It
// grows by half, not by doubling, so that the blocks of many threads stay
// small. It writes nothing anywhere: its owner takes the text (View).
class OutputBuffer {
public:
    // At least `size` bytes of room at the end; valid until the next call.
    char* Room(std::size_t size)
    {
        if (capacity_ < used_ + size)
            Grow(used_ + size);
        return bytes_.get() + used_;
    }
    // The text now ends at `end`, within the room last given.
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }
    void Append(std::string_view text)
    {
        CopyText(Room(text.size()), text.data(), text.size());
        used_ += text.size();
    }
    std::string_view View() const { return {bytes_.get(), used_}; }
    void Clear() { used_ = 0; }
    // Drops the text after its first `size` bytes.
    void Truncate(std::size_t size) { used_ = std::min(used_, size); }
    // Empties it, and gives the memory back when it grew past `size` bytes.
    void Trim(std::size_t size);

private:
    void Grow(std::size_t size);

    std::unique_ptr<char[]> bytes_;  // the first used_ bytes are written
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};
