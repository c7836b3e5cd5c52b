/*
 * Unsigned integers of any length, held as 32-bit limbs with the lowest first, for scaling by
 * powers of two and ten and dividing exactly. A value has no zero limb on top, and zero has no
 * limbs; BitLength and Compare rely on this, so code that may leave zeros there ends with
 * DropLeadingZeros. Resize may move the limbs to other storage, so a pointer from Limbs() must be
 * taken again after it. The two divisions return 64 quotient bits and where the remainder lies
 * against half, from which RoundsUp decides the rounding.
 */
#include "impedance/bigint.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint64_t kLimbBase = std::uint64_t{1} << 32;

}  // namespace

BigInt::BigInt(std::uint64_t value)
{
    Resize(2);
    Limbs()[0] = static_cast<std::uint32_t>(value);
    Limbs()[1] = static_cast<std::uint32_t>(value >> 32);
    DropLeadingZeros();
}

// Limbs gained are zeroed even in storage already owned, since a shrink only lowers size_ and
// leaves old values behind. Setting size_ to 0 first therefore yields an all-zero number. The top
// limbs may be zero on return, until the caller fills or drops them.
void BigInt::Resize(std::size_t size)
{
    if (size > kInlineLimbs && large_.empty())
        large_.assign(small_.begin(), small_.begin() + static_cast<std::ptrdiff_t>(size_));
    if (large_.size() < size && (size > kInlineLimbs || !large_.empty()))
        large_.resize(size);
    std::uint32_t* limbs = Limbs();
    if (size > size_)
        std::fill(limbs + size_, limbs + size, 0u);
    size_ = size;
}

void BigInt::DropLeadingZeros()
{
    const std::uint32_t* limbs = Limbs();
    while (size_ > 0 && limbs[size_ - 1] == 0)
        --size_;
}

std::size_t BigInt::BitLength() const
{
    if (size_ == 0)
        return 0;
    return 32 * (size_ - 1) + static_cast<std::size_t>(std::bit_width(Limbs()[size_ - 1]));
}

// Returns bits shift to shift + 63, with zeros past the top. Shift 40 starts in limb 1 at offset
// 8, so the three limbs land at positions -8, 24 and 56, and what passes bit 63 falls off.
std::uint64_t BigInt::Bits64(std::size_t shift) const
{
    const std::uint32_t* limbs = Limbs();
    const std::size_t first = shift / 32;
    const unsigned offset = static_cast<unsigned>(shift % 32);
    std::uint64_t bits = 0;
    // Three limbs cover 64 bits at any offset.
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t index = first + i;
        if (index >= size_)
            break;
        const std::uint64_t limb = limbs[index];
        const int position = static_cast<int>(32 * i) - static_cast<int>(offset);
        if (position < 0)
            bits |= limb >> -position;
        else if (position < 64)
            bits |= limb << position;
    }
    return bits;
}

// For count 40 this tests limb 0 whole, then the low 8 bits of limb 1. A count beyond the number
// tests just the limbs there are.
bool BigInt::AnyBitBelow(std::size_t count) const
{
    const std::uint32_t* limbs = Limbs();
    const std::size_t whole = std::min(count / 32, size_);
    for (std::size_t i = 0; i < whole; ++i)
        if (limbs[i] != 0)
            return true;
    const unsigned rest = static_cast<unsigned>(count % 32);
    return whole < size_ && rest != 0 && (limbs[whole] & ((1u << rest) - 1)) != 0;
}

void BigInt::MultiplyAdd(std::uint32_t factor, std::uint32_t addend)
{
    std::uint32_t* limbs = Limbs();
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < size_; ++i) {
        // Cannot overflow: (2^32 - 1)^2 plus a carry of 2^32 - 1 is still below 2^64.
        const std::uint64_t product = std::uint64_t{limbs[i]} * factor + carry;
        limbs[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        Resize(size_ + 1);
        Limbs()[size_ - 1] = static_cast<std::uint32_t>(carry);
    }
    DropLeadingZeros();
}

