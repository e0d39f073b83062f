// Storing and loading undo files of 10,000 and 100,000 steps (every tenth step
// a group of five members): time and peak heap. Both should grow linearly, so
// compare the 100,000 figures with the 10,000 ones of the same run.
#include <tarntools/core/TarnConvert.h>
#include <tarntools/undo/UndoContainer.h>
#include <tarntools/undo/UndoItem.h>
#include <tarntools/undo/UndoItemFactory.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

// ------------------------------------------------ heap in use, and its peak
namespace {

// Bytes held through the operators below, counted by usable block size. Atomic, because any thread
// may allocate.
std::atomic<std::size_t> inUse{0};
// Highest inUse since a benchmark last set it; the benchmarks lower it to the current use before
// each measured call.
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t n)
{
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null; hence the one byte.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr)
        throw std::bad_alloc();
    // Counts the block's usable size, not n, because release can ask for the same figure again
    // without storing it. A request for 20 bytes may thus count as 24.
    const std::size_t now = inUse += malloc_usable_size(p);
    std::size_t seen = peak.load();
    // A failed exchange reloads seen. With now = 500 and seen = 400, another thread setting 450
    // leads to a second try, while 600 ends the loop, as the peak is already higher.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void release(void* p) noexcept
{
    if (p == nullptr)
        return;
    // The size must be read before free, after which the block may no longer be queried.
    inUse -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

// Replacing the global operators counts allocations by new throughout the program, the standard
// containers included. Memory taken directly with malloc is not counted.
void* operator new(std::size_t n)
{
    return allocate(n);
}
void* operator new[](std::size_t n)
{
    return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    // This form reports failure as null, so the exception from allocate has to end here.
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept
{
    return operator new(n, t);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
// The size argument is not needed: release subtracts what allocate added, which can be more than
// the size requested.
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

namespace {

using tarntools::UndoAttributes;
using tarntools::UndoContainer;

// A typical change of the application: a point moved, with its old place.
class MovePoint : public tarntools::BaseUndoItem
{
public:
    // Must match the name given to the factory and the name attribute in the text that
    // BM_Load16MiB builds.
    std::wstring getId() override { return L"MovePoint"; }
    void setUndoAttributes(UndoAttributes& attrs) override { attrs_ = attrs; }
    // Adds to attrs instead of assigning, so entries that the caller has already put there stay.
    void getUndoAttributes(UndoAttributes& attrs) override { attrs.insert(attrs_.begin(), attrs_.end()); }
    // Empty because the benchmarks store and load but do not undo.
    void undoItem() override {}

    UndoAttributes attrs_;
};

std::shared_ptr<MovePoint> point(int i)
{
    auto p = std::make_shared<MovePoint>();
    // to_wstring writes six decimals, so i = 8 gives x = "1001.000000" and y = "-12.500000". The
    // layer name holds characters of two and three UTF-8 bytes, so conversion beyond ASCII is part
    // of the work.
    p->attrs_ = {{"message", L"Move point " + std::to_wstring(i)},
                 {"x", std::to_wstring(1000.0 + i * 0.125)},
                 {"y", std::to_wstring(-20.5 + i)},
                 {"layer", L"Fa\u00e7ade \u20ac"}};
    return p;
}

// Every tenth step is a transaction of five, so 10,000 steps hold 9,000 single items and 1,000
// groups, 14,000 items in all. Step 9 uses the points 90 to 94.
void fill(UndoContainer& c, int steps)
{
    c.setMaxUndo(-1);
    for (int i = 0; i < steps; ++i) {
        if (i % 10 == 9) {
            c.openTransaction(L"Move five points");
            for (int m = 0; m < 5; ++m)
                c.addUndoItem(point(i * 10 + m));
            c.closeTransaction();
        } else {
            c.addUndoItem(point(i));
        }
    }
}

// The process id keeps parallel runs apart and the step count keeps the sizes apart. BM_Store and
// BM_Load share names, which works because each writes its own file first and removes it at the
// end.
std::wstring scratchFile(int steps)
{
    const std::string name = "/tmp/bench_undo_" + std::to_string(::getpid()) + "_" + std::to_string(steps) + ".xml";
    std::wstring w;
    tarnsdll::TarnConvert::UTF8_to_UTF16(name, w);
    return w;
}

std::string narrow(const std::wstring& w)
{
    std::string s;
    tarnsdll::TarnConvert::UTF16_to_UTF8(w, s);
    return s;
}

void report(benchmark::State& state, std::size_t peakBytes)
{
    state.counters["peak_MiB"] = static_cast<double>(peakBytes) / (1024.0 * 1024.0);
    // Counts a group as one step. kIsRate divides the total by the measured time.
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                   benchmark::Counter::kIsRate);
}

void BM_Store(benchmark::State& state)
{
    const int steps = static_cast<int>(state.range(0));
    UndoContainer c;
    fill(c, steps);
    const std::wstring file = scratchFile(steps);
    std::size_t peakBytes = 0;
    for (auto _ : state) {
        const std::size_t before = inUse;
        // Starting the peak at the current use makes peak - before the extra heap of this one
        // store, without the container's own items. The peak cannot fall below before, so the
        // subtraction does not wrap.
        peak = before;
        if (!c.storeUndoItems(file))
            state.SkipWithError("store failed");
        peakBytes = std::max(peakBytes, peak - before);
    }
    report(state, peakBytes);
    std::remove(narrow(file).c_str());
}

void BM_Load(benchmark::State& state)
{
    const int steps = static_cast<int>(state.range(0));
    // The creator is registered before any load so that the factory can make items of this name.
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(L"MovePoint",
                                                                       [] { return std::make_shared<MovePoint>(); });
    const std::wstring file = scratchFile(steps);
    {
        // The block destroys the source container before measuring starts; only its file is needed
        // from here on.
        UndoContainer source;
        fill(source, steps);
        if (!source.storeUndoItems(file))
            state.SkipWithError("store failed");
    }
    UndoContainer c;
    c.setMaxUndo(-1);
    std::size_t peakBytes = 0;
    for (auto _ : state) {
        // Emptying comes before the baseline is taken, so the previous iteration's items do not
        // count in it. Its time is still part of the iteration.
        c.reset();
        const std::size_t before = inUse;
        peak = before;
        // canUndo also catches a load that reports success but leaves nothing to undo.
        if (!c.loadUndoItems(file) || !c.canUndo())
            state.SkipWithError("load failed");
        peakBytes = std::max(peakBytes, peak - before);
    }
    report(state, peakBytes);
    std::remove(narrow(file).c_str());
}

// Files of 16 MiB that nobody stored: ordinary steps (the peer), one element
// with as many attributes as fit (refused as malformed before it is parsed),
// and steps with the 256 attributes an element may have. Loading each must
// take a few seconds at most; compare the hostile shapes with the ordinary one.
enum Shape { kOrdinarySteps, kOneElementAllAttributes, kStepsOf256Attributes };

void BM_Load16MiB(benchmark::State& state)
{
    constexpr std::size_t kSize = 16u << 20;
    const auto shape = static_cast<Shape>(state.range(0));
    std::string text = "<UndoList>";
    // Fixed before the loop because the size check includes it. The single-element shape also has
    // to close the tag it leaves open.
    const std::string end = shape == kOneElementAllAttributes ? " /></UndoList>" : "</UndoList>";
    if (shape == kOneElementAllAttributes)
        text += "<Undo name=\"MovePoint\"";
    // Stops once less than 64 * 256 = 16,384 bytes are left, room enough for the largest piece
    // added in one turn, a step of 256 attributes. The text therefore ends just under 16 MiB.
    for (int i = 0; text.size() + end.size() + 64 * 256 < kSize; ++i) {
        const std::string n = std::to_string(i);
        if (shape == kOrdinarySteps) {
            text += "<Undo name=\"MovePoint\" message=\"Move point " + n + "\" x=\"" + n + ".125\" y=\"-20.5\" />";
        } else if (shape == kOneElementAllAttributes) {
            // The counter is part of the name, so no attribute name repeats within the element.
            text += " a" + n + "=\"" + n + "\"";
        } else {
            text += "<Undo name=\"MovePoint\"";
            // 255 numbered attributes and the name make 256.
            for (int a = 1; a < 256; ++a)
                text += " a" + std::to_string(a) + "=\"" + n + "\"";
            text += " />";
        }
    }
    text += end;
    tarntools::UndoItemFactory::getInstance()->registerUndoItemCreator(L"MovePoint",
                                                                       [] { return std::make_shared<MovePoint>(); });
    // Gives -1, -2 and -3 for the three shapes, which cannot collide with the positive step counts
    // of the other benchmarks.
    const std::wstring file = scratchFile(-static_cast<int>(shape) - 1);
    const std::string name = narrow(file);
    if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    UndoContainer c;
    c.setMaxUndo(-1);
    for (auto _ : state) {
        const bool loaded = c.loadUndoItems(file);
        // The single-element shape has to be refused and the other two loaded; any other outcome
        // voids the timing.
        if (loaded != (shape != kOneElementAllAttributes))
            state.SkipWithError("unexpected load result");
    }
    state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * text.size()) / (1 << 20),
                                                 benchmark::Counter::kIsRate);
    std::remove(name.c_str());
}

} // namespace

// DenseRange includes both ends, so the three shapes appear as 0, 1 and 2 in the benchmark names.
BENCHMARK(BM_Load16MiB)->DenseRange(kOrdinarySteps, kStepsOf256Attributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Store)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
