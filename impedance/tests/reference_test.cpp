#include <gtest/gtest.h>

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "impedance/x87_layout.h"
#include "test_support.h"
#include "writer_model.h"

// Number reading and writing against MPFR's exact arithmetic, over many
// random values.
namespace {

long double FromParts(std::uint64_t significand, std::uint16_t signExponent)
{
    return x87::FromFields(signExponent, significand);
}

// What the writer must produce, by the model of its steps.
Decimal Reference(long double value)
{
    mpfr_t x;
    mpfr_init2(x, 64);
    mpfr_set_ld(x, value, MPFR_RNDN);
    const Decimal d = WrittenDigits(x);
    mpfr_clear(x);
    return d;
}

// Parses the writer's text back into digits and exponent, and checks the
// notation: fixed for exponents -3 to 15, scientific otherwise.
Decimal Parse(const std::string& written)
{
    Decimal d;
    std::string text = written;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        text.erase(0, 1);
    }
    long scientific = 0;
    const std::size_t e = text.find('E');
    const bool isScientific = e != std::string::npos;
    if (isScientific) {
        scientific = std::strtol(text.c_str() + e + 1, nullptr, 10);
        text.resize(e);
    }
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    std::string digits = whole + fraction;
    long exponent = static_cast<long>(whole.size()) + scientific;
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    exponent -= static_cast<long>(lead);
    digits.erase(0, lead);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();  // the zeros that pad a whole number
    d.digits = digits;
    d.exponent = exponent;
    const bool fixedRange = d.exponent >= -3 && d.exponent <= 15;
    EXPECT_EQ(isScientific, !fixedRange) << written;
    if (isScientific) {
        EXPECT_EQ(whole.size(), 1u) << written;
    }
    EXPECT_FALSE(!fraction.empty() && fraction.back() == '0') << written;
    return d;
}

void ExpectWrittenExactly(long double x)
{
    const std::string written = Written(Ext(x));
    EXPECT_EQ(Parse(written), Reference(x)) << "written " << written;
}

TEST(Reference, WritingRandomBitPatterns)
{
    SeparatorScope scope(".");
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        const std::uint16_t biased = static_cast<std::uint16_t>(random() % 0x7FFF);
        // Normal values have the top significand bit; denormals (biased 0) lack it.
        const std::uint64_t significand = biased == 0 ? bits >> 1 : bits | (std::uint64_t{1} << 63);
        if (significand == 0)
            continue;
        const std::uint16_t sign = (random() & 1) ? 0x8000 : 0;
        const long double x = FromParts(significand, static_cast<std::uint16_t>(biased | sign));
        ExpectWrittenExactly(x);
        if (HasFailure())
            return;
    }
}

TEST(Reference, WritingTypicalMagnitudes)
{
    SeparatorScope scope(".");
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        // Around 1E-6 to 1E6, where impedances and their roundings lie.
        const std::uint16_t biased = static_cast<std::uint16_t>(0x3FFF - 20 + static_cast<int>(random() % 41));
        const long double x = FromParts(random() | (std::uint64_t{1} << 63), biased);
        ExpectWrittenExactly(x);
        if (HasFailure())
            return;
    }
}

// MPFR configured as the x87 extended format: 64-bit precision, the
// exponent range of extended, denormals by mpfr_subnormalize.
class ExtendedRange {
public:
    ExtendedRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax())
    {
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
    }
    ~ExtendedRange()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }

private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

