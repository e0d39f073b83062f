// The palette plot.
#include <tarntools/plot/Plot.h>

#include <tarntools/files/FileName.h>
#include <tarntools/files/FilePath.h>

#include "platform/FileAccess.h"
#include "plot/GdImage.h"
#include "plot/ImageName.h"
#include "plot/NamedColours.h"

#include <gdfontg.h>
#include <gdfontl.h>
#include <gdfonts.h>
#include <gdfontt.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>

using tarntools::plot::ColourTable;
using tarntools::plot::GdImage;

namespace {

// Draws on a libgd palette image, where a pixel holds a palette index, and saves the result as a
// GIF. Create or CreateGrayImage has to come first; without an image the drawing calls do nothing.
// Colours arrive as 0xRRGGBB and become indices through a table or, in cube mode, through libgd's
// nearest match. Those named indices are process-wide, so constructing or creating one plot
// rewrites them for the others too. Graph sets an origin offset that GSet, GLine and GGrid add
// before drawing, with y counted upwards, while the other calls take pixels from the top left.
const char* const kFontFile = "times.ttf";
const wchar_t* const kGifEnding = L".gif";
constexpr int kCubeMode = 64;
constexpr int kFirstTrueTypeFont = 5;
constexpr int kDefaultTrueTypeSize = 18;
constexpr std::size_t kTrueTypeCharacters = 22;
constexpr int kGreyLevels = 256;
constexpr int kCubeLevels[] = {0, 85, 170, 255};
constexpr int kLightGrey = 0xC0C0C0;
constexpr int kBlack = 0x000000;

// libgd's bitmap fonts by the numbers callers use, 1 to 4.
gdFontPtr bitmapFont(int font)
{
    switch (font) {
    case 1: return gdFontGetTiny();
    case 2: return gdFontGetSmall();
    case 3: return gdFontGetLarge();
    default: return gdFontGetGiant();
    }
}

// Clamps instead of wrapping, so a far-off text position stays far off on the same side rather
// than landing inside the image.
int toInt(long long v)
{
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// x moved left by a share of the text's width: (w * n) / 2 for centring, w * n for the end.
int shiftedLeft(int x, int charWidth, std::size_t n, bool half)
{
    // Multiplied in 64 bits, so a long text cannot overflow int. With x 100, charWidth 8 and n 5
    // the width is 40: centring starts at 80, right alignment at 60.
    const long long width = static_cast<long long>(charWidth) * static_cast<long long>(n);
    return toInt(static_cast<long long>(x) - (half ? width / 2 : width));
}

} // namespace

// The reset reaches beyond this object: it puts the indices of all plots back to 1 to 16, the
// values Create also arrives at on a fresh palette.
Plot::Plot()
{
    tarntools::plot::resetPaletteIndices();
}

Plot::~Plot() = default;

// The source loses its image but keeps its sizes, so its drawing calls turn into no-ops while Wd
// and Hg still answer.
Plot::Plot(Plot&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      graphX_(other.graphX_),
      graphY_(other.graphY_),
      colourMode_(other.colourMode_),
      image_(std::move(other.image_)),
      fontPath_(std::move(other.fontPath_))
{
    tarntools::plot::resetPaletteIndices();
}

// Frees the image held before, as the unique_ptr takes over the new one. The process-wide palette
// indices are left alone here, unlike in the move constructor.
Plot& Plot::operator=(Plot&& other) noexcept
{
    width_ = other.width_;
    height_ = other.height_;
    graphX_ = other.graphX_;
    graphY_ = other.graphY_;
    colourMode_ = other.colourMode_;
    image_ = std::move(other.image_);
    fontPath_ = std::move(other.fontPath_);
    return *this;
}

// Allocation order fixes the indices: background 0, named colours 1 to 16, then in cube mode 64
// more at 17 to 80, well below the 256 a palette holds. The sizes and the mode are stored before
// the image is made, so they change even when this returns false.
bool Plot::Create(int w, int h, int bg, bool transparent, int colours)
{
    width_ = w;
    height_ = h;
    colourMode_ = colours;
    image_ = GdImage::createPalette(w, h);
    if (!image_)
        return false;
    gdImagePtr im = image_->get();
    const int background = gdImageColorAllocate(im, (bg >> 16) & 255, (bg >> 8) & 255, bg & 255);
    if (transparent)
        gdImageColorTransparent(im, background);
    for (int c = 0; c < tarntools::plot::kNamedColourCount; ++c) {
        const auto colour = static_cast<tarntools::plot::NamedColour>(c);
        int r, g, b;
        tarntools::plot::allocatedRgb(colour, r, g, b);
        // The index libgd returns is recorded rather than assumed, because the table lookups hand
        // it straight to the drawing calls.
        tarntools::plot::setPaletteIndex(colour, gdImageColorAllocate(im, r, g, b));
    }
    if (colours == kCubeMode)
        for (int r : kCubeLevels)
            for (int g : kCubeLevels)
                for (int b : kCubeLevels)
                    if (gdImageColorAllocate(im, r, g, b) < 0)
                        return false;
    return true;
}

bool Plot::CreateGrayImage(int w, int h)
{
    width_ = w;
    height_ = h;
    image_ = GdImage::createPalette(w, h);
    if (!image_)
        return false;
    // Allocated in rising order on an empty palette, so grey level g sits at index g. SetGray
    // relies on this when it writes a grey value directly as a pixel.
    for (int g = 0; g < kGreyLevels; ++g)
        gdImageColorAllocate(image_->get(), g, g, g);
    return true;
}

void Plot::Destroy()
{
    image_.reset();
}

int Plot::Wd() const
{
    return width_;
}
int Plot::Hg() const
{
    return height_;
}
int Plot::W() const
{
    return width_ - graphX_;
}
int Plot::H() const
{
    return height_ - graphY_;
}

void Plot::Graph(int ox, int oy)
{
    graphX_ = ox;
    graphY_ = oy;
}

int Plot::Colors() const
{
    return tarntools::plot::kNamedColourCount;
}

// Takes a palette index, not a row of the colour table. With the usual indices 0 is the background
// and gives 0, and 1 gives red, 0xFF0000.
int Plot::Color(int i) const
{
    return i >= 0 && i <= 15 ? Idx2Col(i) : 0;
}

// Returns a palette index, not a colour. Cube mode accepts any rgb and picks the nearest entry by
// hue, whiteness and blackness; otherwise the value must match the table exactly, or black is
// used.
int Plot::Col(int rgb) const
{
    if (colourMode_ == kCubeMode && image_)
        return gdImageColorClosestHWB(image_->get(), (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    return tarntools::plot::indexForValue(rgb, ColourTable::Col);
}

// Gives the table's value, which can differ from the palette entry: index 12 is allocated as
// 0xFFFF00 but reported as 0xFFC023.
int Plot::Idx2Col(int index) const
{
    return tarntools::plot::valueForIndex(index, ColourTable::Col);
}

// Takes 64-bit values so that GSet and GLine can test their sums before narrowing them to int. The
// upper limits are exclusive: a width of 100 allows x from 0 to 99.
bool Plot::inside(long long x, long long y) const
{
    return x >= 0 && x < width_ && y >= 0 && y < height_;
}

// Goes by the Set table even in cube mode, so a colour outside that table is drawn black, where Pt
// would look for a near match.
void Plot::Set(int x, int y, int rgb)
{
    if (image_ && inside(x, y))
        gdImageSetPixel(image_->get(), x, y, tarntools::plot::indexForValue(rgb, ColourTable::Set));
}

void Plot::SetGray(int x, int y, int grey)
{
    // The value is used as an index, so it is checked against the number of allocated entries; a
    // larger one would refer to a colour the palette does not have.
    if (image_ && inside(x, y) && grey >= 0 && grey < gdImageColorsTotal(image_->get()))
        gdImageSetPixel(image_->get(), x, y, grey);
}

// Only indices of named colours translate back. The background and the cube colours read as 0, the
// same as black.
int Plot::Get(int x, int y) const
{
    return image_ ? Idx2Col(gdImageGetPixel(image_->get(), x, y)) : 0;
}

void Plot::Pt(int x, int y, int rgb)
{
    if (image_)
        gdImageSetPixel(image_->get(), x, y, Col(rgb));
}

void Plot::Line(int x1, int y1, int x2, int y2, int rgb, bool antialiased)
{
    if (!image_)
        return;
    int colour = Col(rgb);
    if (antialiased) {
        // The real colour is registered with the image first; gdAntiAliased is only a marker that
        // tells libgd to draw with the registered one.
        gdImageSetAntiAliased(image_->get(), colour);
        colour = gdAntiAliased;
    }
    gdImageLine(image_->get(), x1, y1, x2, y2, colour);
}

void Plot::DLine(int x1, int y1, int x2, int y2, int rgb, bool antialiased)
{
    if (!image_)
        return;
    int colour = Col(rgb);
    if (antialiased) {
        gdImageSetAntiAliased(image_->get(), colour);
        colour = gdAntiAliased;
    }
    gdImageDashedLine(image_->get(), x1, y1, x2, y2, colour);
}

void Plot::Clear(int rgb)
{
    // libgd includes both corners and clips to the image, so the extra column and row at width_
    // and height_ are harmless.
    Rec(0, 0, width_, height_, rgb);
}

void Plot::Rec(int x1, int y1, int x2, int y2, int rgb)
{
    if (image_)
        gdImageFilledRectangle(image_->get(), x1, y1, x2, y2, Col(rgb));
}

// Line ends are inclusive, hence the last column w - 1 and the last row h - 1.
void Plot::Frame(int rgb)
{
    const int w = width_, h = height_;
    Line(0, 0, w - 1, 0, rgb, false);
    Line(w - 1, 0, w - 1, h - 1, rgb, false);
    Line(w - 1, h - 1, 0, h - 1, rgb, false);
    Line(0, h - 1, 0, 0, rgb, false);
}

void Plot::Grid(int, int)
{
    Line(0, height_ / 2, width_ - 1, height_ / 2, kLightGrey, false);
    Line(width_ / 2, 0, width_ / 2, height_ - 1, kLightGrey, false);
}

void Plot::GSet(int x, int y, int rgb)
{
    // Moves the origin to the lower left and flips y. With height_ 200, graphX_ 30 and graphY_ 20,
    // the point (5, 10) lands on column 35, row 170.
    const long long px = static_cast<long long>(x) + graphX_;
    const long long py = static_cast<long long>(height_) - graphY_ - y;
    if (inside(px, py))
        Set(static_cast<int>(px), static_cast<int>(py), rgb);
}

void Plot::GLine(int x1, int y1, int x2, int y2, int rgb)
{
    const long long px1 = static_cast<long long>(x1) + graphX_;
    const long long py1 = static_cast<long long>(height_) - graphY_ - y1;
    const long long px2 = static_cast<long long>(x2) + graphX_;
    const long long py2 = static_cast<long long>(height_) - graphY_ - y2;
    // A line is drawn whole or not at all: one end outside the image drops it, with no clipping at
    // the edge.
    if (image_ && inside(px1, py1) && inside(px2, py2))
        gdImageLine(image_->get(), static_cast<int>(px1), static_cast<int>(py1), static_cast<int>(px2),
                    static_cast<int>(py2), tarntools::plot::indexForValue(rgb, ColourTable::GLine));
}

void Plot::GGrid(int, int n)
{
    const int gh = height_ - graphY_;
    if (!image_ || gh <= 0 || n <= 0)
        return;
    // More lines than rows give a step below one pixel, which covers every row
    // from the axis to the top; gh + 1 lines draw the same rows in bounded time.
    if (n > gh)
        n = gh + 1;
    // The step stays fractional so that rounding does not pile up over the lines. With gh 180 and
    // n 4 it is 45, giving rows 180, 135, 90 and 45; the loop ends because the next offset would
    // reach 180.
    const double step = static_cast<double>(gh) / n;
    for (int k = 0;; ++k) {
        const int y = static_cast<int>(std::trunc(gh - k * step));
        Line(graphX_, y, width_ - 1, y, kLightGrey, false);
        if (std::trunc((k + 1) * step) >= gh)
            break;
    }
}

// The offset set here stays in force for later GSet and GLine calls. The horizontal axis lies on
// row height_ - oy, the row to which GSet maps y 0.
void Plot::GGrid(int ox, int oy, const char* topText, const char* axisText, double, double, double, double)
{
    Graph(ox, oy);
    Line(0, height_ - oy, width_ - 1, height_ - oy, kLightGrey, false);
    Line(ox, 0, ox, height_ - 1, kLightGrey, false);
    String(0, 0, topText, kBlack, 0, false, 3);
    String(width_ - 1, height_ - oy + 1, axisText, kBlack, 2, false, 3);
}

// Expects an image and text already converted to the fonts' character set; String sees to both.
// The const_cast is there because libgd's signature takes non-const bytes, though it only reads
// them.
void Plot::bitmapText(int x, int y, const char* text, int rgb, bool up, int font)
{
    unsigned char* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
    if (up)
        gdImageStringUp(image_->get(), bitmapFont(font), x, y, bytes, Col(rgb));
    else
        gdImageString(image_->get(), bitmapFont(font), x, y, bytes, Col(rgb));
}

void Plot::String(int x, int y, const char* text, int rgb, int align, bool up, int font)
{
    if (!text || !image_)
        return;
    // One byte per character in the bitmap fonts' set, so that the text
    // shows the characters given and n counts them.
    const std::string glyphs = tarntools::plot::textForBitmapFont(text);
    const std::size_t n = glyphs.size();
    // An align other than 0 or 1 means right-aligned, which uses the large font horizontally
    // whatever font and up say.
    if (align != 0 && align != 1) {
        bitmapText(shiftedLeft(x, gdFontGetLarge()->w, n, false), y, glyphs.c_str(), rgb, false, 3);
        return;
    }
    if (font >= 1 && font < kFirstTrueTypeFont) {
        const int start = align == 0 ? x : shiftedLeft(x, bitmapFont(font)->w, n, true);
        bitmapText(start, y, glyphs.c_str(), rgb, up, font);
        return;
    }
    if (font < kFirstTrueTypeFont)
        return;
    // Font 5 stands for the default size 18; a larger number is itself the size, so font 24 draws
    // at 24. The original text is passed on, not glyphs, because the TrueType path does its own
    // conversion to UTF-8.
    const int size = font == kFirstTrueTypeFont ? kDefaultTrueTypeSize : font;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // TrueType text is always horizontal; which combinations draw is part of
    // the contract that callers rely on.
    if (align == 0) {
        if (!up || font == kFirstTrueTypeFont)
            gdImageStringTTFGiant(x, y, bytes, size);
    } else if (up) {
        // The width is an estimate from the giant bitmap font's cell, not a measurement of the
        // TrueType text.
        gdImageStringTTFGiant(shiftedLeft(x, gdFontGetGiant()->w, n, true), y, bytes, size);
    }
}

// Returns 0 when the text was drawn and 1 otherwise. Text is cut to 22 characters and drawn in
// black.
int Plot::gdImageStringTTFGiant(int x, int y, const unsigned char* text, int size)
{
    if (!text)
        return 1;
    std::string utf8 = tarntools::plot::textForTrueType(reinterpret_cast<const char*>(text), kTrueTypeCharacters);
    fontPath_ = getStartPath() + kFontFile;
    int box[8];
    // With a null image libgd only measures, so a missing or unreadable font is reported before
    // the palette or a pixel is touched.
    if (const char* error = gdImageStringFT(nullptr, box, 0, fontPath_.c_str(), size, 0.0, 0, 0, utf8.c_str())) {
        std::cerr << error << '\n';
        return 1;
    }
    if (!image_)
        return 1;
    gdImagePtr im = image_->get();
    // Resolving reuses an exact entry or allocates one while there is room, so on a palette that
    // already has white and black nothing is added.
    gdImageColorResolve(im, 255, 255, 255);
    const int black = gdImageColorResolve(im, 0, 0, 0);
    // libgd places text by its baseline while y is meant as the top, so the size is added: y 10 at
    // size 18 gives a baseline at 28.
    if (const char* error = gdImageStringFT(im, box, black, fontPath_.c_str(), size, 0.0, x,
                                            toInt(static_cast<long long>(y) + size), utf8.c_str())) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}

bool Plot::Save(const std::string& path, int format)
{
    // Only format 0 adjusts the name, turning "plot.png" into "plot.gif". Other formats keep the
    // name as given, and the content is GIF all the same.
    tarnsdll::FileName name(path);
    if (format == 0 && !name.endsWith(kGifEnding))
        name = tarntools::plot::withEnding(name, kGifEnding);
    if (!image_)
        return false;
    // Encoded before the file is opened, so that a failed encoding leaves an
    // existing file as it was.
    const tarntools::plot::GifBytes gif(image_->get());
    if (!gif.data())
        return false;
    tarntools::platform::ImageFile file;
    if (!file.open(name.WString(), true))
        return false;
    const bool written = file.replaceContent(gif.data(), gif.size());
    // close comes first in the expression so that it runs even after a failed write; its own
    // failure also makes the save fail.
    return file.close() && written;
}