void BigInt::MultiplyByPowerOfTen(std::size_t exponent)
{
    // 10^k = 5^k * 2^k: 5^13 is the largest power of five in a limb, so this
    // takes fewer and shorter passes than steps of 10^9.
    constexpr std::uint32_t kFivePowers[] = {1,     5,      25,      125,     625,      3125,      15625,
                                             78125, 390625, 1953125, 9765625, 48828125, 244140625, 1220703125};
    // An exponent of 30 multiplies by 5^13, 5^13 and 5^4, then shifts left by 30.
    for (std::size_t rest = exponent; rest > 0;) {
        const std::size_t step = std::min<std::size_t>(rest, 13);
        MultiplyAdd(kFivePowers[step], 0);
        rest -= step;
    }
    ShiftLeft(exponent);
}

void BigInt::ShiftLeft(std::size_t bits)
{
    if (size_ == 0 || bits == 0)
        return;
    const std::size_t limbShift = bits / 32;
    const unsigned bitShift = static_cast<unsigned>(bits % 32);
    const std::size_t oldSize = size_;
    Resize(size_ + limbShift + 1);
    std::uint32_t* limbs = Limbs();
    // Works in place, so it goes from the top down: each limb is read before a lower one is
    // written over it. The high half is ORed in because that slot already holds the low half of
    // the limb above, or the zero from Resize.
    for (std::size_t i = oldSize; i-- > 0;) {
        const std::uint64_t wide = std::uint64_t{limbs[i]} << bitShift;
        limbs[i + limbShift + 1] |= static_cast<std::uint32_t>(wide >> 32);
        limbs[i + limbShift] = static_cast<std::uint32_t>(wide);
    }
    std::fill(limbs, limbs + limbShift, 0u);
    DropLeadingZeros();
}

int Compare(const BigInt& a, const BigInt& b)
{
    if (a.size_ != b.size_)
        return a.size_ < b.size_ ? -1 : 1;
    const std::uint32_t* x = a.Limbs();
    const std::uint32_t* y = b.Limbs();
    for (std::size_t i = a.size_; i-- > 0;)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// Long division (Knuth's algorithm D on 32-bit limbs).
void BigInt::DivMod(const BigInt& dividend, const BigInt& divisor, BigInt& quotient, BigInt& remainder)
{
    // The divisor must not be zero. The quotient is written while the operands are still being
    // read, so it must be a different object from both, and from the remainder.
    const std::size_t n = divisor.size_;
    const std::size_t m = dividend.size_;
    if (m < n) {
        quotient = BigInt();
        remainder = dividend;
        return;
    }
    quotient.size_ = 0;
    quotient.Resize(m - n + 1);
    std::uint32_t* q = quotient.Limbs();
    const std::uint32_t* v = divisor.Limbs();

    if (n == 1) {
        std::uint64_t rest = 0;
        const std::uint32_t* u = dividend.Limbs();
        for (std::size_t j = m; j-- > 0;) {
            // rest stays below the divisor, so each quotient digit fits in a limb.
            const std::uint64_t part = rest * kLimbBase + u[j];
            q[j] = static_cast<std::uint32_t>(part / v[0]);
            rest = part - std::uint64_t{q[j]} * v[0];
        }
        quotient.DropLeadingZeros();
        remainder = BigInt(rest);
        return;
    }

    // Normalize so that the divisor's top limb has its high bit set.
    const unsigned s = static_cast<unsigned>(std::countl_zero(v[n - 1]));
    BigInt vn = divisor;
    vn.ShiftLeft(s);
    BigInt un = dividend;
    un.ShiftLeft(s);
    // The shift may have left no extra top limb; the first step reads uu[m], so it must exist, as
    // zero if need be.
    un.Resize(m + 1);
    const std::uint32_t* vv = vn.Limbs();
    std::uint32_t* uu = un.Limbs();

    for (std::size_t j = m - n + 1; j-- > 0;) {
        const std::uint64_t top = std::uint64_t{uu[j + n]} * kLimbBase + uu[j + n - 1];
        std::uint64_t qhat = top / vv[n - 1];
        std::uint64_t rhat = top - qhat * vv[n - 1];
        // The estimate from the top limbs can be too large, never too small; testing the divisor's
        // second limb leaves it at most one too large. Once rhat reaches 2^32 the test can no
        // longer hold, and its product would overflow.
        while (qhat >= kLimbBase || qhat * vv[n - 2] > rhat * kLimbBase + uu[j + n - 2]) {
            --qhat;
            rhat += vv[n - 1];
            if (rhat >= kLimbBase)
                break;
        }
        // uu[j .. j+n] -= qhat * vv
        std::int64_t borrow = 0;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t product = qhat * vv[i] + carry;
            carry = product >> 32;
            const std::int64_t t = std::int64_t{uu[i + j]} - static_cast<std::int64_t>(product & 0xFFFFFFFFu) + borrow;
            uu[i + j] = static_cast<std::uint32_t>(t);
            // The signed shift makes the borrow 0 or -1, which the next limb adds.
            borrow = t >> 32;
        }
        const std::int64_t t = std::int64_t{uu[j + n]} - static_cast<std::int64_t>(carry) + borrow;
        uu[j + n] = static_cast<std::uint32_t>(t);
        if (t < 0) {
            // qhat was one too large: add the divisor back.
            --qhat;
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < n; ++i) {
                sum += std::uint64_t{uu[i + j]} + vv[i];
                uu[i + j] = static_cast<std::uint32_t>(sum);
                sum >>= 32;
            }
            // The carry out of this limb is dropped: it cancels the borrow that made t negative.
            uu[j + n] = static_cast<std::uint32_t>(uu[j + n] + sum);
        }
        q[j] = static_cast<std::uint32_t>(qhat);
    }
    quotient.DropLeadingZeros();

    // The remainder is un >> s.
    remainder.size_ = 0;
    remainder.Resize(n);
    std::uint32_t* r = remainder.Limbs();
    // The remainder is below the divisor, so it fits in n limbs; uu[n] exists because un has at
    // least m + 1 limbs.
    for (std::size_t i = 0; i < n; ++i)
        r[i] = static_cast<std::uint32_t>((uu[i] >> s) | (s == 0 ? 0 : std::uint64_t{uu[i + 1]} << (32 - s)));
    remainder.DropLeadingZeros();
}

