#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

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
    void Append(std::string_view text);
    std::string_view View() const { return {bytes_.get(), used_}; }
    void Clear() { used_ = 0; }
    // Empties it, and gives the memory back when it grew past `size` bytes.
    void Trim(std::size_t size);

private:
    void Grow(std::size_t size);

    std::unique_ptr<char[]> bytes_;  // the first used_ bytes are written
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};
