#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A non-negative integer of any size, for the exact conversions between
// decimal texts and extended values. Limbs are 32 bits (no 128-bit integer
// type needed), least significant first. Numbers of up to kInlineLimbs limbs
// (384 bits: every typical impedance) live inside the object and never touch
// the heap. It offers only what the conversions use; no signs, no printing.
class BigInt {
public:
    BigInt() = default;
    explicit BigInt(std::uint64_t value);

    // The number of bits up to and including the highest set bit; 0 for zero.
    std::size_t BitLength() const;
    // Bits [0, 64) of *this >> shift.
    std::uint64_t Bits64(std::size_t shift) const;
    // Whether any of the bits [0, count) is set.
    bool AnyBitBelow(std::size_t count) const;

    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend);
    void MultiplyByPowerOfTen(std::size_t exponent);
    void ShiftLeft(std::size_t bits);

    friend int Compare(const BigInt& a, const BigInt& b);

    // quotient = dividend / divisor, remainder = dividend % divisor; takes a
    // divisor that is not zero.
    static void DivMod(const BigInt& dividend, const BigInt& divisor, BigInt& quotient, BigInt& remainder);

private:
    static constexpr std::size_t kInlineLimbs = 12;

    std::uint32_t* Limbs() { return large_.empty() ? small_.data() : large_.data(); }
    const std::uint32_t* Limbs() const { return large_.empty() ? small_.data() : large_.data(); }
    // Sets the size; new limbs are zero.
    void Resize(std::size_t size);
    void DropLeadingZeros();

    std::size_t size_ = 0;
    std::array<std::uint32_t, kInlineLimbs> small_{};
    std::vector<std::uint32_t> large_;  // in use once the number outgrew small_
};

// Where a remainder lies against half the divisor: what rounding to nearest
// needs to know.
enum class Remainder { BelowHalf, Half, AboveHalf };

struct RoundingQuotient {
    std::uint64_t quotient;
    Remainder remainder;
};

// floor(dividend / 2^shift) and its remainder; takes a quotient below 2^64.
RoundingQuotient DivideByPowerOfTwo(const BigInt& dividend, std::size_t shift);
// floor(dividend / divisor) and its remainder; takes a quotient below 2^64.
RoundingQuotient Divide(const BigInt& dividend, const BigInt& divisor);
// Whether rounding to nearest, ties to even, adds one to the quotient.
bool RoundsUp(const RoundingQuotient& q);
