// Runs cable-impedance --batch over generated rows, for both commands and
// both separators, and compares every output line with a model of the whole
// command built on MPFR alone: its own reader of the number syntax, MPFR for
// each arithmetic step at 64 bits with the extended exponent range and its
// denormals, a rounding to 53 bits with the double range for each value held
// as double, and the writer model of writer_model.h. It shares no code with
// the tool. Prints the first differing rows with their input and exits 1.
// Usage: batch_differential [EMULATOR...] TOOL
// mpfr.h declares its intmax_t functions (mpfr_get_uj) only after <cstdint>.
#include <cstdint>

#include <mpfr.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "impedance/tests/writer_model.h"

namespace {

// ---- MPFR in the x87 extended format and as IEEE double ----

// MPFR exponents of the smallest denormal and beyond the largest finite
// value, for x = f * 2^e with 0.5 <= f < 1.
constexpr mpfr_exp_t kExtendedMin = -16444;
constexpr mpfr_exp_t kExtendedMax = 16384;
constexpr mpfr_exp_t kDoubleMin = -1073;
constexpr mpfr_exp_t kDoubleMax = 1024;

// A 64-bit MPFR number that lives for one scope.
class Number {
public:
    Number() { mpfr_init2(value_, 64); }
    ~Number() { mpfr_clear(value_); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

private:
    mpfr_t value_;
};

// Runs `step` (which returns MPFR's ternary value for `result`) with the
// extended exponent range and makes its result denormal where the x87 would.
template <typename Step>
void Extended(mpfr_ptr result, Step step)
{
    mpfr_set_emin(kExtendedMin);
    mpfr_set_emax(kExtendedMax);
    const int ternary = step();
    mpfr_subnormalize(result, ternary, MPFR_RNDN);
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
}

enum class Fault { None, ConvertError, ZeroDivide, InvalidOp, Overflow };

// x rounded to a double (53 bits, double range, denormals), kept in x; an
// x beyond the double range is an overflow.
Fault HoldAsDouble(mpfr_ptr x)
{
    if (mpfr_zero_p(x))
        return Fault::None;
    const mpfr_exp_t e = mpfr_get_exp(x);
    if (e > kDoubleMax)
        return Fault::Overflow;
    if (e < kDoubleMin) {
        // Below the smallest denormal 2^-1074: its half or less rounds to 0.
        mpfr_t half;
        mpfr_init2(half, 64);
        mpfr_set_ui_2exp(half, 1, -1075, MPFR_RNDN);
        const bool toZero = mpfr_cmpabs(x, half) <= 0;
        const int sign = mpfr_signbit(x) ? -1 : 1;
        if (toZero)
            mpfr_set_zero(x, sign);
        else
            mpfr_set_si_2exp(x, sign, -1074, MPFR_RNDN);
        mpfr_clear(half);
        return Fault::None;
    }
    mpfr_t held;
    mpfr_init2(held, 53);
    mpfr_set_emin(kDoubleMin);
    mpfr_set_emax(kDoubleMax);
    const int ternary = mpfr_set(held, x, MPFR_RNDN);
    mpfr_subnormalize(held, ternary, MPFR_RNDN);
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    const bool overflow = mpfr_inf_p(held) != 0;
    mpfr_set(x, held, MPFR_RNDN);
    mpfr_clear(held);
    return overflow ? Fault::Overflow : Fault::None;
}

// ---- the number syntax ----

// Reads the whole text: spaces, a sign, digits with the separator and more
// digits (at least one character), "E"/"e" with a sign and digits taken
// while the exponent is below 500, spaces. The value is the decimal text
// rounded to 64 bits in the extended range; beyond it the text is no number.
bool Read(std::string_view text, const std::string& separator, mpfr_ptr value)
{
    std::size_t i = 0;
    auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t start = i;
    std::string digits;
    long scale = 0;
    while (isDigit(i))
        digits += text[i++];
    if (text.compare(i, separator.size(), separator) == 0) {
        i += separator.size();
        while (isDigit(i)) {
            digits += text[i++];
            --scale;
        }
    }
    if (i == start)
        return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        long exponent = 0;
        while (isDigit(i) && exponent < 500)
            exponent = exponent * 10 + (text[i++] - '0');
        scale += negativeExponent ? -exponent : exponent;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i != text.size())
        return false;
    if (digits.find_first_not_of('0') == std::string::npos) {
        mpfr_set_zero(value, negative ? -1 : 1);
        return true;
    }
    const std::string decimal = (negative ? "-" : "") + digits + "e" + std::to_string(scale);
    Extended(value, [&] { return mpfr_strtofr(value, decimal.c_str(), nullptr, 10, MPFR_RNDN); });
    return mpfr_inf_p(value) == 0;
}

// ---- the two commands ----

struct Result {
    std::vector<std::string> lines;
    std::optional<std::string> failure;  // as an error box shows it
};

std::string MessageOf(Fault fault, std::string_view text)
{
    switch (fault) {
    case Fault::ConvertError:
        return "'" + std::string(text) + "' is not a valid floating point value.";
    case Fault::ZeroDivide:
        return "Floating point division by zero.";
    case Fault::InvalidOp:
        return "Invalid floating point operation.";
    case Fault::Overflow:
        return "Floating point overflow.";
    case Fault::None:
        break;
    }
    return "";
}

// 10^-power as the correctly rounded 64-bit reciprocal of 10^power.
void Scale(mpfr_ptr scale, unsigned power)
{
    mpfr_t exact;
    mpfr_init2(exact, 64);
    mpfr_ui_pow_ui(exact, 10, power, MPFR_RNDN);  // exact: 10^12 < 2^64
    Extended(scale, [&] { return mpfr_ui_div(scale, 1, exact, MPFR_RNDN); });
    mpfr_clear(exact);
}

// The root lines of q, then rounding fails or gives the second line.
void RootLines(mpfr_srcptr q, const std::string& rootLabel, const std::string& roundedLabel,
               const std::string& separator, Result& result)
{
    Number root;
    if (mpfr_sgn(q) < 0) {
        result.failure = MessageOf(Fault::InvalidOp, "");
        return;
    }
    Extended(root.get(), [&] { return mpfr_sqrt(root.get(), q, MPFR_RNDN); });
    result.lines.push_back(rootLabel + WrittenText(root.get(), separator));
    // To the nearest integer, ties to even; 2^63 - 0.5 already rounds to 2^63,
    // beyond the signed 64-bit range.
    Number rounded;
    mpfr_rint(rounded.get(), root.get(), MPFR_RNDN);
    if (mpfr_cmp_ui_2exp(rounded.get(), 1, 63) >= 0) {
        result.failure = MessageOf(Fault::InvalidOp, "");
        return;
    }
    if (mpfr_zero_p(rounded.get()))
        mpfr_set_zero(rounded.get(), 1);  // an integer has no negative zero
    result.lines.push_back(roundedLabel + WrittenText(rounded.get(), separator) + " Ohm");
}

// a / b with the x87's faults: x / 0 divides by zero, 0 / 0 is invalid.
Fault Quotient(mpfr_ptr q, mpfr_srcptr a, mpfr_srcptr b)
{
    if (mpfr_zero_p(b))
        return mpfr_zero_p(a) ? Fault::InvalidOp : Fault::ZeroDivide;
    Extended(q, [&] { return mpfr_div(q, a, b, MPFR_RNDN); });
    return mpfr_inf_p(q) ? Fault::Overflow : HoldAsDouble(q);
}

void Product(mpfr_ptr p, mpfr_srcptr a, mpfr_srcptr b)
{
    Extended(p, [&] { return mpfr_mul(p, a, b, MPFR_RNDN); });
}

Result Strict(std::string_view inductance, std::string_view capacitance, const std::string& separator)
{
    Result result;
    Number l, c, nano, pico, ls, cs, q;
    auto fail = [&](Fault fault, std::string_view text) {
        result.failure = MessageOf(fault, text);
        return result;
    };
    if (!Read(inductance, separator, l.get()))
        return fail(Fault::ConvertError, inductance);
    if (HoldAsDouble(l.get()) != Fault::None)
        return fail(Fault::Overflow, "");
    if (!Read(capacitance, separator, c.get()))
        return fail(Fault::ConvertError, capacitance);
    if (HoldAsDouble(c.get()) != Fault::None)
        return fail(Fault::Overflow, "");
    Scale(nano.get(), 9);
    Scale(pico.get(), 12);
    Product(ls.get(), nano.get(), l.get());
    if (HoldAsDouble(ls.get()) != Fault::None)
        return fail(Fault::Overflow, "");
    Product(cs.get(), pico.get(), c.get());
    if (HoldAsDouble(cs.get()) != Fault::None)
        return fail(Fault::Overflow, "");
    const Fault fault = Quotient(q.get(), ls.get(), cs.get());
    if (fault != Fault::None)
        return fail(fault, "");
    RootLines(q.get(), "", "Round - ", separator, result);
    return result;
}

Result Guarded(std::string_view inductance, std::string_view capacitance, const std::string& separator)
{
    Result result;
    Number l, c, nano, pico, ls, cs, q;
    Scale(nano.get(), 9);
    Scale(pico.get(), 12);
    if (!Read(inductance, separator, l.get()))
        mpfr_set_zero(l.get(), 1);
    Product(ls.get(), l.get(), nano.get());
    if (HoldAsDouble(ls.get()) != Fault::None) {
        result.failure = MessageOf(Fault::Overflow, "");
        return result;
    }
    if (!Read(capacitance, separator, c.get()))
        mpfr_set_zero(c.get(), 1);
    Product(cs.get(), c.get(), pico.get());
    if (HoldAsDouble(cs.get()) != Fault::None) {
        result.failure = MessageOf(Fault::Overflow, "");
        return result;
    }
    if (mpfr_zero_p(cs.get())) {
        result.lines.push_back("Error: Division by zero");
        return result;
    }
    const Fault fault = Quotient(q.get(), ls.get(), cs.get());
    if (fault != Fault::None) {
        result.failure = MessageOf(fault, "");
        return result;
    }
    RootLines(q.get(), "Square Root: ", "Rounded Value: ", separator, result);
    return result;
}

// ---- a batch line ----

std::string Escaped(std::string_view field)
{
    std::string out;
    for (const char c : field) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string ExpectedLine(std::string_view row, bool guarded, const std::string& separator)
{
    if (!row.empty() && row.back() == '\r')
        row.remove_suffix(1);
    const std::size_t tab = row.find('\t');
    const std::string_view inductance = row.substr(0, tab);
    const std::string_view capacitance = tab == std::string_view::npos ? std::string_view() : row.substr(tab + 1);
    const Result result =
        guarded ? Guarded(inductance, capacitance, separator) : Strict(inductance, capacitance, separator);
    std::vector<std::string> fields;
    for (const std::string& line : result.lines)
        fields.push_back(Escaped(line));
    if (result.failure)
        fields.push_back("error: " + Escaped(*result.failure));
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i > 0 ? "\t" : "") + fields[i];
    return line;
}

// ---- the rows ----

class Rows {
public:
    // Texts use "." as the separator; Text() swaps "." and "," for ",".
    std::string Next()
    {
        const unsigned kind = Below(100);
        std::string row;
        if (kind < 35)
            row = Realistic(50, 1500, 3) + "\t" + Realistic(10, 300, 2);
        else if (kind < 55)
            row = AnyNumber() + "\t" + AnyNumber();
        else if (kind < 80)
            row = Boundary();
        else if (kind < 95)
            row = Pick(AnyText()) + "\t" + Pick(AnyText());
        else
            row = OddRow();
        if (Below(50) == 0)
            row += '\r';
        return row;
    }

private:
    unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }
    std::string Pick(const std::vector<std::string>& from) { return from[Below(static_cast<unsigned>(from.size()))]; }

