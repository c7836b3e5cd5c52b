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
    // The step up is added, not branched on: the rounding bits are as good
    // as random. A carry out of the top (2^precision, 0 for 64 bits) moves
    // the top bit up one place.
    std::int32_t topExponent = exponent;
    const std::uint64_t top = std::uint64_t{1} << (format.precision - 1);
    kept += static_cast<std::uint64_t>(half) & (static_cast<std::uint64_t>(below) | kept);
    if (kept == top << 1) {
        kept = top;
        ++topExponent;
    }
    if (topExponent > format.maxExponent) {
        flags |= kOverflow;
        return Infinity(negative);
    }
    return {kept << drop, static_cast<std::uint16_t>(Zero(negative).signExponent | (topExponent + kExponentBias))};
}

// x's top 53 bits as a double, exactly: x / 2^11, truncated. A signed
// conversion of them is one instruction on every target; an unsigned one of
// all 64 bits is not.
double TopBits(std::uint64_t x) { return static_cast<double>(static_cast<std::int64_t>(x >> 11)); }

// An estimate in units of 2^11, made an integer below 2^64 and taken down by
// `margin` units, so that it lies below the value it estimates. The Newton
// step from below then lands on the floor of the value (but in the rare case
// where that is within 2^-30 of an integer), so the exact correction after it
// almost never runs and its branches are predicted.
std::uint64_t FromUnits(double units, std::int64_t margin)
{
    constexpr std::int64_t kLargest = (std::int64_t{1} << 53) - 1;
    return static_cast<std::uint64_t>(std::min(static_cast<std::int64_t>(units), kLargest) - margin) << 11;
}

// x * 2^(63 + odd) for odd 0 or 1. Either is as likely, so the shift is
// computed, not branched on.
UInt128 TimesTwoTo63(std::uint64_t x, int odd)
{
    const std::uint64_t even = static_cast<std::uint64_t>(1 - odd);
    return {x >> even, (x << 63) & (0 - even)};
}

// The Newton step from an estimate below a value: excess * factor / 2^125,
// for the excess (below 2^79) of the value over the estimate in whatever it
// measures, and a factor scaled to make that the step (at most 2^62). Done on
// integers: a product costs less than the conversions to double and back.
// An excess that were negative (it is not) would give no step, so that the
// exact correction after it still ends.
std::uint64_t Step(UInt128 excess, std::uint64_t factor)
{
    // Bits [32, 96) of the excess: excess / 2^32 with its sign.
    const auto high = static_cast<std::int64_t>((excess.high << 32) | (excess.low >> 32));
    return MultiplyWide(static_cast<std::uint64_t>(std::max<std::int64_t>(high, 0)), factor).high >> 29;
}

// q + step for a q and a result below 2^64: clamped at 2^64 - 1 where the
// step overshoots it.
std::uint64_t Stepped(std::uint64_t q, std::uint64_t step)
{
    const std::uint64_t sum = q + step;
    return sum < q ? UINT64_MAX : sum;
}

// floor(sqrt(n)) and n minus its square, for n in [2^126, 2^128). A double
// estimate from n's top bits is good to 3 units of 2^11; one Newton step from
// the exact excess brings it to the floor; an exact correction on integers
// makes sure of it. The doubles' rounding decides only how often that
// correction runs.
[[gnu::always_inline]] inline std::uint64_t IntegerSquareRoot(UInt128 n, UInt128& remainder)
{
    // TopBits(n.high) * 2^53 is n / 2^22, so its root is sqrt(n) in units of 2^11.
    const double units = std::sqrt(TopBits(n.high) * 0x1p53);
    std::uint64_t root = FromUnits(units, 4);
    // root + (n - root^2) / (2 root): the factor 2^125 / (2 root), from the
    // estimate, is formed alongside the excess (below 2^79).
    const auto factor = static_cast<std::uint64_t>(0x1p113 / units);
    root = Stepped(root, Step(n - MultiplyWide(root, root), factor));
    // (r - 1)^2 = r^2 - 2r + 1 and (r + 1)^2 = r^2 + 2r + 1.
    UInt128 rest = n - MultiplyWide(root, root);
    while (rest.Bit(127)) {
        rest = rest + (UInt128{root} << 1) - 1;
        --root;
    }
    while (rest > (UInt128{root} << 1)) {
        rest = rest - (UInt128{root} << 1) - 1;
        ++root;
    }
    remainder = rest;
    return root;
}

