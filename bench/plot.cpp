// A 1100 x 1100 APlot with ten line slots of 10,000 points each, a labelled grid
// and a title, drawn and saved as GIF; beside it the parts of that work (drawing
// alone, libgd's GIF encoder alone on the same image) so that the encoder's
// share can be read off one run. Compare the figures of one run with each other.
#include <tarntools/plot/APlot.h>
#include <tarntools/plot/Plot.h>

#include <benchmark/benchmark.h>

#include <gd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSlots = 10;
constexpr int kPoints = 10000;

const int kColours[kSlots] = {0xFF0000, 0x0000FF, 0x008000, 0xFF00FF, 0x008080,
                              0x800000, 0x000080, 0x808000, 0x800080, 0x000000};

std::string outputPath()
{
    return (std::filesystem::temp_directory_path() / ("bench-plot-" + std::to_string(getpid()) + ".gif")).string();
}

void draw(APlot& plot)
{
    for (int s = 0; s < kSlots; ++s)
        plot.LineDef(s, kColours[s]);
    plot.Create(1000, 1000, 100, 100, false);
    plot.Grid(30, 1, true, 0xC0C0C0);
    plot.String(180, 4.9, "Ten slots of 10000 points", 0x000000, 1, 4);
    for (int s = 0; s < kSlots; ++s)
        for (int i = 0; i < kPoints; ++i) {
            const double x = i * 360.0 / (kPoints - 1);
            plot.Line(s, x, 4 * std::sin((x + 36 * s) * 3.14159265358979 / 180 * (1 + s % 3)) * (1 - s * 0.05));
        }
}

void BM_DrawAndSave(benchmark::State& state)
{
    const std::string path = outputPath();
    for (auto _ : state) {
        APlot plot;
        draw(plot);
        if (!plot.Save(path, 0))
            state.SkipWithError("Save failed");
    }
    std::remove(path.c_str());
}

void BM_DrawOnly(benchmark::State& state)
{
    for (auto _ : state) {
        APlot plot;
        draw(plot);
        benchmark::DoNotOptimize(plot.Ok());
    }
}

// libgd's GIF encoder on an image of the same size and of similar content (the
// encoder's time depends on the pixels: its LZW coder sees the lines).
void BM_GifEncoderOnly(benchmark::State& state)
{
    const std::string path = outputPath();
    APlot plot;
    draw(plot);
    plot.Save(path, 0);
    FILE* in = std::fopen(path.c_str(), "rb");
    gdImagePtr image = in ? gdImageCreateFromGif(in) : nullptr;
    if (in)
        std::fclose(in);
    std::remove(path.c_str());
    if (!image) {
        state.SkipWithError("cannot read the GIF back");
        return;
    }
    for (auto _ : state) {
        int size = 0;
        void* data = gdImageGifPtr(image, &size);
        benchmark::DoNotOptimize(data);
        gdFree(data);
    }
    gdImageDestroy(image);
}

} // namespace

BENCHMARK(BM_DrawAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifEncoderOnly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
