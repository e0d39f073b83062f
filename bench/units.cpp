// Writing and reading a length in each unit class against its peer in the same
// run: every writer against snprintf("%.4f m") of the same random values, every
// reader against strtod of the metre texts of those values. The ratio column
// is the unit's time over its peer's.
#include <tarntools/units/TarnUnit.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// One shared set of random lengths feeds all the benchmarks, so their times differ by the work
// done and not by the input. Each timed loop walks its table with a counter modulo kValues, so
// every table must hold exactly that many entries. The two peers run first and leave their times
// in the reporter, which then prints a ratio after each unit benchmark's row.
constexpr std::size_t kValues = 1024;

const std::vector<double>& lengths()
{
    // Built on the first call and then shared; the fixed seed repeats the same values on every run
    // with the same standard library.
    static const std::vector<double> values = [] {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> metres(-1000.0, 1000.0);
        std::vector<double> v(kValues);
        for (double& x : v)
            x = metres(random);
        return v;
    }();
    return values;
}

template <class Unit> void BM_Write(benchmark::State& state)
{
    const Unit unit;
    const std::vector<double>& values = lengths();
    std::size_t i = 0;
    for (auto _ : state) {
        // The measured time includes making and destroying the returned string, a cost the
        // snprintf peer does not have.
        std::string text = unit.fromMeterToString(values[i++ % kValues], true);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
}

template <class Unit> void BM_Read(benchmark::State& state)
{
    const Unit unit;
    std::vector<std::string> texts;
    // The texts are written before the timed loop, in the unit's own format, so that only toMeter
    // is measured.
    for (const double v : lengths())
        texts.push_back(unit.fromMeterToString(v, true));
    std::size_t i = 0;
    for (auto _ : state) {
        double metres = unit.toMeter(texts[i++ % kValues]);
        benchmark::DoNotOptimize(metres);
    }
    state.SetLabel(texts.front());
}

void BM_Snprintf(benchmark::State& state)
{
    // The longest possible text, "-1000.0000 m", takes 12 characters and the NUL.
    char buffer[64];
    const std::vector<double>& values = lengths();
    std::size_t i = 0;
    for (auto _ : state) {
        const int n = std::snprintf(buffer, sizeof buffer, "%.4f m", values[i++ % kValues]);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
}

void BM_Strtod(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (const double v : lengths()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.4f m", v);
        texts.emplace_back(buffer);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // strtod stops at the blank before the "m", so the peer parses the number but never the
        // unit.
        double value = std::strtod(texts[i++ % kValues].c_str(), nullptr);
        benchmark::DoNotOptimize(value);
    }
}

// The console table with each writer's and reader's time over its peer's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const double time = run.GetAdjustedCPUTime();
            // A peer's time is only remembered, under its own name; it gets no ratio line.
            if (name == "BM_Snprintf" || name == "BM_Strtod") {
                peers_[name] = time;
                continue;
            }
            // rfind from position 0 can match only at the start, which makes this a prefix test.
            const char* peer = name.rfind("BM_Write", 0) == 0 ? "BM_Snprintf" : "BM_Strtod";
            // When a filter leaves the peer out there is no entry and no ratio is printed.
            // Otherwise 300 ns against a peer's 150 ns gives 2.00.
            const auto found = peers_.find(peer);
            if (found != peers_.end())
                std::printf("  ratio %-36s %5.2f x %s\n", name.c_str(), time / found->second, peer);
        }
    }

private:
    std::map<std::string, double> peers_;
};

} // namespace

// The peers must stay registered ahead of the units: benchmarks run in this order by default, and
// a unit reported before its peer would find no time to divide by.
BENCHMARK(BM_Snprintf);
BENCHMARK(BM_Strtod);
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

// Replaces BENCHMARK_MAIN because the custom reporter has to be handed to RunSpecifiedBenchmarks.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
