// The libgd image that a plot owns, its GIF encoding, and text for libgd's
// TrueType renderer. Internal: libgd stays out of the public headers.
#pragma once

#include <gd.h>

#include <cstddef>
#include <memory>
#include <string>

namespace tarntools::plot {

// Owns one libgd image; destroys it when it goes. Neither copied nor moved:
// plots hold it by unique_ptr, so one image always has exactly one owner.
class GdImage
{
public:
    // Null when libgd cannot make the image (a width or height that is not
    // positive, or not enough memory).
    static std::unique_ptr<GdImage> createPalette(int width, int height);
    static std::unique_ptr<GdImage> createTrueColor(int width, int height);

    ~GdImage();
    GdImage(const GdImage&) = delete;
    GdImage& operator=(const GdImage&) = delete;

    gdImagePtr get() const { return image_; }

private:
    explicit GdImage(gdImagePtr image) : image_(image) {}

    gdImagePtr image_;
};

// The GIF encoding of an image, released with gdFree when it goes. A
// true-colour image of at most 256 colours keeps them exactly; one of more is
// reduced by libgd.
class GifBytes
{
public:
    explicit GifBytes(gdImagePtr image);
    ~GifBytes();
    GifBytes(const GifBytes&) = delete;
    GifBytes& operator=(const GifBytes&) = delete;

    // Null (and size 0) when libgd could not encode the image.
    const void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// libgd's TrueType renderer reads UTF-8. Converts narrow text (the process's
// code page) to UTF-8, keeping at most maxCharacters characters; 0 keeps all.
std::string textForTrueType(const char* text, std::size_t maxCharacters);

// libgd's bitmap fonts draw one glyph per byte, in ISO-8859-2. Converts narrow
// text (the process's code page) to that set, one byte per character; a
// character the set lacks becomes '?'.
std::string textForBitmapFont(const char* text);

} // namespace tarntools::plot
