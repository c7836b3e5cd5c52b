#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Tests on eight bytes of text at once, for the writers' scans of short
// fields for the few bytes that need care. Each gives marks in the high
// bits of the word's bytes, nonzero exactly when some byte is of its kind
// (a carry may mark more bytes than that, so only whether there are marks
// is used); the marks of several tests are joined with |.

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kEachHighBit = 0x8080808080808080;
inline constexpr std::size_t kWordBytes = 8;

// The eight bytes at `bytes`, which may lie anywhere.
inline std::uint64_t WordAt(const char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, kWordBytes);
    return word;
}

// Marks where some byte is `byte`:  ("68,1    ", ',') -> nonzero
constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte)
{
    const std::uint64_t v = word ^ (kEachByte * byte);
    return (v - kEachByte) & ~v & kEachHighBit;
}

// Marks where some byte is below `limit`, for a limit up to 0x80:
//   ("a\tb     ", 0x20) -> nonzero
constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned char limit)
{
    return (word - kEachByte * limit) & ~word & kEachHighBit;
}

// Marks where some byte is above `limit`, for a limit below 0x80:
//   ("caf\xC3\xA9   ", 0x7E) -> nonzero
constexpr std::uint64_t BytesAbove(std::uint64_t word, unsigned char limit)
{
    return ((word + kEachByte * (0x7F - limit)) | word) & kEachHighBit;
}

// The length of the start of `text` in which no byte needs care: whole
// words while `wordNeedsCare` marks none in them, then bytes while
// `byteNeedsCare` finds none. The word test may take more bytes for ones
// that need care than the byte test, never fewer: the length is the byte
// test's.
template <typename WordTest, typename ByteTest>
std::size_t CarefreeLength(std::string_view text, WordTest wordNeedsCare, ByteTest byteNeedsCare)
{
    std::size_t i = 0;
    while (i + kWordBytes <= text.size() && wordNeedsCare(WordAt(text.data() + i)) == 0)
        i += kWordBytes;
    while (i < text.size() && !byteNeedsCare(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}