RoundingQuotient DivideByPowerOfTwo(const BigInt& dividend, std::size_t shift)
{
    // Nothing is cut off; an exact result counts as BelowHalf.
    if (shift == 0)
        return {dividend.Bits64(0), Remainder::BelowHalf};
    // The highest bit cut off is worth half, and any bit below it tips the balance. With shift 2,
    // 13 gives 3 BelowHalf, 14 gives 3 Half and 15 gives 3 AboveHalf.
    const bool halfBit = ((dividend.Bits64(shift - 1) & 1u) != 0);
    const bool below = dividend.AnyBitBelow(shift - 1);
    const Remainder remainder = !halfBit ? Remainder::BelowHalf : below ? Remainder::AboveHalf : Remainder::Half;
    return {dividend.Bits64(shift), remainder};
}

RoundingQuotient Divide(const BigInt& dividend, const BigInt& divisor)
{
    BigInt quotient;
    BigInt remainder;
    BigInt::DivMod(dividend, divisor, quotient, remainder);
    // Doubling the remainder compares it with half the divisor without a fraction: 7 / 2 leaves 1,
    // and 2 equals the divisor, so Half.
    remainder.ShiftLeft(1);
    const int against = Compare(remainder, divisor);
    const Remainder where = against < 0 ? Remainder::BelowHalf : against == 0 ? Remainder::Half : Remainder::AboveHalf;
    return {quotient.Bits64(0), where};
}

bool RoundsUp(const RoundingQuotient& q)
{
    // Ties go to the even quotient: 7 / 2 rounds up from 3 to 4, while 5 / 2 stays at 2.
    return q.remainder == Remainder::AboveHalf || (q.remainder == Remainder::Half && (q.quotient & 1u) != 0);
}
