#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Tests on eight bytes of text at once, for the writers' scans of short
// fields for the few bytes that need care. Each says exactly whether some
// byte of the word is of its kind (a carry may mark more bytes than that,
// never fewer, so only the test as a whole is used).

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

// Some byte is `byte`:  ("68,1    ", ',') -> true
constexpr bool HasByte(std::uint64_t word, unsigned char byte)
{
    const std::uint64_t v = word ^ (kEachByte * byte);
    return ((v - kEachByte) & ~v & kEachHighBit) != 0;
}

// Some byte is below `limit`, for a limit up to 0x80:  ("a\tb     ", 0x20) -> true
constexpr bool HasByteBelow(std::uint64_t word, unsigned char limit)
{
    return ((word - kEachByte * limit) & ~word & kEachHighBit) != 0;
}

// Some byte is above `limit`, for a limit below 0x80:  ("caf\xC3\xA9   ", 0x7E) -> true
constexpr bool HasByteAbove(std::uint64_t word, unsigned char limit)
{
    return (((word + kEachByte * (0x7F - limit)) | word) & kEachHighBit) != 0;
}

// The length of the start of `text` in which no byte needs care: whole
// words while `wordNeedsCare` finds none in them, then bytes while
// `byteNeedsCare` finds none. The word test may take more bytes for ones
// that need care than the byte test, never fewer: the length is the byte
// test's.
template <typename WordTest, typename ByteTest>
std::size_t CarefreeLength(std::string_view text, WordTest wordNeedsCare, ByteTest byteNeedsCare)
{
    std::size_t i = 0;
    while (i + kWordBytes <= text.size() && !wordNeedsCare(WordAt(text.data() + i)))
        i += kWordBytes;
    while (i < text.size() && !byteNeedsCare(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}