    std::string Digits(unsigned count)
    {
        std::string digits;
        for (unsigned i = 0; i < count; ++i)
            digits += static_cast<char>('0' + Below(10));
        return digits;
    }

    // from..to with up to `decimals` decimals, as a person types it.
    std::string Realistic(unsigned from, unsigned to, unsigned decimals)
    {
        std::string text = std::to_string(from + Below(to - from));
        const unsigned count = Below(decimals + 1);
        if (count > 0)
            text += "." + Digits(count);
        return text;
    }

    // Up to 25 digits with a point somewhere and an exponent from one of
    // the ranges where the computation changes its behaviour.
    std::string Scientific(long exponentFrom, long exponentTo)
    {
        std::string text = Below(8) == 0 ? "-" : "";
        const unsigned count = 1 + Below(25);
        const std::string digits = Digits(count);
        const unsigned point = Below(count + 1);
        text += digits.substr(0, point) + "." + digits.substr(point);
        const long exponent =
            exponentFrom + static_cast<long>(Below(static_cast<unsigned>(exponentTo - exponentFrom + 1)));
        return text + (Below(2) ? "e" : "E") + std::to_string(exponent);
    }

    std::string AnyNumber()
    {
        switch (Below(8)) {
        case 0:
            return Scientific(-30, 30);
        case 1:
            return Scientific(-4960, 4940);
        case 2:
            return Scientific(300, 320);  // double overflow, held or scaled
        case 3:
            return Scientific(-335, -300);  // double denormals and zero
        case 4:
            return Scientific(4920, 4935);  // extended overflow
        case 5:
            return Scientific(-4975, -4930);  // extended denormals
        case 6:
            return Digits(1 + Below(20));
        default:
            return Realistic(0, 100000, 6);
        }
    }

