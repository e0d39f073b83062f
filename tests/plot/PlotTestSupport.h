// Support for the plot tests: GIFs read back by Pillow (not by libgd), and the
// TrueType font the plots expect beside the program.
#pragma once

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace plottest {

using Rgb = std::array<int, 3>;

inline Rgb rgbOf(int value)
{
    return {(value >> 16) & 255, (value >> 8) & 255, value & 255};
}

// A GIF as an independent decoder sees it.
struct Gif {
    int width = 0;
    int height = 0;
    int transparency = -1;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> pixels; // palette indices, row by row

    int index(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
    Rgb rgb(int x, int y) const { return palette.at(static_cast<std::size_t>(index(x, y))); }
    bool is(int x, int y, int value) const { return rgb(x, y) == rgbOf(value); }
    // Pixels of the given colour in the rectangle [x0, x1) x [y0, y1).
    // The rectangle is cut to the image.
    int count(int value, int x0, int y0, int x1, int y1) const
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width);
        y1 = std::min(y1, height);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += is(x, y, value);
        return n;
    }
    int count(int value) const { return count(value, 0, 0, width, height); }
    // Pixels that differ from the given colour in the rectangle.
};

// Reads a GIF with /usr/bin/python3 and Pillow; fails the test when it cannot.
inline Gif readGif(const std::string& path)
{
    testsupport::TempDir scratch;
    const std::string raw = scratch / "pixels.raw";
    const auto r = testsupport::run("/usr/bin/python3 " +
                                    testsupport::quote(std::string(TEST_SOURCE_DIR) + "/readgif.py") + " " +
                                    testsupport::quote(path) + " " + testsupport::quote(raw));
    Gif gif;
    EXPECT_EQ(r.exitCode, 0) << "Pillow could not read " << path << ": " << r.err;
    if (r.exitCode != 0)
        return gif;
    std::istringstream in(r.out);
    std::string word;
    int entries = 0;
    in >> word >> gif.width >> gif.height >> word >> gif.transparency >> word >> entries;
    for (int i = 0; i < entries; ++i) {
        Rgb c;
        in >> c[0] >> c[1] >> c[2];
        gif.palette.push_back(c);
    }
    const std::string bytes = testsupport::readFile(raw);
    gif.pixels.assign(bytes.begin(), bytes.end());
    EXPECT_EQ(gif.pixels.size(), static_cast<std::size_t>(gif.width) * gif.height);
    return gif;
}

// A name in FileName's canonical form, '/' between its elements, as the plots
// and tarntool hand a name back (the temporary folder's name has the system's
// separators, backslashes on Windows).
inline std::string canonicalName(const std::string& name)
{
    return std::filesystem::path(name).generic_string();
}

inline std::wstring canonicalWideName(const std::string& name)
{
    return std::filesystem::path(name).generic_wstring();
}

// The folder of this test program, where the plots look for times.ttf (the
// platform layer's name of the running program, as the plots find it).
inline std::filesystem::path programFolder()
{
    return std::filesystem::path(tarntools::platform::executableName()).parent_path();
}

// Debian's file; the Windows test programs see it on Wine's drive of the root.
#ifdef _WIN32
const char* const kLiberationSerif = "Z:/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
#else
const char* const kLiberationSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
#endif

// Copies Liberation Serif beside the test program as times.ttf (fonts-liberation
// is a dependency of the test suite: a missing font fails the test).
inline void installFont()
{
    const auto target = programFolder() / "times.ttf";
    ASSERT_TRUE(std::filesystem::exists(kLiberationSerif)) << "fonts-liberation is missing";
    std::error_code ec;
    if (std::filesystem::exists(target, ec) &&
        std::filesystem::file_size(target, ec) == std::filesystem::file_size(kLiberationSerif, ec))
        return;
    // The tests run in parallel processes: copy under a name of this process,
    // then rename, so that no test ever reads a half-written font.
    auto part = target;
    part += "." + std::to_string(getpid());
    std::filesystem::copy_file(kLiberationSerif, part, std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::rename(part, target, ec);
    ASSERT_FALSE(ec) << ec.message();
}

} // namespace plottest
