// The libgd image of a plot, its GIF encoding, and TrueType text.
#include "plot/GdImage.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tarntools::plot {
namespace {

// The character set of every bitmap font libgd ships (tiny, small, large,
// giant): their glyphs were made from the X fonts of that encoding.
const char* const kBitmapFontCharset = "ISO-8859-2";

} // namespace

std::unique_ptr<GdImage> GdImage::createPalette(int width, int height)
{
    // Checked here so that libgd prints no warning for a refused size.
    if (width <= 0 || height <= 0)
        return nullptr;
    gdImagePtr image = gdImageCreate(width, height);
    return image ? std::unique_ptr<GdImage>(new GdImage(image)) : nullptr;
}

std::unique_ptr<GdImage> GdImage::createTrueColor(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    gdImagePtr image = gdImageCreateTrueColor(width, height);
    return image ? std::unique_ptr<GdImage>(new GdImage(image)) : nullptr;
}

GdImage::~GdImage()
{
    gdImageDestroy(image_);
}

namespace {

constexpr int kGifColours = 256;

// A palette copy of a true-colour image that holds its colours exactly, or null
// when it has more than a GIF can hold. libgd's own reduction, which the GIF
// encoder applies to a true-colour image, shifts even a plain white to
// (252, 254, 252); plots use few colours, so they keep them exactly.
std::unique_ptr<GdImage> exactPalette(gdImagePtr image)
{
    const int width = gdImageSX(image), height = gdImageSY(image);
    std::unordered_map<int, int> indexOf;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int rgb = gdImageTrueColorPixel(image, x, y) & 0xFFFFFF;
            if (indexOf.emplace(rgb, static_cast<int>(indexOf.size())).second && indexOf.size() > kGifColours)
                return nullptr;
        }
    auto copy = GdImage::createPalette(width, height);
    if (!copy)
        return nullptr;
    gdImagePtr palette = copy->get();
    std::vector<int> byIndex(indexOf.size());
    for (const auto& [rgb, index] : indexOf)
        byIndex[static_cast<std::size_t>(index)] = rgb;
    for (int rgb : byIndex)
        gdImageColorAllocate(palette, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            gdImageSetPixel(palette, x, y, indexOf[gdImageTrueColorPixel(image, x, y) & 0xFFFFFF]);
    const int transparent = gdImageGetTransparent(image);
    if (transparent >= 0) {
        const auto found = indexOf.find(transparent & 0xFFFFFF);
        if (found != indexOf.end())
            gdImageColorTransparent(palette, found->second);
    }
    return copy;
}

} // namespace

GifBytes::GifBytes(gdImagePtr image)
{
    int size = 0;
    std::unique_ptr<GdImage> exact;
    if (image && gdImageTrueColor(image))
        exact = exactPalette(image);
    data_ = image ? gdImageGifPtr(exact ? exact->get() : image, &size) : nullptr;
    if (data_ && size > 0)
        size_ = static_cast<std::size_t>(size);
    else if (data_) {
        gdFree(data_);
        data_ = nullptr;
    }
}

GifBytes::~GifBytes()
{
    if (data_)
        gdFree(data_);
}

std::string textForTrueType(const char* text, std::size_t maxCharacters)
{
    std::wstring units;
    platform::decodeToUtf16(text, std::strlen(text), platform::narrowCodePage(), units);
    if (maxCharacters > 0) {
        // Count characters, not UTF-16 units: a surrogate pair is one character.
        std::size_t end = 0;
        for (std::size_t characters = 0; end < units.size() && characters < maxCharacters; ++characters) {
            const bool pair = units[end] >= 0xD800 && units[end] <= 0xDBFF && end + 1 < units.size() &&
                              units[end + 1] >= 0xDC00 && units[end + 1] <= 0xDFFF;
            end += pair ? 2 : 1;
        }
        units.resize(end);
    }
    std::string utf8;
    platform::encodeFromUtf16(units.data(), units.size(), "UTF-8", utf8);
    return utf8;
}

std::string textForBitmapFont(const char* text)
{
    const std::size_t n = std::strlen(text);
    if (std::all_of(text, text + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text, n);
    std::wstring units;
    platform::decodeToUtf16(text, n, platform::narrowCodePage(), units);
    std::string glyphs;
    platform::encodeFromUtf16(units.data(), units.size(), kBitmapFontCharset, glyphs);
    return glyphs;
}

} // namespace tarntools::plot
