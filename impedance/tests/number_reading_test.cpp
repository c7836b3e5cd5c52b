#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "impedance/arithmetic.h"
#include "impedance/extended_parts.h"
#include "impedance/number_reading.h"
#include "test_support.h"

// Plain decimals "N / 10^k" formed from integer products
// (DivideByPowerOfTen) against the one correctly rounded division step,
// which stays the reference, on every target and both arithmetics.
namespace {

struct PlainDecimal {
    std::uint64_t integer;  // from 1 to 10^18 - 1
    std::size_t k;  // fraction digits, from 1 to 18
};

// The text of integer / 10^k with exactly k fraction digits and no more
// than 18 digits in all:  (123, 1) -> "12.3",  (123, 5) -> ".00123"
std::string TextOf(PlainDecimal decimal)
{
    const std::string digits = std::to_string(decimal.integer);
    if (decimal.k >= digits.size())
        return "." + std::string(decimal.k - digits.size(), '0') + digits;
    return digits.substr(0, digits.size() - decimal.k) + "." + digits.substr(digits.size() - decimal.k);
}

Extended Divided(PlainDecimal decimal)
{
    return arithmetic::RawDivide(Extended::FromInt64(static_cast<std::int64_t>(decimal.integer)),
                                 FromInteger(kIntegerPowersOfTen[decimal.k]));
}

constexpr std::uint64_t kMaxPlain = 999999999999999999;  // 10^18 - 1

// In the binade [2^e, 2^(e+1)) of the quotient, the integers nearest a
// midpoint between two extended values on either side. There the quotient
// in units of the last place (2^(e-63)) is integer * 2^(63-e-k) / 5^k, whose
// rest, a multiple of 1 / 5^k, comes closest to 1/2 as (5^k - 1) / (2 * 5^k)
// and (5^k + 1) / (2 * 5^k): integer * 2^(63-e-k) = (5^k -+ 1) / 2 modulo 5^k.
// Takes for each rest the smallest and largest such integer in the binade.
std::vector<PlainDecimal> NearestToMidpoints()
{
    std::vector<PlainDecimal> decimals;
    std::uint64_t five = 1;
    for (std::size_t k = 1; k <= reading::kMaxPlainDigits; ++k) {
        five *= 5;
        // integer / 10^k >= 2^e: integer >= 5^k * 2^(e+k), rounded up.
        const auto lowest = [&](int e) -> std::uint64_t {
            const int shift = e + static_cast<int>(k);
            if (shift >= 0)
                return shift >= 64 - static_cast<int>(std::bit_width(five)) ? ~std::uint64_t{0} : five << shift;
            return -shift >= 64 ? 1 : (five + (std::uint64_t{1} << -shift) - 1) >> -shift;
        };
        for (int e = -61; e < 60; ++e) {
            const std::uint64_t low = std::max<std::uint64_t>(lowest(e), 1);
            const std::uint64_t high = std::min(lowest(e + 1) - 1, kMaxPlain);
            if (low > high)
                continue;
            for (const std::uint64_t rest : {(five - 1) / 2, (five + 1) / 2}) {
                // rest * 2^-(63-e-k) modulo 5^k: halved, adding 5^k to odd values.
                std::uint64_t residue = rest;
                for (int halvings = 63 - e - static_cast<int>(k); halvings > 0; --halvings)
                    residue = (residue % 2 == 0 ? residue : residue + five) / 2;
                const std::uint64_t first = low + (residue + five - low % five) % five;
                if (first > high)
                    continue;
                decimals.push_back({first, k});
                decimals.push_back({first + (high - first) / five * five, k});
            }
        }
    }
    return decimals;
}

// Exact quotients: multiples of 5^k, among them the powers of two (0.5,
// 0.25, 1, 2, ...), whose significand the rounding carries over into.
std::vector<PlainDecimal> ExactQuotients(std::mt19937_64& random)
{
    std::vector<PlainDecimal> decimals;
    std::uint64_t five = 1;
    for (std::size_t k = 1; k <= reading::kMaxPlainDigits; ++k) {
        five *= 5;
        for (std::uint64_t power = 1; power <= kMaxPlain / five; power *= 2)
            decimals.push_back({five * power, k});
        std::uniform_int_distribution<std::uint64_t> multiple(1, kMaxPlain / five);
        for (int i = 0; i < 200; ++i)
            decimals.push_back({five * multiple(random), k});
    }
    return decimals;
}

// Random integers of 1 to 18 digits, with every k.
std::vector<PlainDecimal> RandomDecimals(std::mt19937_64& random)
{
    std::vector<PlainDecimal> decimals;
    for (std::size_t digits = 1; digits <= reading::kMaxPlainDigits; ++digits) {
        std::uniform_int_distribution<std::uint64_t> integer(kIntegerPowersOfTen[digits - 1],
                                                             kIntegerPowersOfTen[digits] - 1);
        for (std::size_t k = 1; k <= reading::kMaxPlainDigits; ++k)
            for (int i = 0; i < 200; ++i)
                decimals.push_back({integer(random), k});
    }
    return decimals;
}

// Both the integer products and ReadNumber (whichever way this arithmetic
// reads) give the division's value, for the text and its negation.
void ExpectAsDivided(const std::vector<PlainDecimal>& decimals)
{
    ArithmeticEnvironment environment;
    int failures = 0;
    for (const PlainDecimal decimal : decimals) {
        const Extended expected = Divided(decimal);
        std::uint64_t significand;
        std::int64_t lsb;
        DivideByPowerOfTen(decimal.integer, decimal.k, significand, lsb);
        const Extended formed = FromParts(significand, lsb);
        const std::string text = TextOf(decimal);
        Extended read = Extended::FromInt64(7);
        Extended negative = Extended::FromInt64(7);
        const bool isNumber = ReadNumber(text, ".", read) && ReadNumber("-" + text, ".", negative);
        if (formed == expected && isNumber && read == expected && negative == -expected)
            continue;
        ADD_FAILURE() << decimal.integer << " / 10^" << decimal.k << " (\"" << text << "\"): divided "
                      << testing::PrintToString(expected) << ", formed " << testing::PrintToString(formed) << ", read "
                      << testing::PrintToString(read) << ", negated " << testing::PrintToString(negative);
        if (++failures == 10)
            break;
    }
    EXPECT_EQ(arithmetic::Faults(), 0);
}

TEST(PlainDecimals, RandomIntegersAsDivided)
{
    std::mt19937_64 random(20261217);
    ExpectAsDivided(RandomDecimals(random));
}

TEST(PlainDecimals, NearestToMidpointsAsDivided)
{
    const std::vector<PlainDecimal> decimals = NearestToMidpoints();
    ASSERT_GT(decimals.size(), 1000u);
    ExpectAsDivided(decimals);
}

TEST(PlainDecimals, ExactQuotientsAsDivided)
{
    std::mt19937_64 random(5);
    ExpectAsDivided(ExactQuotients(random));
    ExpectAsDivided({{1, 1}, {5, 1}, {kMaxPlain, 1}, {kMaxPlain, 18}, {1, 18}, {5, 18}, {500000000000000000, 18}});
}

}  // namespace
