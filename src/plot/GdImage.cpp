// The libgd image of a plot, its GIF encoding, and TrueType text.
#include "plot/GdImage.h"

#include "platform/Text.h"

#include <cstring>

namespace tarntools::plot {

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

GifBytes::GifBytes(gdImagePtr image)
{
    int size = 0;
    data_ = image ? gdImageGifPtr(image, &size) : nullptr;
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
            const bool pair = units[end] >= 0xD800 && units[end] <= 0xDBFF && end + 1 < units.size()
                              && units[end + 1] >= 0xDC00 && units[end + 1] <= 0xDFFF;
            end += pair ? 2 : 1;
        }
        units.resize(end);
    }
    std::string utf8;
    platform::encodeFromUtf16(units.data(), units.size(), "UTF-8", utf8);
    return utf8;
}

} // namespace tarntools::plot
