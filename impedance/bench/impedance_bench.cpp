// Benchmarks of the two commands and the number services, each beside a
// floor of the C library measured in the same run; the ratios are printed
// at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/strings.h"
#include "impedance/decimal_separator.h"
#include "impedance/impedance.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"
#include "impedance/x87_layout.h"

namespace {

// Reading and writing a number as a command does: under an environment of
// its own, with the separator in force.
Extended ReadText(const std::string& text)
{
    ArithmeticEnvironment environment;
    return ReadNumberStrict(text, DecimalSeparator());
}

std::string WrittenText(Extended value)
{
    ArithmeticEnvironment environment;
    std::string text;
    WriteNumber(text, value, DecimalSeparator());
    return text;
}

void BM_CalculateImpedance(benchmark::State& state)
{
    TStringList lines;
    for (auto _ : state) {
        CalculateImpedance("207", "68.1", lines);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_CalculateImpedance);

void BM_CalculateImpedanceGuarded(benchmark::State& state)
{
    TStringList lines;
    for (auto _ : state) {
        CalculateImpedanceGuarded("207", "68.1", lines);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_CalculateImpedanceGuarded);

// The same work with the C library: read two texts, divide, take the root,
// write it and its rounding into the lines.
void BM_FloorCommand(benchmark::State& state)
{
    TStringList lines;
    char text[64];
    for (auto _ : state) {
        lines.Clear();
        const double l = std::strtod("207", nullptr);
        const double c = std::strtod("68.1", nullptr);
        const double root = std::sqrt((l * 1e-9) / (c * 1e-12));
        std::snprintf(text, sizeof text, "%.15g", root);
        lines.Add(text);
        std::snprintf(text, sizeof text, "Round - %lld Ohm", std::llrint(root));
        lines.Add(text);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_FloorCommand);

const std::vector<std::string> kTypicalTexts = {"207", "68.1", "50", "1e-10", "0.000123", "31.6227766016838"};

void BM_ReadNumber(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : kTypicalTexts)
            benchmark::DoNotOptimize(ReadText(text));
}
BENCHMARK(BM_ReadNumber);

void BM_Strtold(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& text : kTypicalTexts)
            benchmark::DoNotOptimize(std::strtold(text.c_str(), nullptr));
}
BENCHMARK(BM_Strtold);

// The benchmark runs on x86, where long double is the x87 format.
Extended ToExtended(long double value) { return Extended::FromBits(x87::SignExponent(value), x87::Significand(value)); }

const std::vector<long double> kTypicalValues = {55.1329989851134L,   50, 31.6227766016838L, 1e-5L, 0.0001L,
                                                 3.16227766016838e26L};

void BM_WriteNumber(benchmark::State& state)
{
    std::vector<Extended> values;
    for (const long double value : kTypicalValues)
        values.push_back(ToExtended(value));
    for (auto _ : state)
        for (const Extended value : values)
            benchmark::DoNotOptimize(WrittenText(value));
}
BENCHMARK(BM_WriteNumber);

void BM_SnprintfLg(benchmark::State& state)
{
    char text[64];
    for (auto _ : state)
        for (long double value : kTypicalValues) {
            std::snprintf(text, sizeof text, "%.15Lg", value);
            benchmark::DoNotOptimize(std::string(text));
        }
}
BENCHMARK(BM_SnprintfLg);

// Long texts: "0." and n significant digits. The time grows linearly.
std::string LongText(std::int64_t digits)
{
    std::string text = "0.";
    for (std::int64_t i = 0; i < digits; ++i)
        text += static_cast<char>('1' + i % 9);
    return text;
}

void BM_ReadLongText(benchmark::State& state)
{
    const std::string text = LongText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadLongText)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);

void BM_StrtoldLongText(benchmark::State& state)
{
    const std::string text = LongText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtold(text.c_str(), nullptr));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StrtoldLongText)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);

// An exponent of n digits: leading zeros, then "1" (reads as 10).
void BM_ReadLongExponent(benchmark::State& state)
{
    const std::string text = "1e" + std::string(static_cast<std::size_t>(state.range(0)), '0') + "1";
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadText(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadLongExponent)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);

// Values at the ends of the extended range take the exact long path.
void BM_ExtremeMagnitudes(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadText("1.2345e-4950"));
        benchmark::DoNotOptimize(WrittenText(ToExtended(1.18973149535723176502e4932L)));
    }
}
BENCHMARK(BM_ExtremeMagnitudes);

// Console output as usual, and the real times kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& measured, const std::string& floor) const
    {
        const auto m = times_.find(measured);
        const auto f = times_.find(floor);
        if (m != times_.end() && f != times_.end())
            std::printf("ratio %-36s / %-28s = %.2f\n", measured.c_str(), floor.c_str(), m->second / f->second);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    SetDecimalSeparator(".");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_CalculateImpedance", "BM_FloorCommand");
    reporter.PrintRatio("BM_CalculateImpedanceGuarded", "BM_FloorCommand");
    reporter.PrintRatio("BM_ReadNumber", "BM_Strtold");
    reporter.PrintRatio("BM_WriteNumber", "BM_SnprintfLg");
    reporter.PrintRatio("BM_ReadLongText/1048576", "BM_StrtoldLongText/1048576");
    benchmark::Shutdown();
    return 0;
}
