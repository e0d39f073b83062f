// A drawing of 1,000,000 labelled points and one 1,000,000-vertex polyline:
// DxfFileWriter against writing the same bytes with plain fprintf in the same
// run, and python3-ezdxf writing the same drawing once as the peer. The
// writer's runs also report their peak memory (peak resident set during the
// writer's life, above what the process held before) against the size of the
// points as the writer holds them and as the caller holds them.
// Compare the figures of one run with each other, not across runs.
#include <tarntools/core/TarnConvert.h>
#include <tarntools/dxf/DxfFileWriter.h>
#include <tarntools/units/TarnUnits.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using tarntools::DxfFileWriter;
using tarntools::TarnVec3dDxf;

constexpr std::size_t kPoints = 1000000;
constexpr std::size_t kVertices = 1000000;
const char* const kScanLayer = "Scan";
const char* const kLineLayer = "Line";
constexpr int kScanColour = 3;
constexpr int kLineColour = 5;
// An absolute path, so the interpreter does not depend on PATH.
const char* const kPython = "/usr/bin/python3";

struct Sample {
    std::vector<TarnVec3dDxf> points; // labelled
    std::vector<TarnVec3dDxf> line;   // the polyline's vertices
};

// Filled on first use and shared by all writers, so they get identical input. Points are labelled
// P0 to P999999; the polyline's vertices have empty labels.
const Sample& sample()
{
    static Sample s;
    if (!s.points.empty())
        return s;
    // The fixed seed repeats the drawing from run to run. Braced initialisers are evaluated left
    // to right, so x, y and z take their random numbers in that order.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
    s.points.reserve(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i)
        s.points.push_back({"P" + std::to_string(i), false, coordinate(rng), coordinate(rng), coordinate(rng)});
    s.line.reserve(kVertices);
    for (std::size_t i = 0; i < kVertices; ++i)
        s.line.push_back({"", false, coordinate(rng), coordinate(rng), coordinate(rng)});
    return s;
}