// Values whose 18-digit scaling lies within a few ulps of a midpoint
// n + 0.5, where the writer's roundings decide the digit: the nearest
// extended value to (n + 0.5) * 10^(e-18) and its neighbours.
TEST(Reference, WritingNearMidpoints)
{
    SeparatorScope scope(".");
    std::mt19937_64 random(11);
    mpfr_t exact, power;
    mpfr_inits2(256, exact, power, nullptr);
    for (int i = 0; i < 20000; ++i) {
        // Mostly where impedances lie, the rest anywhere in the range.
        const long e = i % 4 != 0 ? static_cast<long>(random() % 30) - 8 : static_cast<long>(random() % 9880) - 4948;
        const std::uint64_t n = 100000000000000000u + random() % 900000000000000000u;
        mpfr_set_uj(exact, 2 * n + 1, MPFR_RNDN);
        mpfr_div_2ui(exact, exact, 1, MPFR_RNDN);
        mpfr_set_ui(power, 10, MPFR_RNDN);
        mpfr_pow_si(power, power, e - 18, MPFR_RNDN);
        mpfr_mul(exact, exact, power, MPFR_RNDN);
        long double x = mpfr_get_ld(exact, MPFR_RNDN);
        if (x == 0 || std::isinf(x))
            continue;
        for (int ulps = 0; ulps < 3; ++ulps)
            x = std::nextafter(x, 0.0L);
        for (int ulps = -3; ulps <= 3; ++ulps) {
            ExpectWrittenExactly(random() % 2 ? x : -x);
            x = std::nextafter(x, HUGE_VALL);
        }
        if (HasFailure())
            break;
    }
    mpfr_clears(exact, power, nullptr);
}

// Values within a few ulps of each power of ten, where the 18-digit step
// is redone one exponent up or down.
TEST(Reference, WritingNearPowersOfTen)
{
    SeparatorScope scope(".");
    mpfr_t power;
    mpfr_init2(power, 256);
    for (long e = -4950; e <= 4932; ++e) {
        mpfr_set_ui(power, 10, MPFR_RNDN);
        mpfr_pow_si(power, power, e, MPFR_RNDN);
        long double x = mpfr_get_ld(power, MPFR_RNDN);
        for (int ulps = 0; ulps < 3; ++ulps)
            x = std::nextafter(x, 0.0L);
        for (int ulps = -3; ulps <= 3; ++ulps) {
            if (x != 0)  // near the smallest denormals, three steps down reach 0
                ExpectWrittenExactly(x);
            x = std::nextafter(x, HUGE_VALL);
        }
        if (HasFailure())
            break;
    }
    mpfr_clear(power);
}

std::string RandomText(std::mt19937_64& random)
{
    std::string text;
    if (random() % 2)
        text += '-';
    const int digits = 1 + static_cast<int>(random() % 25);
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    for (int i = 0; i < digits; ++i) {
        if (i == point)
            text += '.';
        text += static_cast<char>('0' + random() % 10);
    }
    long exponent;
    switch (random() % 4) {
    case 0:
        exponent = static_cast<long>(random() % 60) - 30;
        break;  // typical
    case 1:
        exponent = static_cast<long>(random() % 9900) - 4960;
        break;  // anywhere
    case 2:
        exponent = 4900 + static_cast<long>(random() % 40);
        break;  // near overflow
    default:
        exponent = -4980 + static_cast<long>(random() % 50);
        break;  // denormals
    }
    text += 'e';
    text += std::to_string(exponent);
    return text;
}

TEST(Reference, ReadingRandomShortTexts)
{
    SeparatorScope scope(".");
    ExtendedRange range;
    std::mt19937_64 random(99);
    mpfr_t v;
    mpfr_init2(v, 64);
    for (int i = 0; i < 100000; ++i) {
        const std::string text = RandomText(random);
        // mpfr_strtofr returns the ternary value that mpfr_subnormalize needs
        // to avoid rounding twice (mpfr_set_str does not).
        char* end = nullptr;
        int ternary = mpfr_strtofr(v, text.c_str(), &end, 10, MPFR_RNDN);
        ASSERT_EQ(*end, '\0') << text;
        ternary = mpfr_subnormalize(v, ternary, MPFR_RNDN);
        Extended value;
        const bool read = TryRead(text, value);
        if (mpfr_inf_p(v)) {
            EXPECT_FALSE(read) << text;
        } else {
            ASSERT_TRUE(read) << text;
            EXPECT_EQ(value, Ext(mpfr_get_ld(v, MPFR_RNDN))) << text;
        }
        if (HasFailure())
            break;
    }
    mpfr_clear(v);
}

}  // namespace
