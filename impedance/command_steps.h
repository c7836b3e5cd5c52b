#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "impedance/arithmetic.h"
#include "impedance/number_writing.h"
#include "impedance/scale_factors.h"

// The two commands' steps (impedance.h), written once over a step policy:
//   CheckedSteps  each step throws its failure as it happens (arithmetic.h's
//                 checked steps): the commands themselves;
//   RawSteps      the bare steps, whose faults stay raised for one read of
//                 the flags per row or per group of rows: the batch rows
//                 (batch_rows.h).
// The definitions take the values read through callables, called in the
// order of the steps, and hand each result on as soon as it is formed, so
// that a checked failure leaves exactly the lines appended before it.

struct CheckedSteps {
    static Extended Multiply(Extended a, Extended b) { return ::Multiply(a, b); }
    static Extended Divide(Extended a, Extended b) { return ::Divide(a, b); }
    static Extended SquareRoot(Extended x) { return ::SquareRoot(x); }
    // The root of q taken again, as the commands take it.
    static Extended SquareRootAgain(Extended q, Extended) { return ::SquareRoot(q); }
    static std::int64_t RoundToInt64(Extended x) { return ::RoundToInt64(x); }
    static Extended HoldAsDouble(Extended x) { return ::HoldAsDouble(x); }
};

struct RawSteps {
    static Extended Multiply(Extended a, Extended b) { return arithmetic::RawMultiply(a, b); }
    static Extended Divide(Extended a, Extended b) { return arithmetic::RawDivide(a, b); }
    static Extended SquareRoot(Extended x) { return arithmetic::RawSquareRoot(x); }
    // The root r of q once more: taking it again would give r bit for bit
    // and raise no flag that r's step has not left raised.
    static Extended SquareRootAgain(Extended, Extended r) { return r; }
    static std::int64_t RoundToInt64(Extended x) { return arithmetic::RawRoundToInt64(x); }
    static Extended HoldAsDouble(Extended x) { return arithmetic::RawHoldAsDouble(x); }
};

// S9 = 10^-9 and S12 = 10^-12.
struct ScaleFactors {
    Extended nano;
    Extended pico;
};

// CalculateImpedance's q: L and C read and each held as double, then
// Ls = S9 * L and Cs = S12 * C, each held, and q = Ls / Cs, held.
template <typename Steps, typename ReadInductance, typename ReadCapacitance>
Extended StrictQuotient(ReadInductance readInductance, ReadCapacitance readCapacitance, ScaleFactors scale)
{
    const Extended l = Steps::HoldAsDouble(readInductance());
    const Extended c = Steps::HoldAsDouble(readCapacitance());
    const Extended ls = Steps::HoldAsDouble(Steps::Multiply(scale.nano, l));
    const Extended cs = Steps::HoldAsDouble(Steps::Multiply(scale.pico, c));
    return Steps::HoldAsDouble(Steps::Divide(ls, cs));
}

// CalculateImpedanceGuarded's q: L read and Ls = L * S9 held, then C read and
// Cs = C * S12 held (the stored constants), then q = Ls / Cs, held. Returns
// false, with no q, for a zero Cs.
template <typename Steps, typename ReadInductance, typename ReadCapacitance>
bool GuardedQuotient(ReadInductance readInductance, ReadCapacitance readCapacitance, Extended& q)
{
    const Extended ls = Steps::HoldAsDouble(Steps::Multiply(readInductance(), kNanoScale));
    const Extended cs = Steps::HoldAsDouble(Steps::Multiply(readCapacitance(), kPicoScale));
    if (IsZero(cs))
        return false;
    q = Steps::HoldAsDouble(Steps::Divide(ls, cs));
    return true;
}

// Both commands' results from q: the root r, handed to root(r), then the
// root taken again from q and rounded to an integer, handed to rounded(n).
template <typename Steps, typename Root, typename Rounded>
void RootAndRounded(Extended q, Root root, Rounded rounded)
{
    const Extended r = Steps::SquareRoot(q);
    root(r);
    rounded(Steps::RoundToInt64(Steps::SquareRootAgain(q, r)));
}

// The labels of a command's two result lines: root label + r, then rounded
// label + n + kUnit.
struct ResultLabels {
    std::string_view root;
    std::string_view rounded;
};
inline constexpr ResultLabels kStrictLabels{"", "Round - "};
inline constexpr ResultLabels kGuardedLabels{"Square Root: ", "Rounded Value: "};
inline constexpr std::string_view kUnit = " Ohm";

// The longest label, the longest result line, and the room to write one.
inline constexpr std::size_t kMaxLabelLength = 15;
inline constexpr std::size_t kMaxResultLine = kMaxLabelLength + kMaxNumberLength + kUnit.size();
inline constexpr std::size_t kMaxResultLineText = kMaxResultLine + kNumberTextOverrun;
static_assert(kGuardedLabels.root.size() <= kMaxLabelLength && kGuardedLabels.rounded.size() <= kMaxLabelLength &&
              kStrictLabels.rounded.size() <= kMaxLabelLength);

// Copies a label at `to`; returns the end. Always inline, so that a label is
// copied as a constant.
[[gnu::always_inline]] inline char* CopyLabel(char* to, std::string_view label)
{
    std::memcpy(to, label.data(), label.size());
    return to + label.size();
}

// The rounded line at `line` (room for kMaxResultLineText bytes); returns
// its end:  "Round - " and 55 -> "Round - 55 Ohm"
[[gnu::always_inline]] inline char* WriteRoundedLine(char* line, std::string_view label, std::int64_t n,
                                                     std::string_view separator)
{
    return CopyLabel(FormatInteger(CopyLabel(line, label), n, separator), kUnit);
}