    // Rows near each failure and rounding boundary.
    std::string Boundary()
    {
        switch (Below(9)) {
        case 0:
            return Realistic(0, 2000, 3) + "\t" + Pick({"0", "0.0", "-0", "0e5", ".", "00", "0.000"});
        case 1:
            return Pick({"0", "-0", ".0", "0e-3"}) + "\t" + Pick({"0", "68.1", "-5", "1e-320"});
        case 2:
            // C * 1E-12 around the smallest denormal double 4.94E-324.
            return Realistic(1, 1000, 2) + "\t" + Scientific(-313, -310);
        case 3:
            // L around the double limit 1.797693134862315E308, held or scaled.
            return "1.797693134862315" + Digits(Below(5)) + "e" + std::to_string(308 + Below(10)) + "\t" +
                Pick({"1", "1e-9", "1e-20", "1000"});
        case 4:
            // q beyond the double range.
            return Scientific(280, 308) + "\t" + Scientific(-40, -5);
        case 5: {
            // The root near 2^63 = 9223372036854775808, where rounding fails.
            const std::string root2 = Pick({"8.5070591730234615", "8.50705917302346158", "8.507059173023461586",
                                            "8.5070591730234616", "8.50705917302346"});
            return root2 + Digits(Below(4)) + "e34\t1";
        }
        case 6: {
            // Exact halves: (2k+1)^2 and 4000 give a root of k + 1/2.
            const unsigned long odd = 2ul * Below(100000) + 1;
            return std::to_string(odd * odd) + "\t4000";
        }
        case 7:
            return (Below(2) ? "-" : "") + Realistic(50, 1500, 3) + "\t" + (Below(2) ? "-" : "") +
                Realistic(10, 300, 2);
        default:
            // Ls beyond the double range only in extended precision (guarded).
            return Scientific(316, 318) + "\t" + Scientific(300, 310);
        }
    }

