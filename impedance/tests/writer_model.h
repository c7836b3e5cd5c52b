#pragma once

// mpfr.h declares its intmax_t functions (mpfr_get_uj) only after <cstdint>.
#include <cstdint>

#include <mpfr.h>

#include <algorithm>
#include <ostream>
#include <string>

// A model of the number writer on MPFR alone, for the tests that check the
// writer and the whole tool: each of the writer's steps at 64 bits, round
// to nearest, with MPFR's unbounded exponent range (so no power overflows),
// and the text it makes of the digits.

struct Decimal {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros
    long exponent = 0;  // value = 0.digits * 10^exponent
    bool operator==(const Decimal&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Decimal& d)
{
    return out << (d.negative ? "-" : "") << "0." << d.digits << "E" << d.exponent;
}

// 10^(e-1) <= |x| < 10^e, decided exactly with integers: |x| = m * 2^b.
inline long DecimalExponent(const mpfr_t x)
{
    mpz_t m, lhs, rhs;
    mpz_inits(m, lhs, rhs, nullptr);
    const long b = mpfr_get_z_2exp(m, x);
    mpz_abs(m, m);
    // Is |x| >= 10^e?
    auto atLeast = [&](long e) {
        mpz_set(lhs, m);
        mpz_set_ui(rhs, 1);
        if (b >= 0)
            mpz_mul_2exp(lhs, lhs, static_cast<mp_bitcnt_t>(b));
        else
            mpz_mul_2exp(rhs, rhs, static_cast<mp_bitcnt_t>(-b));
        mpz_t power;
        mpz_init(power);
        mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(e < 0 ? -e : e));
        if (e >= 0)
            mpz_mul(rhs, rhs, power);
        else
            mpz_mul(lhs, lhs, power);
        mpz_clear(power);
        return mpz_cmp(lhs, rhs) >= 0;
    };
    long e = static_cast<long>(static_cast<double>(mpfr_get_exp(x)) * 0.30102999566398120);
    while (atLeast(e))
        ++e;
    while (!atLeast(e - 1))
        --e;
    mpz_clears(m, lhs, rhs, nullptr);
    return e;
}

// The model of the writer's 18-digit step: |x| * 10^k (or / 10^-k)
// with k = 18 - e, the power by repeated squaring, every operation rounded
// to nearest at 64 bits; MPFR's exponent range is unbounded for these
// values, so nothing overflows. Then rounded to an integer, ties to even.
inline void ScaledAndRounded(mpfr_t t, const mpfr_t x, long e)
{
    const long k = 18 - e;
    mpfr_t power, square;
    mpfr_inits2(64, power, square, nullptr);
    mpfr_set_ui(power, 1, MPFR_RNDN);
    mpfr_set_ui(square, 10, MPFR_RNDN);
    for (unsigned long n = static_cast<unsigned long>(k < 0 ? -k : k); n != 0;) {
        if (n & 1)
            mpfr_mul(power, power, square, MPFR_RNDN);
        n >>= 1;
        if (n != 0)
            mpfr_mul(square, square, square, MPFR_RNDN);
    }
    mpfr_abs(t, x, MPFR_RNDN);
    if (k >= 0)
        mpfr_mul(t, t, power, MPFR_RNDN);
    else
        mpfr_div(t, t, power, MPFR_RNDN);
    mpfr_rint(t, t, MPFR_RNDN);
    mpfr_clears(power, square, nullptr);
}

// The digits the writer gives a finite nonzero x (64 bits): 18 digits by
// the step above, redone with the exponent one up (from 10^18) or one down
// (below 10^17); when the two neighbouring exponents each send back to the
// other, 10^17 at the higher. Then cut to 15 digits, rounding up from a
// 16th digit of 5, trailing zeros dropped.
inline Decimal WrittenDigits(const mpfr_t x)
{
    mpfr_t t;
    mpfr_init2(t, 64);
    long exponent = DecimalExponent(x);
    int previous = 0;
    std::uint64_t digits18 = 0;
    for (;;) {
        ScaledAndRounded(t, x, exponent);
        const int step = mpfr_cmp_d(t, 1e18) >= 0 ? 1 : mpfr_cmp_d(t, 1e17) < 0 ? -1 : 0;
        if (step == 0) {
            digits18 = mpfr_get_uj(t, MPFR_RNDN);
            break;
        }
        if (step == -previous) {
            exponent = std::max(exponent, exponent + step);
            digits18 = 100000000000000000u;
            break;
        }
        previous = step;
        exponent += step;
    }
    Decimal d;
    d.negative = mpfr_signbit(x) != 0;
    mpfr_clear(t);
    std::string digits = std::to_string(digits18);
    // Cut to 15 digits with the carry of rounding up.
    const bool up = digits.compare(15, 3, "500") >= 0;
    digits.resize(15);
    if (up) {
        int i = 14;
        for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
            digits[static_cast<std::size_t>(i)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    d.digits = digits;
    d.exponent = exponent;
    return d;
}

// The text of x (64 bits, finite) in the general format: "0" for either
// zero; fixed notation for exponents -3 to 15, scientific otherwise.
//   50 -> "50"   0.0001 -> "0.0001"   0.00001 -> "1E-5"   1E15 -> "1E15"
inline std::string WrittenText(const mpfr_t x, const std::string& separator)
{
    if (mpfr_zero_p(x))
        return "0";
    const Decimal d = WrittenDigits(x);
    std::string text = d.negative ? "-" : "";
    const long count = static_cast<long>(d.digits.size());
    if (d.exponent >= -3 && d.exponent <= 15) {
        if (d.exponent <= 0)
            return text + "0" + separator + std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
        if (count <= d.exponent)
            return text + d.digits + std::string(static_cast<std::size_t>(d.exponent - count), '0');
        return text + d.digits.substr(0, static_cast<std::size_t>(d.exponent)) + separator +
            d.digits.substr(static_cast<std::size_t>(d.exponent));
    }
    text += d.digits[0];
    if (count > 1)
        text += separator + d.digits.substr(1);
    return text + "E" + std::to_string(d.exponent - 1);
}
