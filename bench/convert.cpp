// UTF-16 <-> UTF-8 conversion over 64 MiB of text, against iconv converting the
// same text in the same run and memcpy of the same bytes as the ceiling.
// Compare the rates of one run with each other, not across runs.
#include <tarntools/core/TarnConvert.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iconv.h>
#include <random>
#include <string>

namespace {

// 64u << 20 is 67,108,864. The generator stops at the first character that reaches this count, so
// mixed text can run up to two bytes over it: from 67,108,863 a three-byte character leads to
// 67,108,866.
constexpr std::size_t kTextBytes = 64u << 20;

enum class Text { Ascii, Mixed };

// 64 MiB of UTF-8: pure ASCII, or 70 % ASCII, 25 % U+0080-U+07FF, 5 % U+0800-U+FFFF
// (by characters, surrogates left out), as wide text and as UTF-8.
struct Sample {
    // One wchar_t per character: nothing above U+FFFF and no surrogate is generated, so size() is
    // also the number of UTF-16 units.
    std::wstring wide;
    std::string utf8;
};

// Builds the text on the first request for its kind and hands out the same object afterwards; a
// non-empty wide marks a slot as filled. The benchmarks call it before their timed loop, so
// generation is not measured.
const Sample& sample(Text kind)
{
    static Sample samples[2];
    Sample& s = samples[kind == Text::Ascii ? 0 : 1];
    if (!s.wide.empty())
        return s;
    // The fixed seed gives every run the same text, which keeps the iteration cost steady.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, 99);
    std::size_t bytes = 0;
    while (bytes < kTextBytes) {
        // Pure ASCII takes p = 0, which always lands in the first branch.
        const int p = kind == Text::Ascii ? 0 : pick(rng);
        wchar_t c;
        if (p < 70) {
            // Gives 0x20 to 0x7E, the printable characters, since the remainder is at most 0x5E.
            c = static_cast<wchar_t>(0x20 + rng() % 0x5F);
            bytes += 1;
        } else if (p < 95) {
            c = static_cast<wchar_t>(0x80 + rng() % 0x780);
            bytes += 2;
        } else {
            // The draw covers 0x800 to 0xFFFF and is repeated for surrogates, because a lone one
            // has no valid UTF-8 form and would make iconv stop.
            do
                c = static_cast<wchar_t>(0x800 + rng() % 0xF800);
            while (c >= 0xD800 && c <= 0xDFFF);
            bytes += 3;
        }
        s.wide.push_back(c);
    }
    tarnsdll::TarnConvert::UTF16_to_UTF8(s.wide, s.utf8);
    return s;
}

// Both directions count UTF-8 bytes, whatever the width of the wide text, so a converter, its
// iconv peer and memcpy share one scale.
void setRate(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Utf16ToUtf8(benchmark::State& state, Text kind)
{
    const Sample& s = sample(kind);
    std::string out;
    for (auto _ : state) {
        tarnsdll::TarnConvert::UTF16_to_UTF8(s.wide, out);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, s.utf8.size());
}

void BM_Utf8ToUtf16(benchmark::State& state, Text kind)
{
    const Sample& s = sample(kind);
    std::wstring out;
    for (auto _ : state) {
        tarnsdll::TarnConvert::UTF8_to_UTF16(s.utf8, out);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, s.utf8.size());
}

// iconv between UTF-8 and UTF-16LE, the wide text handed over as 16-bit units.
void BM_IconvUtf16ToUtf8(benchmark::State& state, Text kind)
{
    const Sample& s = sample(kind);
    // Narrows each wchar_t to 16 bits outside the timed loop. Nothing is lost, as each character
    // fits one unit: U+20AC stays 0x20AC.
    std::u16string units(s.wide.begin(), s.wide.end());
    std::string out(s.utf8.size(), '\0');
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        // iconv advances both pointers and lowers both counts, so all four have to be set afresh
        // for each pass.
        char* in = reinterpret_cast<char*>(units.data());
        std::size_t inLeft = units.size() * 2;
        char* dst = out.data();
        std::size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &dst, &outLeft);
        benchmark::DoNotOptimize(out.data());
        // Input left over means that iconv met a sequence it could not convert or ran out of room;
        // such a run must not report a rate.
        if (inLeft != 0)
            state.SkipWithError("iconv stopped early");
    }
    iconv_close(cd);
    setRate(state, s.utf8.size());
}

void BM_IconvUtf8ToUtf16(benchmark::State& state, Text kind)
{
    const Sample& s = sample(kind);
    // One unit per character is exactly enough, because naming the byte order in "UTF-16LE" keeps
    // iconv from writing a byte order mark.
    std::u16string out(s.wide.size(), u'\0');
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        char* in = const_cast<char*>(s.utf8.data());
        std::size_t inLeft = s.utf8.size();
        char* dst = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size() * 2;
        iconv(cd, &in, &inLeft, &dst, &outLeft);
        benchmark::DoNotOptimize(out.data());
        if (inLeft != 0)
            state.SkipWithError("iconv stopped early");
    }
    iconv_close(cd);
    setRate(state, s.utf8.size());
}

void BM_Memcpy(benchmark::State& state, Text kind)
{
    const Sample& s = sample(kind);
    std::string out(s.utf8.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), s.utf8.data(), s.utf8.size());
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, s.utf8.size());
}

} // namespace

// The captured name becomes part of the benchmark's name, and each converter is registered next to
// its iconv peer for the same text.
BENCHMARK_CAPTURE(BM_Utf16ToUtf8, ascii, Text::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IconvUtf16ToUtf8, ascii, Text::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16, ascii, Text::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IconvUtf8ToUtf16, ascii, Text::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, ascii, Text::Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf16ToUtf8, mixed, Text::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IconvUtf16ToUtf8, mixed, Text::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16, mixed, Text::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IconvUtf8ToUtf16, mixed, Text::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, mixed, Text::Mixed)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
