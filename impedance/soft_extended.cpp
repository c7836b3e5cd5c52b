#include "impedance/soft_extended.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "impedance/uint128.h"
#include "impedance/x87_format.h"

namespace soft {
namespace {

constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr Extended kIndefinite{0xC000000000000000u, 0xFFFF};
constexpr std::int64_t kIntegerIndefinite = INT64_MIN;

enum class Kind { Zero, Finite, Infinity, NaN, Unsupported };

// An operand taken apart. A finite nonzero one is
// significand * 2^(exponent - 63) with the significand's top bit set.
struct Unpacked {
    Kind kind;
    bool negative;
    std::int32_t exponent;
    std::uint64_t significand;
};

// The steps' hot paths are inlined: called through a function each, the
// software steps took half again as long.
[[gnu::always_inline]] inline Unpacked Unpack(Extended x)
{
    const bool negative = (x.signExponent & kSignBit) != 0;
    const std::int32_t biased = x.signExponent & kExponentMask;
    const std::uint64_t m = x.significand;
    if (biased == kExponentMask) {
        if ((m & kTopBit) == 0)
            return {Kind::Unsupported, negative, 0, m};  // pseudo-infinities and pseudo-NaNs
        return {(m << 1) == 0 ? Kind::Infinity : Kind::NaN, negative, 0, m};
    }
    if (biased == 0) {
        if (m == 0)
            return {Kind::Zero, negative, 0, 0};
        // Denormals (and pseudo-denormals, whose integer bit is set) weigh
        // their significand at 2^(1 - kExponentBias - 63).
        const int shift = std::countl_zero(m);
        return {Kind::Finite, negative, 1 - kExponentBias - shift, m << shift};
    }
    if ((m & kTopBit) == 0)
        return {Kind::Unsupported, negative, 0, m};  // unnormals and pseudo-zeros
    return {Kind::Finite, negative, biased - kExponentBias, m};
}

Extended Zero(bool negative) { return {0, negative ? kSignBit : std::uint16_t{0}}; }

Extended Infinity(bool negative)
{
    return {kTopBit, static_cast<std::uint16_t>(kExponentMask | Zero(negative).signExponent)};
}

Extended Invalid(std::uint16_t& flags)
{
    flags |= kInvalid;
    return kIndefinite;
}

// A NaN made quiet; a signalling one raises kInvalid.
Extended Quieted(Extended nan, std::uint16_t& flags)
{
    if ((nan.significand & kQuietBit) == 0)
        flags |= kInvalid;
    nan.significand |= kQuietBit;
    return nan;
}

// The result of a two-operand step when an operand is a NaN or an encoding
// the x87 does not support: a quiet NaN over a signalling one, otherwise the
// larger significand, then the positive sign. Returns false when both operands are numbers.
[[gnu::always_inline]] inline bool SpecialOperands(Extended a, Kind ka, Extended b, Kind kb, std::uint16_t& flags,
                                                   Extended& result)
{
    if (ka == Kind::Unsupported || kb == Kind::Unsupported) {
        result = Invalid(flags);
        return true;
    }
    if (ka != Kind::NaN && kb != Kind::NaN)
        return false;
    if (ka == Kind::NaN && kb == Kind::NaN) {
        const bool quietA = (a.significand & kQuietBit) != 0;
        const bool quietB = (b.significand & kQuietBit) != 0;
        Quieted(a, flags);
        Quieted(b, flags);
        if (quietA != quietB)
            result = quietA ? a : b;
        else if (a.significand != b.significand)
            result = a.significand > b.significand ? a : b;
        else
            result = (a.signExponent & kSignBit) == 0 ? a : b;  // a tie goes to the positive one
        result.significand |= kQuietBit;
    } else {
        result = Quieted(ka == Kind::NaN ? a : b, flags);
    }
    return true;
}

// A binary format the results are rounded to: its significand bits and the
// exponents of its smallest normal and its largest finite values.
struct Format {
    int precision;
    std::int32_t minExponent;
    std::int32_t maxExponent;
};
constexpr Format kExtendedFormat{64, 1 - kExponentBias, kExponentBias};
constexpr Format kDoubleFormat{53, -1022, 1023};

// Round (below) for a value under the format's normal range: denormalized
// first, then rounded (it may round up to the smallest normal, never beyond).
template <Format format>
Extended RoundTiny(bool negative, std::int32_t exponent, UInt128 bits, bool sticky)
{
    // The weight of the kept significand's lowest bit, and the shift that
    // puts it at bit 0 (more than 64: the format keeps at most 64 bits).
    const std::int32_t lsb = format.minExponent - format.precision + 1;
    const std::int64_t shift = std::int64_t{lsb} - exponent + 127;
    std::uint64_t kept = 0;
    bool half = false;
    bool below = true;
    if (shift < 128) {
        const int cut = static_cast<int>(shift);
        kept = (bits >> cut).low;
        half = bits.Bit(cut - 1);
        below = sticky || !(bits & ((UInt128{1} << (cut - 1)) - 1)).IsZero();
    } else if (shift == 128) {
        half = true;  // the top bit
        below = sticky || !(bits << 1).IsZero();
    }
    if (half && (below || (kept & 1) != 0))
        ++kept;  // stays below 2^precision
    if (kept == 0)
        return Zero(negative);
    const int width = std::bit_width(kept);
    const std::int32_t topExponent = lsb + width - 1;
    const std::uint16_t sign = Zero(negative).signExponent;
    if (topExponent + kExponentBias <= 0)  // an extended denormal: lsb is 2^-16445
        return {kept, sign};
    return {kept << (64 - width), static_cast<std::uint16_t>(sign | (topExponent + kExponentBias))};
}

// (-1)^negative * (bits + a fraction) * 2^(exponent - 127), with the top bit
// of bits set and `sticky` telling whether the fraction is nonzero, rounded
// to the nearest value of the format (ties to even), in the extended layout.
// Below the normal range the value is denormalized first, then rounded; a
// rounded value beyond the largest finite one is an infinity and kOverflow.
template <Format format>
[[gnu::always_inline]] inline Extended Round(bool negative, std::int32_t exponent, UInt128 bits, bool sticky,
                                             std::uint16_t& flags)
{
    if (exponent < format.minExponent)
        return RoundTiny<format>(negative, exponent, bits, sticky);
    // The top `precision` bits are kept; `drop` bits of the high word go.
    const std::uint64_t high = bits.high;
    const std::uint64_t low = bits.low;
    const int drop = 64 - format.precision;
    std::uint64_t kept = high;
    bool half = (low >> 63) != 0;
    bool below = sticky || (low << 1) != 0;
    if (drop > 0) {
        kept = high >> drop;
        half = ((high >> (drop - 1)) & 1) != 0;
        below = sticky || low != 0 || (high & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
    }
    std::int32_t topExponent = exponent;
    if (half && (below || (kept & 1) != 0)) {
        const std::uint64_t top = std::uint64_t{1} << (format.precision - 1);
        if (kept == top - 1 + top) {
            kept = top;
            ++topExponent;
        } else {
            ++kept;
        }
    }
    if (topExponent > format.maxExponent) {
        flags |= kOverflow;
        return Infinity(negative);
    }
    return {kept << drop, static_cast<std::uint16_t>(Zero(negative).signExponent | (topExponent + kExponentBias))};
}

// floor(sqrt(n)) and n minus its square, for n in [2^126, 2^128): a double
// estimate good to about 2^12, one Newton correction in double (the error is
// then a unit or two), then an exact correction on integers. The doubles'
// rounding does not matter.
std::uint64_t IntegerSquareRoot(UInt128 n, UInt128& remainder)
{
    const double high = static_cast<double>(n.high) * 0x1p64;
    const double estimate = std::sqrt(high);
    std::uint64_t root = estimate >= 0x1p64 ? UINT64_MAX : static_cast<std::uint64_t>(estimate);
    // n - root^2 is below 2^78 in magnitude, so bits [32, 96) of its two's
    // complement hold (n - root^2) >> 32 with its sign.
    const UInt128 excess = n - MultiplyWide(root, root);
    const auto excessHigh = static_cast<std::int64_t>((excess.high << 32) | (excess.low >> 32));
    // Newton's step, root + excess / (2 root), with its small correction
    // added on integers (a double cannot hold the root to the unit).
    const double correction = static_cast<double>(excessHigh) * 0x1p32 / (2.0 * static_cast<double>(root));
    const std::int64_t step = static_cast<std::int64_t>(correction);
    root = step >= 0 ? (root > UINT64_MAX - static_cast<std::uint64_t>(step) ? UINT64_MAX : root + step)
                     : root - static_cast<std::uint64_t>(-step);
    while (MultiplyWide(root, root) > n)
        --root;
    remainder = n - MultiplyWide(root, root);
    const UInt128 twiceRoot = UInt128{root} << 1;
    while (remainder > twiceRoot) {
        remainder = remainder - twiceRoot - 1;
        ++root;
    }
    return root;
}

// Whether both are normal numbers: the steps' common case, taken without
// the checks of Unpack.
bool BothNormal(Extended a, Extended b)
{
    const unsigned ea = a.signExponent & kExponentMask;
    const unsigned eb = b.signExponent & kExponentMask;
    return ea - 1 < kExponentMask - 1u && eb - 1 < kExponentMask - 1u && (a.significand & b.significand & kTopBit);
}

Unpacked UnpackNormal(Extended x)
{
    return {Kind::Finite, (x.signExponent & kSignBit) != 0, (x.signExponent & kExponentMask) - kExponentBias,
            x.significand};
}

// The product of two finite nonzero operands.
[[gnu::always_inline]] inline Extended MultiplyFinite(const Unpacked& x, const Unpacked& y, std::uint16_t& flags)
{
    const bool negative = x.negative != y.negative;
    // product * 2^(x.exponent + y.exponent - 126), product in [2^126, 2^128)
    const UInt128 product = MultiplyWide(x.significand, y.significand);
    if (product.Bit(127))
        return Round<kExtendedFormat>(negative, x.exponent + y.exponent + 1, product, false, flags);
    return Round<kExtendedFormat>(negative, x.exponent + y.exponent, product << 1, false, flags);
}

// The quotient of two finite nonzero operands.
[[gnu::always_inline]] inline Extended DivideFinite(const Unpacked& x, const Unpacked& y, std::uint16_t& flags)
{
    const bool negative = x.negative != y.negative;
    // floor(a * 2^127 / b) in two 64-bit steps of long division: the
    // quotient lies in (2^126, 2^128), weighted 2^(x.exponent - y.exponent - 127).
    // Both steps keep the quotient below 2^64: the first one's dividend has
    // its high half below 2^63, the second one's the remainder of the first.
    std::uint64_t remainder;
    const std::uint64_t high = DivideWide(UInt128{x.significand} << 63, y.significand, remainder);
    const std::uint64_t low = DivideWide(UInt128{remainder, 0}, y.significand, remainder);
    const bool sticky = remainder != 0;
    const UInt128 quotient{high, low};
    if (quotient.Bit(127))
        return Round<kExtendedFormat>(negative, x.exponent - y.exponent, quotient, sticky, flags);
    // One more quotient bit is unknown here, but any nonzero one also makes
    // the remainder nonzero, so the sticky bit stands for it.
    return Round<kExtendedFormat>(negative, x.exponent - y.exponent - 1, quotient << 1, sticky, flags);
}

}  // namespace

Extended Multiply(Extended a, Extended b, std::uint16_t& flags)
{
    if (BothNormal(a, b))
        return MultiplyFinite(UnpackNormal(a), UnpackNormal(b), flags);
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    Extended special;
    if (SpecialOperands(a, x.kind, b, y.kind, flags, special))
        return special;
    const bool negative = x.negative != y.negative;
    if (x.kind == Kind::Infinity || y.kind == Kind::Infinity) {
        if (x.kind == Kind::Zero || y.kind == Kind::Zero)
            return Invalid(flags);
        return Infinity(negative);
    }
    if (x.kind == Kind::Zero || y.kind == Kind::Zero)
        return Zero(negative);
    return MultiplyFinite(x, y, flags);
}

Extended Divide(Extended a, Extended b, std::uint16_t& flags)
{
    if (BothNormal(a, b))
        return DivideFinite(UnpackNormal(a), UnpackNormal(b), flags);
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    Extended special;
    if (SpecialOperands(a, x.kind, b, y.kind, flags, special))
        return special;
    const bool negative = x.negative != y.negative;
    if (x.kind == Kind::Infinity)
        return y.kind == Kind::Infinity ? Invalid(flags) : Infinity(negative);
    if (y.kind == Kind::Infinity)
        return Zero(negative);
    if (y.kind == Kind::Zero) {
        if (x.kind == Kind::Zero)
            return Invalid(flags);
        flags |= kZeroDivide;
        return Infinity(negative);
    }
    if (x.kind == Kind::Zero)
        return Zero(negative);
    return DivideFinite(x, y, flags);
}

Extended SquareRoot(Extended a, std::uint16_t& flags)
{
    const Unpacked x = Unpack(a);
    switch (x.kind) {
    case Kind::Unsupported:
        return Invalid(flags);
    case Kind::NaN:
        return Quieted(a, flags);
    case Kind::Zero:
        return a;  // sqrt(-0) is -0
    default:
        break;
    }
    if (x.negative)
        return Invalid(flags);
    if (x.kind == Kind::Infinity)
        return a;
    // x = n * 2^(2t) with n = significand * 2^63 or * 2^64, so that n lies
    // in [2^126, 2^128): sqrt(x) = sqrt(n) * 2^t.
    const int scale = (x.exponent & 1) == 0 ? 63 : 64;
    const UInt128 n = UInt128{x.significand} << scale;
    const std::int32_t t = (x.exponent - 63 - scale) / 2;
    UInt128 remainder;
    const std::uint64_t root = IntegerSquareRoot(n, remainder);
    // The root is never a tie: sqrt(n) >= root + 1/2 exactly when the
    // remainder exceeds root, and then it is strictly above.
    const std::uint64_t fraction = remainder > UInt128{root} ? std::uint64_t{3} << 62 : !remainder.IsZero() ? 1 : 0;
    return Round<kExtendedFormat>(false, t + 63, UInt128{root, fraction}, false, flags);
}

Extended HoldAsDouble(Extended a, std::uint16_t& flags)
{
    const Unpacked x = Unpack(a);
    switch (x.kind) {
    case Kind::Unsupported:
        return Invalid(flags);
    case Kind::NaN: {
        // A double keeps the top 52 bits of a NaN's fraction.
        Extended nan = Quieted(a, flags);
        nan.significand &= ~std::uint64_t{0x7FF};
        return nan;
    }
    case Kind::Zero:
    case Kind::Infinity:
        return a;
    default:
        return Round<kDoubleFormat>(x.negative, x.exponent, UInt128{x.significand, 0}, false, flags);
    }
}

std::int64_t RoundToInt64(Extended a, std::uint16_t& flags)
{
    const Unpacked x = Unpack(a);
    if (x.kind == Kind::Zero)
        return 0;
    if (x.kind != Kind::Finite || x.exponent >= 64) {
        flags |= kInvalid;
        return kIntegerIndefinite;
    }
    if (x.exponent < -1)  // below 1/2
        return 0;
    std::uint64_t magnitude = x.significand;
    if (x.exponent < 63) {
        // x = significand * 2^(exponent - 63): shift 1 to 64 bits out.
        const int shift = 63 - x.exponent;
        magnitude = shift == 64 ? 0 : x.significand >> shift;
        const bool half = ((x.significand >> (shift - 1)) & 1) != 0;
        const bool below = (x.significand & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
        if (half && (below || (magnitude & 1) != 0))
            ++magnitude;
    }
    if (x.negative) {
        if (magnitude > kTopBit) {
            flags |= kInvalid;
            return kIntegerIndefinite;
        }
        return static_cast<std::int64_t>(0 - magnitude);
    }
    if (magnitude >= kTopBit) {
        flags |= kInvalid;
        return kIntegerIndefinite;
    }
    return static_cast<std::int64_t>(magnitude);
}

bool IsLessAny(Extended a, Extended b)
{
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    if (x.kind == Kind::NaN || x.kind == Kind::Unsupported || y.kind == Kind::NaN || y.kind == Kind::Unsupported)
        return false;
    if (x.kind == Kind::Zero && y.kind == Kind::Zero)
        return false;
    if (x.negative != y.negative)
        return x.negative;
    // One sign: canonical encodings order as (biased exponent, significand).
    const auto magnitude = [](Extended v) {
        return UInt128{static_cast<std::uint16_t>(v.signExponent & kExponentMask), v.significand};
    };
    return x.negative ? magnitude(b) < magnitude(a) : magnitude(a) < magnitude(b);
}

}  // namespace soft