// floor(a * 2^shift / b) for significands a and b with their top bits set,
// shift 63 when a >= b and 64 when a < b, so that the quotient lies in
// [2^63, 2^64); a * 2^shift minus quotient * b in `remainder`. A double
// estimate, good to 7 units of 2^11, is corrected once from its exact
// remainder (to the floor), then exactly on integers: a few products, where a
// generic 128 / 64 division loops over digits or calls a library routine.
[[gnu::always_inline]] inline std::uint64_t SignificandQuotient(std::uint64_t a, std::uint64_t b, int shift,
                                                                std::uint64_t& remainder)
{
    const UInt128 dividend = TimesTwoTo63(a, shift - 63);
    // The quotient in units of 2^11 is a * 2^(shift - 11) / b, and a step
    // is excess / b, the factor 2^125 / b being 2^114 / TopBits(b). They are
    // formed alongside, off the chain of dependent steps, and without a
    // branch on the shift, which is as likely one way as the other.
    const double divisor = TopBits(b);
    const auto factor = static_cast<std::uint64_t>(0x1p114 / divisor);
    const double scale = static_cast<double>(std::int64_t{1} << (shift - 11));
    std::uint64_t quotient = FromUnits(TopBits(a) * scale / divisor, 8);
    // The excess over quotient * b is below 2^79.
    quotient = Stepped(quotient, Step(dividend - MultiplyWide(quotient, b), factor));
    UInt128 rest = dividend - MultiplyWide(quotient, b);
    while (rest.Bit(127)) {
        rest = rest + b;
        --quotient;
    }
    while (!(rest < UInt128{b})) {
        rest = rest - b;
        ++quotient;
    }
    remainder = rest.low;
    return quotient;
}

// A normal operand taken apart without the checks of Unpack.
Unpacked UnpackNormal(Extended x)
{
    return {Kind::Finite, (x.signExponent & kSignBit) != 0, (x.signExponent & kExponentMask) - kExponentBias,
            x.significand};
}

// The product of two finite nonzero operands.
Extended MultiplyFinite(const Unpacked& x, const Unpacked& y, std::uint16_t& flags)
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
    const int shift = x.significand < y.significand ? 64 : 63;
    std::uint64_t remainder;
    const std::uint64_t quotient = SignificandQuotient(x.significand, y.significand, shift, remainder);
    // What lies below the quotient, remainder / b of a unit, as a half bit
    // (2 remainder >= b) and a sticky bit for the rest.
    const std::uint64_t complement = y.significand - remainder;
    const bool half = remainder >= complement;
    const bool below = (remainder != 0) & (remainder != complement);
    const UInt128 bits{quotient, (half ? kTopBit : 0) | (below ? 1u : 0u)};
    // quotient * 2^(x.exponent - y.exponent - shift)
    return Round<kExtendedFormat>(negative, x.exponent - y.exponent + 63 - shift, bits, false, flags);
}

// The root of a positive finite value significand * 2^(exponent - 63).
[[gnu::always_inline]] inline Extended SquareRootFinite(std::int32_t exponent, std::uint64_t significand)
{
    // x = n * 2^(2t) with n = significand * 2^63 or * 2^64, so that n lies
    // in [2^126, 2^128): sqrt(x) = sqrt(n) * 2^t.
    const int scale = 63 + (exponent & 1);
    const UInt128 n = TimesTwoTo63(significand, exponent & 1);
    std::int32_t biased = (exponent - 63 - scale) / 2 + 63 + kExponentBias;
    UInt128 remainder;
    const std::uint64_t root = IntegerSquareRoot(n, remainder);
    // The root is never a tie: sqrt(n) >= root + 1/2 exactly when the
    // remainder exceeds root, and then it is strictly above. The result is
    // always normal: its exponent is about half the operand's.
    const std::uint64_t rounded = RoundedSignificand(root, remainder > UInt128{root}, !remainder.IsZero(), biased);
    return {rounded, static_cast<std::uint16_t>(biased)};
}

}  // namespace

Extended MultiplyAny(Extended a, Extended b, std::uint16_t& flags)
{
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

namespace {

// The steps for any operands, out of line so that the usual case's code
// stays short.
[[gnu::noinline]] Extended DivideAny(Extended a, Extended b, std::uint16_t& flags)
{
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

[[gnu::noinline]] Extended SquareRootAny(Extended a, std::uint16_t& flags)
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
    return SquareRootFinite(x.exponent, x.significand);
}

}  // namespace

Extended Divide(Extended a, Extended b, std::uint16_t& flags)
{
    if (IsNormal(a) && IsNormal(b))
        return DivideFinite(UnpackNormal(a), UnpackNormal(b), flags);
    return DivideAny(a, b, flags);
}

Extended SquareRoot(Extended a, std::uint16_t& flags)
{
    if (IsNormal(a) && (a.signExponent & kSignBit) == 0)
        return SquareRootFinite((a.signExponent & kExponentMask) - kExponentBias, a.significand);
    return SquareRootAny(a, flags);
}

Extended HoldAsDoubleAny(Extended a, std::uint16_t& flags)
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

std::int64_t RoundToInt64Any(Extended a, std::uint16_t& flags)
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