    static const std::vector<std::string>& AnyText()
    {
        static const std::vector<std::string> texts = {
            "",
            " ",
            "+",
            "-",
            ".",
            "5.",
            ".5",
            "-.5",
            "+.5e1",
            "2e",
            "2e+",
            "2E-",
            "e5",
            "1e0499",
            "1E500",
            "1e5000",
            "1e-5000",
            "1e-499",
            "--1",
            "1..2",
            "1.2.3",
            "1,5",
            "INF",
            "NAN",
            "inf",
            "0x10",
            "\t1",
            " 207 ",
            "207 ",
            "  -68.1e1  ",
            "1e400",
            "1 2",
            "+-1",
            "\xD9\xA1",
            "1\r2",
            "1\\2",
            std::string("1\0002", 3),
            "\xD9\xAB"
            "5",
            "1e-4951",
            "1e-4950",
            "3.6e-4951",
            "1.18973149535723176502e4932",
            "1.2e4932",
            "1E+03",
            "000000000000000000000000000012.5",
            "12.50000000000000000000000000000",
            "1e00000000000000000000007",
            "68.1e",
            "207e0",
            "1.e5",
            "%s%n",
            "'quoted'",
            "\xFF",
            "123456789012345678901234567890",
        };
        return texts;
    }

    // Rows without a TAB, with extra ones, or of empty texts (a blank line
    // is no row).
    std::string OddRow()
    {
        switch (Below(4)) {
        case 0:
            return Realistic(1, 500, 2);
        case 1:
            return Realistic(1, 500, 2) + "\t" + Realistic(1, 500, 2) + "\t" + Pick(AnyText());
        case 2:
            return "\t";
        default:
            return "\t" + Realistic(1, 500, 2);
        }
    }

