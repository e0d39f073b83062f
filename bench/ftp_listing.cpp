// The directory-listing parser over listings of 100 000 lines per format; the
// rate that matters is items_per_second of the UNIX listing (lines parsed per
// second, the goal being at least two million), and that of the machine-readable
// listing (MLSD), which should be at least as fast.
#include "ftp/FTPListParse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 100000;
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The values index the five slots of listings, so a new format needs a larger array as well as a
// case in the switch.
enum class Format { Unix, MsDos, Vms, Eplf, Mlsd };

// A listing as a scanner's server would give it: files of all sizes, some
// folders and links, times this year and years for older entries.
const std::vector<std::string>& listing(Format format)
{
    // One slot per format, filled on first use and kept, so repeated calls by the benchmark
    // library do not generate the lines again.
    static std::vector<std::string> listings[5];
    std::vector<std::string>& lines = listings[static_cast<int>(format)];
    if (!lines.empty())
        return lines;
    // Every format starts from the same seed and draws twice per line, so line i has the same r
    // and the same size in all of them.
    std::mt19937 rng(7);
    char buffer[256];
    for (int i = 0; i < kLines; ++i) {
        const unsigned r = rng();
        // Sizes stay below 6,000,000,000. Many exceed 32 bits, so the parser has to read them as
        // 64-bit numbers, and all fit the ten-character column of the UNIX lines.
        const unsigned long long size = (static_cast<unsigned long long>(rng()) << 8) % 6000000000ULL;
        const char* month = kMonths[r % 12];
        // Days end at 28 so that each is valid in every month. The shift comes before the cast,
        // which keeps the value non-negative. For r = 1000 the month is May, the day 1 + 62 % 28 =
        // 7, the hour 1 and the minute 0.
        const int day = 1 + static_cast<int>(r >> 4) % 28;
        const int hour = static_cast<int>(r >> 9) % 24, minute = static_cast<int>(r >> 14) % 60;
        switch (format) {
        case Format::Unix:
            // About one line in ten is a folder and one in ten a link. Folders carry a year and
            // the others a time, so both date forms occur. r = 1000 gives a folder dated "May  7
            // 2016".
            if (r % 10 == 0)
                std::snprintf(buffer, sizeof buffer,
                              "drwxr-xr-x   %u scan     survey        4096 %s %2d  %d station_%06d", 2 + r % 9, month,
                              day, 2000 + static_cast<int>(r % 24), i);
            else if (r % 10 == 1)
                std::snprintf(buffer, sizeof buffer,
                              "lrwxrwxrwx   1 scan     survey          12 %s %2d %02d:%02d latest_%d -> scan_%06d.e57",
                              month, day, hour, minute, i, i);
            else
                std::snprintf(buffer, sizeof buffer,
                              "-rw-r--r--   1 scan     survey  %10llu %s %2d %02d:%02d scan_%06d.e57", size, month, day,
                              hour, minute, i);
            break;
        case Format::MsDos:
            // 1 + hour % 12 gives the hours 1 to 12 of a twelve-hour clock; AM or PM comes from
            // the lowest bit of r, independent of the hour.
            std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d  %02d:%02d%s  %20llu scan_%06d.e57",
                          1 + static_cast<int>(r % 12), day, static_cast<int>(r % 100), 1 + hour % 12, minute,
                          (r & 1) ? "PM" : "AM", size, i);
            break;
        case Format::Vms:
            // The size appears as a pair of block counts of 512 bytes, the second one higher: 1024
            // bytes become 2/3. The minute also serves as the seconds.
            std::snprintf(buffer, sizeof buffer,
                          "SCAN_%06d.E57;1   %llu/%llu   %2d-%s-%d %02d:%02d:%02d  [SCAN,OWNER]  (RWED,RWED,RE,)", i,
                          size / 512, size / 512 + 1, day, month, 1990 + static_cast<int>(r % 35), hour, minute,
                          minute);
            break;
        case Format::Mlsd:
            // modify is fourteen digits, year to second, with the minute used again for the
            // seconds. A single space ends the facts and starts the name.
            if (r % 10 == 0)
                std::snprintf(buffer, sizeof buffer,
                              "type=dir;modify=%d%02d%02d%02d%02d%02d;perm=flcdmpe;UNIX.mode=0755;"
                              "UNIX.owner=scan;UNIX.group=survey; station_%06d",
                              2000 + static_cast<int>(r % 24), 1 + static_cast<int>(r % 12), day, hour, minute, minute,
                              i);
            else
                std::snprintf(buffer, sizeof buffer,
                              "type=file;size=%llu;modify=%d%02d%02d%02d%02d%02d;perm=adfrw;"
                              "UNIX.mode=0644;UNIX.owner=scan;UNIX.group=survey;unique=803U%X; scan_%06d.e57",
                              size, 2000 + static_cast<int>(r % 24), 1 + static_cast<int>(r % 12), day, hour, minute,
                              minute, r, i);
            break;
        case Format::Eplf:
            // The m fact is a time in seconds since 1970, here from 800,000,000 to 1,699,999,999.
            // The tab separates the facts from the name.
            std::snprintf(buffer, sizeof buffer, "+i8388621.%d,m%u,r,s%llu,\tscan_%06d.e57", i,
                          800000000u + r % 900000000u, size, i);
            break;
        }
        lines.emplace_back(buffer);
    }
    return lines;
}

// Shared body of the five benchmarks: fetches the lines before timing, then parses the whole
// listing once per iteration.
void parseListing(benchmark::State& state, Format format)
{
    const std::vector<std::string>& lines = listing(format);
    nsFTP::CFTPFileStatus status;
    std::size_t accepted = 0;
    for (auto _ : state) {
        // A new parser for each pass, so nothing it may remember from one listing reaches the
        // next; its construction is spread over 100,000 lines.
        nsFTP::CFTPListParse parser;
        for (const std::string& line : lines)
            accepted += format == Format::Mlsd ? parser.ParseMlsd(status, line) : parser.Parse(status, line);
        benchmark::DoNotOptimize(status);
    }
    // Every line of every pass must be accepted, 300,000 for three passes. Otherwise a parser that
    // gives up early would look fast.
    if (accepted != static_cast<std::size_t>(state.iterations()) * lines.size())
        state.SkipWithError("the parser rejected a line of the generated listing");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void BM_ParseUnix(benchmark::State& state)
{
    parseListing(state, Format::Unix);
}
void BM_ParseMsDos(benchmark::State& state)
{
    parseListing(state, Format::MsDos);
}
void BM_ParseVms(benchmark::State& state)
{
    parseListing(state, Format::Vms);
}
void BM_ParseEplf(benchmark::State& state)
{
    parseListing(state, Format::Eplf);
}
void BM_ParseMlsd(benchmark::State& state)
{
    parseListing(state, Format::Mlsd);
}

} // namespace

BENCHMARK(BM_ParseUnix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMsDos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEplf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMlsd)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
