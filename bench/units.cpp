// Writing and reading a length in each unit class, in nanoseconds per call,
// beside a bare snprintf("%.4f") and strtod of the same kind of number in the
// same run. Compare the figures of one run with each other, not across runs.
#include <tarntools/units/TarnUnit.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double kLength = 1.2345678;

// Times formatting one length with a unit object built once outside the loop. A class used here
// must be default-constructible and have a const fromMeterToString.
template <class Unit> void BM_Write(benchmark::State& state)
{
    const Unit unit;
    double metres = kLength;
    for (auto _ : state) {
        std::string text = unit.fromMeterToString(metres, true);
        benchmark::DoNotOptimize(text.data());
        // Makes the compiler treat the characters as read, so writing them cannot be dropped.
        benchmark::ClobberMemory();
    }
}

template <class Unit> void BM_Read(benchmark::State& state)
{
    const Unit unit;
    // The unit writes the text that it then reads, so each class parses its own notation.
    // Formatting happens once, before timing.
    const std::string text = unit.fromMeterToString(kLength, true);
    for (auto _ : state) {
        double metres = unit.toMeter(text);
        benchmark::DoNotOptimize(metres);
    }
    // Shows the parsed text beside the result, since the time depends on its length and form.
    state.SetLabel(text);
}

void BM_Snprintf(benchmark::State& state)
{
    char buffer[64];
    double value = kLength;
    for (auto _ : state) {
        // The compiler must assume that value may have changed here, so it cannot format the
        // constant once and reuse the result.
        benchmark::DoNotOptimize(value);
        const int n = std::snprintf(buffer, sizeof buffer, "%.4f", value);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_Strtod(benchmark::State& state)
{
    // strtod stops at the space and returns 1.2346. It does not look at the unit, so this is the
    // cost of the number alone.
    const std::string text = "1.2346 m";
    for (auto _ : state) {
        double value = std::strtod(text.c_str(), nullptr);
        benchmark::DoNotOptimize(value);
    }
}

} // namespace

// The two bare library calls come first as the yardstick for the unit classes below.
BENCHMARK(BM_Snprintf);
BENCHMARK(BM_Strtod);
// Each unit class is registered once for writing and once for reading; a new class needs a line in
// both groups.
BENCHMARK_TEMPLATE(BM_Write, TarnUnitMeter);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitMM);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitInch);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitInchFraction);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitFoot);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitFootInch);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitFootFraction);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitUSSurveyFoot);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitUSSurveyFootInch);
BENCHMARK_TEMPLATE(BM_Write, TarnUnitYard);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitMeter);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitMM);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitInch);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitInchFraction);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitFoot);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitFootInch);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitFootFraction);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitUSSurveyFoot);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitUSSurveyFootInch);
BENCHMARK_TEMPLATE(BM_Read, TarnUnitYard);

BENCHMARK_MAIN();