    std::mt19937_64 random_{0x5DEECE66DULL};
};

// "." and "," exchanged: the texts in the other separator.
std::string WithComma(std::string text)
{
    for (char& c : text)
        c = c == '.' ? ',' : c == ',' ? '.' : c;
    return text;
}

// What a model line shows, to tell how often each outcome was tried.
std::string OutcomeOf(const std::string& line)
{
    const std::size_t error = line.find("error: ");
    if (error == std::string::npos)
        return line.find("Error: Division by zero") == 0 ? "zero capacitance line" : "result lines";
    if (line.find("is not a valid floating point value", error) != std::string::npos)
        return "not a number";
    return (error > 0 ? "after a line: " : "") + line.substr(error + 7);
}

std::string Quoted(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return lines;
    std::string line;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    std::fclose(file);
    return lines;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: batch_differential [EMULATOR...] TOOL\n", stderr);
        return 2;
    }
    std::string tool;
    for (int i = 1; i < argc; ++i)
        tool += (i > 1 ? " " : "") + Quoted(argv[i]);

    constexpr int kRows = 50000;
    char directory[] = "/tmp/batch_differential.XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string input = std::string(directory) + "/in";
    const std::string output = std::string(directory) + "/out";

    Rows rows;
    std::map<std::string, long> outcomes;
    int differing = 0;
    long compared = 0;
    for (const bool guarded : {false, true}) {
        for (const std::string separator : {".", ","}) {
            std::vector<std::string> texts;
            for (int i = 0; i < kRows; ++i)
                texts.push_back(separator == "," ? WithComma(rows.Next()) : rows.Next());
            std::FILE* in = std::fopen(input.c_str(), "wb");
            for (const std::string& text : texts) {
                std::fwrite(text.data(), 1, text.size(), in);
                std::fputc('\n', in);
            }
            std::fclose(in);
            const std::string command = tool + " --batch --separator=" + separator + (guarded ? " --guarded" : "") +
                " <" + Quoted(input) + " >" + Quoted(output);
            const int status = std::system(command.c_str());
            const std::vector<std::string> got = ReadLines(output);
            const char* name = guarded ? "guarded" : "strict";
            // Exit status 1 when any row has no result lines, else 0.
            bool allComputed = true;
            for (std::size_t i = 0; i < texts.size() && i < got.size(); ++i) {
                const std::string want = ExpectedLine(texts[i], guarded, separator);
                ++compared;
                ++outcomes[OutcomeOf(want)];
                allComputed &= OutcomeOf(want) == "result lines";
                if (got[i] == want)
                    continue;
                if (++differing <= 10)
                    std::printf("%s, separator %s, row %zu: %s\n  tool:  %s\n  model: %s\n", name, separator.c_str(),
                                i + 1, Escaped(texts[i]).c_str(), Escaped(got[i]).c_str(), Escaped(want).c_str());
            }
            const int wantStatus = allComputed ? 0 : 1;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != wantStatus || got.size() != texts.size()) {
                std::printf("%s, separator %s: exit status %d (want %d), %zu lines for %zu rows\n", name,
                            separator.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1, wantStatus, got.size(),
                            texts.size());
                ++differing;
            }
        }
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    rmdir(directory);
    std::printf("%ld rows compared, %d differ; expected outcomes:", compared, differing);
    for (const auto& [outcome, count] : outcomes)
        std::printf(" %s %ld;", outcome.c_str(), count);
    std::printf("\n");
    return differing == 0 ? 0 : 1;
}