// Creates the scratch folder once, on the first call. The random suffix keeps two runs at the same
// time out of each other's files, and cleanUp removes the whole folder at the end.
const std::filesystem::path& folder()
{
    static const std::filesystem::path f = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("tarntools-bench-dxf-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return f;
}

std::string target(const char* name)
{
    return (folder() / name).string();
}

std::wstring wide(const std::string& path)
{
    std::wstring w;
    return tarnsdll::TarnConvert::CP_to_UTF16(path.c_str(), w);
}

// --- memory: the kernel's own peak-resident figure, reset before each run ---

std::size_t statusKiB(const std::string& key)
{
    // Reads the file word by word, so the key must include its colon. From "VmRSS: 1234 kB" the
    // key "VmRSS:" yields 1234; a key that is not found yields 0.
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            std::size_t kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

// Construct it right before the work to be measured. With a base of 500,000 KiB and a later high
// mark of 612,000 KiB, peakBytesAbove gives 112,000 * 1024 = 114,688,000 bytes.
struct PeakMeter {
    PeakMeter() : baseKiB(statusKiB("VmRSS:"))
    {
        // The temporary stream is closed at the end of this statement, so the reset reaches the
        // kernel before the measured work begins.
        std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM to the current size
    }
    // Converting to double before subtracting keeps a high mark below the base from wrapping round
    // as an unsigned number.
    double peakBytesAbove() const { return (double(statusKiB("VmHWM:")) - double(baseKiB)) * 1024.0; }
    std::size_t baseKiB;
};

void reportMemory(benchmark::State& state, double peak)
{
    const double entry = sizeof(TarnVec3dDxf);
    // With the present counts this is 3,000,000 entries against the caller's 2,000,000, so
    // peak_per_callers is always 1.5 times peak_per_held. sizeof covers the entry itself, not
    // memory it may point to.
    const double held = (2.0 * kPoints + kVertices) * entry; // points + textLabels + polyline
    const double callers = (double(kPoints) + kVertices) * entry;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["held_MB"] = held / 1e6;
    state.counters["peak_per_held"] = peak / held;
    state.counters["peak_per_callers"] = peak / callers;
}

// --- the peers ---

void writeWithWriter(const std::string& path)
{
    const Sample& s = sample();
    bool ok = false;
    // Nothing here saves or closes explicitly: the file has to be complete once the writer is
    // destroyed on return, because checkedOnce compares it straight afterwards.
    DxfFileWriter writer(wide(path), ok);
    writer.addLayer(kScanLayer, kScanColour);
    writer.addLayer(kLineLayer, kLineColour);
    writer.addPointsWithTextLabelsToLayer(s.points, kScanLayer);
    writer.addPolygonalLineToLayer(s.line, kLineLayer);
}

// The same drawing handed over one entry at a time. checkedOnce expects the same bytes as from the
// bulk calls, so the order of entities in the file must not follow the order of these calls'
// points and labels.
void writePointByPoint(const std::string& path)
{
    const Sample& s = sample();
    bool ok = false;
    DxfFileWriter writer(wide(path), ok);
    writer.addLayer(kScanLayer, kScanColour);
    writer.addLayer(kLineLayer, kLineColour);
    for (const TarnVec3dDxf& p : s.points)
        writer.addPointWithTextLabelToLayer(p, kScanLayer);
    for (const TarnVec3dDxf& v : s.line)
        writer.addPointToPolygonalLine(v, kLineLayer);
}

// The same bytes, written straight from the caller's points.
void writeWithFprintf(const std::string& path)
{
    const Sample& s = sample();
    // Only the polyline's vertices use this precision, taken from the metre unit, or from the
    // first unit when Units() is not positive. Points and labels are fixed at four decimals.
    const int decimals = units.Units() > 0 ? units.getMeterUnit().precision() : units[0].precision();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The 2 after group 70 goes with the two layers written by the next loop; a further layer has
    // to change both.
    std::fprintf(f, "0\r\nSECTION\r\n2\r\nTABLES\r\n0\r\nTABLE\r\n2\r\nLAYER\r\n70\r\n2\r\n");
    for (const auto& [name, colour] : {std::pair{kScanLayer, kScanColour}, std::pair{kLineLayer, kLineColour}})
        std::fprintf(f, "0\r\nLAYER\r\n2\r\n%s\r\n62\r\n%d\r\n6\r\nCONTINUOUS\r\n70\r\n0\r\n", name, colour);
    std::fprintf(f, "0\r\nENDTAB\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n");
    // All POINT entities come first and all TEXT entities after them. Merging the two loops would
    // give the same drawing but different bytes, and the comparison would fail.
    for (const TarnVec3dDxf& p : s.points)
        std::fprintf(f, "0\r\nPOINT\r\n8\r\n%s\r\n62\r\n%d\r\n10\r\n%.4f\r\n20\r\n%.4f\r\n30\r\n%.4f\r\n", kScanLayer,
                     kScanColour, p.x, p.y, p.z);
    for (const TarnVec3dDxf& p : s.points)
        std::fprintf(f,
                     "0\r\nTEXT\r\n8\r\n%s\r\n62\r\n0\r\n10\r\n%.4f\r\n20\r\n%.4f\r\n30\r\n%.4f\r\n"
                     "40\r\n0.1\r\n50\r\n0\r\n1\r\n%s\r\n",
                     kScanLayer, p.x, p.y, p.z, p.label.c_str());
    std::fprintf(f, "0\r\nPOLYLINE\r\n8\r\n%s\r\n62\r\n%d\r\n66\r\n1\r\n70\r\n8\r\n40\r\n0.003\r\n41\r\n0.003\r\n",
                 kLineLayer, kLineColour);
    // Each %.*f takes the number of decimals as an argument before its value, hence the
    // repetition.
    for (const TarnVec3dDxf& v : s.line)
        std::fprintf(f, "0\r\nVERTEX\r\n8\r\n%s\r\n10\r\n%.*f\r\n20\r\n%.*f\r\n30\r\n%.*f\r\n70\r\n32\r\n", kLineLayer,
                     decimals, v.x, decimals, v.y, decimals, v.z);
    std::fprintf(f, "0\r\nSEQEND\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    std::fclose(f);
}

// The form of std::equal with both ends given returns false for files of different length instead
// of reading past the shorter one.
bool sameBytes(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Writes the drawing in all three ways once per process, at the first benchmark that calls it, and
// keeps the verdict for the others. This also builds the sample before any timing.
// check-fprintf.dxf is deliberately left in place, since setBytes asks for its size; call this
// before setBytes.
void checkedOnce(benchmark::State& state)
{
    static const bool same = [] {
        writeWithWriter(target("check-writer.dxf"));
        writeWithFprintf(target("check-fprintf.dxf"));
        writePointByPoint(target("check-incremental.dxf"));
        const bool s = sameBytes(target("check-writer.dxf"), target("check-fprintf.dxf")) &&
                       sameBytes(target("check-incremental.dxf"), target("check-fprintf.dxf"));
        std::filesystem::remove(target("check-writer.dxf"));
        std::filesystem::remove(target("check-incremental.dxf"));
        return s;
    }();
    if (!same)
        state.SkipWithError("the peers did not write the same bytes");
}

void setBytes(benchmark::State& state)
{
    // All peers write the same bytes, so the size of the one check file serves every rate.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(target("check-fprintf.dxf"))));
}

void BM_DxfFileWriter(benchmark::State& state)
{
    checkedOnce(state);
    double peak = 0;
    for (auto _ : state) {
        // A new meter for each iteration resets the high mark. The sample already exists by now
        // and therefore counts as part of the base.
        PeakMeter meter;
        writeWithWriter(target("writer.dxf"));
        // The writer is gone by this point, but the kernel's high mark still holds the most it
        // used. The largest value over the iterations is reported.
        peak = std::max(peak, meter.peakBytesAbove());
    }
    reportMemory(state, peak);
    setBytes(state);
}

void BM_DxfFileWriterPointByPoint(benchmark::State& state)
{
    checkedOnce(state);
    double peak = 0;
    for (auto _ : state) {
        PeakMeter meter;
        writePointByPoint(target("incremental.dxf"));
        peak = std::max(peak, meter.peakBytesAbove());
    }
    reportMemory(state, peak);
    setBytes(state);
}

void BM_PlainFprintf(benchmark::State& state)
{
    checkedOnce(state);
    for (auto _ : state)
        writeWithFprintf(target("fprintf.dxf"));
    setBytes(state);
}

// python3-ezdxf building and saving the same drawing (interpreter start included).
void BM_Ezdxf(benchmark::State& state)
{
    // The script is looked up beside this source file through __FILE__, so the source tree must
    // still be where it was when the benchmark was built.
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "dxf_ezdxf.py").string();
    for (auto _ : state) {
        // The counts are passed on the command line so that the script's drawing follows kPoints
        // and kVertices.
        const std::string command = std::string(kPython) + " '" + script + "' '" + target("ezdxf.dxf") + "' " +
                                    std::to_string(kPoints) + " " + std::to_string(kVertices);
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("python3-ezdxf did not write the drawing");
    }
}

void cleanUp()
{
    // With an error_code, a failed removal does not throw, and the figures already printed stand.
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

} // namespace

// Real time counts waiting for the disk, which CPU time would leave out. For ezdxf it matters even
// more, as the work happens in a child process.
BENCHMARK(BM_DxfFileWriter)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_PlainFprintf)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_DxfFileWriterPointByPoint)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();
// One iteration is enough for the peer, whose whole run includes starting the interpreter.
BENCHMARK(BM_Ezdxf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to come after the benchmarks, because setBytes still needs a file from the folder.
    cleanUp();
    return 0;
}
