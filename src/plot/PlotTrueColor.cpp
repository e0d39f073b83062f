// The true-colour plot.
#include <tarntools/plot/PlotTrueColor.h>

#include <tarntools/files/FilePath.h>

#include "platform/FileAccess.h"
#include "plot/GdImage.h"
#include "plot/ImageName.h"
#include "plot/NamedColours.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

using tarntools::plot::GdImage;

namespace {

// Draws on a libgd true-colour image through a window of user coordinates and saves it as a GIF.
// Def sets the window and must precede Create, which derives the scales from it, adds the margins
// to the graph size and makes the image. Pt, Set, Line and String pass their points through
// checkPoint, which clamps them to the window and converts them to pixels; Get, Line_ and Frame
// take pixels directly. Line takes its colour from SetColor, while the other drawing calls are
// given theirs.
const char* const kFontFile = "times.ttf";
constexpr int kFrameColour = 0xFFC023;
constexpr int kTransparentRed = 0xFF0000;

// The extensions of formats 0, 1 and 2; only format 0 is written.
const wchar_t* const kFormatEndings[] = {L".gif", L".jpg", L".png"};
constexpr int kGifFormat = 0;

const char* const kCantOpen = "Can't open file ";
const char* const kFormatNotSupported = "Format not supported";
const char* const kNoImageData = "Can't get ImagePtr internal error";
const char* const kCantWrite = "Can't write File ";

// libgd reads a negative colour as one of its pseudo-colours (styled, brushed,
// tiled, anti-aliased); registered as the anti-aliasing colour, the last makes
// libgd loop for ever. A true colour is at most 31 bits (alpha, red, green,
// blue), so the top bit is dropped and every real colour passes as it is.
int gdColour(unsigned int rgb)
{
    return static_cast<int>(rgb & 0x7FFFFFFFu);
}

// Drops the fraction, so -2.7 becomes -2, and clamps what int cannot hold. NaN is tested first
// because it would pass both range comparisons and reach a cast that is undefined for it.
int saturated(double v)
{
    const double t = std::trunc(v);
    if (std::isnan(t))
        return 0;
    return t < INT_MIN ? INT_MIN : t > INT_MAX ? INT_MAX : static_cast<int>(t);
}

} // namespace

// The font path is settled once here, and String uses it for each text.
PlotTrueColor::PlotTrueColor() : fontPath_(getStartPath() + kFontFile) {}

PlotTrueColor::~PlotTrueColor()
{
    ok_ = false;
}

// ok_ is exchanged rather than copied: the image leaves the source, which must then no longer
// report itself as ready.
PlotTrueColor::PlotTrueColor(PlotTrueColor&& other) noexcept
    : ok_(std::exchange(other.ok_, false)),
      currentColour_(other.currentColour_),
      fontPath_(std::move(other.fontPath_)),
      width_(other.width_),
      height_(other.height_),
      graphX_(other.graphX_),
      graphY_(other.graphY_),
      background_(other.background_),
      image_(std::move(other.image_)),
      graphWidth_(other.graphWidth_),
      graphHeight_(other.graphHeight_),
      marginX_(other.marginX_),
      marginY_(other.marginY_),
      xMin_(other.xMin_),
      xMax_(other.xMax_),
      yTop_(other.yTop_),
      yBottom_(other.yBottom_),
      scaleX_(other.scaleX_),
      scaleY_(other.scaleY_)
{}

PlotTrueColor& PlotTrueColor::operator=(PlotTrueColor&& other) noexcept
{
    // Without this test a self-assignment would clear ok_ while the image stayed in place.
    if (this == &other)
        return *this;
    ok_ = std::exchange(other.ok_, false);
    currentColour_ = other.currentColour_;
    // Copied, not moved, so the source keeps its font and can draw text again once it has a new
    // image.
    fontPath_ = other.fontPath_;
    width_ = other.width_;
    height_ = other.height_;
    graphX_ = other.graphX_;
    graphY_ = other.graphY_;
    background_ = other.background_;
    image_ = std::move(other.image_);
    graphWidth_ = other.graphWidth_;
    graphHeight_ = other.graphHeight_;
    marginX_ = other.marginX_;
    marginY_ = other.marginY_;
    xMin_ = other.xMin_;
    xMax_ = other.xMax_;
    yTop_ = other.yTop_;
    yBottom_ = other.yBottom_;
    scaleX_ = other.scaleX_;
    scaleY_ = other.scaleY_;
    return *this;
}

// checkPoint needs x0 to be the smaller x and y0 the larger y, since y0 is the top. The new limits
// apply to clamping at once, but the scales follow only at the next Create.
void PlotTrueColor::Def(int x0, int x1, int y0, int y1)
{
    xMin_ = x0;
    xMax_ = x1;
    yTop_ = y0;
    yBottom_ = y1;
}

bool PlotTrueColor::Create(int w, int h, int mx, int my, int bg)
{
    graphWidth_ = w;
    graphHeight_ = h;
    marginX_ = mx;
    marginY_ = my;
    // Cleared first and set again only at the end, so each early return leaves Ok false.
    ok_ = false;
    // In 64 bits, so that no window overflows; a zero span is refused rather
    // than divided by.
    const long long spanX = std::llabs(static_cast<long long>(xMax_) - xMin_);
    const long long spanY = std::llabs(static_cast<long long>(yTop_) - yBottom_);
    const long long imageWidth = static_cast<long long>(w) + mx;
    const long long imageHeight = static_cast<long long>(h) + my;
    // A refused window or size also drops the previous image, so later drawing calls do nothing
    // instead of drawing with scales that do not fit.
    if (spanX == 0 || spanY == 0 || imageWidth > INT_MAX || imageHeight > INT_MAX) {
        image_.reset();
        return false;
    }
    // The division is made on integers, so the scales are whole pixels per unit: a graph 400 wide
    // over a window from 0 to 100 gives 4.0.
    scaleX_ = static_cast<double>(w / spanX);
    scaleY_ = static_cast<double>(h / spanY);
    background_ = bg;
    image_ = GdImage::createTrueColor(static_cast<int>(imageWidth), static_cast<int>(imageHeight));
    if (!image_)
        return false;
    width_ = static_cast<int>(imageWidth);
    height_ = static_cast<int>(imageHeight);
    // Fills the margins as well, unlike Clear. Frame comes after it because the fill would cover
    // the lines, and it needs the image and graph size set above.
    gdImageFilledRectangle(image_->get(), 0, 0, width_, height_, gdColour(bg));
    Frame(kFrameColour);
    ok_ = true;
    return true;
}

// Replaces only the image and the background colour. The sizes, window, scales and ok_ keep the
// values they had before the call.
bool PlotTrueColor::Create_(int w, int h, unsigned int bg, bool transparent)
{
    background_ = static_cast<int>(bg);
    image_ = GdImage::createTrueColor(w, h);
    if (!image_)
        return false;
    gdImageFilledRectangle(image_->get(), 0, 0, w, h, gdColour(bg));
    // The transparent colour is pure red, whatever bg is, so anything drawn in 0xFF0000 becomes
    // see-through.
    if (transparent)
        gdImageColorTransparent(image_->get(), kTransparentRed);
    return true;
}

bool PlotTrueColor::Ok() const
{
    return ok_;
}

// Covers the graph area, not the margins outside it, and paints over the frame, since the frame's
// last column and row lie inside the rectangle.
void PlotTrueColor::fill(int rgb)
{
    if (image_)
        gdImageFilledRectangle(image_->get(), 0, 0, graphWidth_, graphHeight_, gdColour(rgb));
}

void PlotTrueColor::Clear()
{
    fill(background_);
}

void PlotTrueColor::Clear(int rgb)
{
    fill(rgb);
}

void PlotTrueColor::SetColor(unsigned int rgb)
{
    currentColour_ = static_cast<int>(rgb);
}

// Changes its arguments in place from window units to pixels. A point outside the window is pulled
// to the nearest edge, not dropped, so a line to a distant point ends at the border with a changed
// slope.
void PlotTrueColor::checkPoint(int& x, int& y) const
{
    if (x > xMax_)
        x = xMax_;
    else if (x < xMin_)
        x = xMin_;
    if (y > yTop_)
        y = yTop_;
    else if (y < yBottom_)
        y = yBottom_;
    // With xMin_ 0, scaleX_ 4 and marginX_ 40, x 25 becomes 140. y is measured down from the top:
    // yTop_ 50, y 20 and scaleY_ 3 give row 90. Using double keeps the differences from
    // overflowing int.
    const double px = (static_cast<double>(x) - xMin_) * scaleX_ + marginX_;
    const double py = (static_cast<double>(yTop_) - y) * scaleY_;
    x = saturated(px);
    y = saturated(py);
}

void PlotTrueColor::Pt(int x, int y, unsigned int rgb)
{
    if (!image_)
        return;
    checkPoint(x, y);
    gdImageSetPixel(image_->get(), x, y, gdColour(rgb));
}

void PlotTrueColor::Set(int x, int y, unsigned int rgb)
{
    Pt(x, y, rgb);
}

// Takes pixels, not window units, so the coordinates given to Pt do not in general read back the
// same point.
int PlotTrueColor::Get(int x, int y) const
{
    return image_ ? gdImageGetPixel(image_->get(), x, y) : 0;
}

int PlotTrueColor::GetPixel(int x, int y) const
{
    return Get(x, y);
}

// Goes through Line_ because its corners are already pixels; Line would convert them a second
// time. It encloses the graph area, without the margins.
void PlotTrueColor::Frame(unsigned int rgb)
{
    const int right = graphWidth_ - 1, bottom = graphHeight_ - 1;
    Line_(0, 0, right, 0, rgb, false);
    Line_(right, 0, right, bottom, rgb, false);
    Line_(right, bottom, 0, bottom, rgb, false);
    Line_(0, bottom, 0, 0, rgb, false);
}

// The colour argument is ignored in favour of the one last given to SetColor.
void PlotTrueColor::Line(int x1, int y1, int x2, int y2, int, bool antialiased)
{
    checkPoint(x1, y1);
    checkPoint(x2, y2);
    Line_(x1, y1, x2, y2, static_cast<unsigned int>(currentColour_), antialiased);
}

void PlotTrueColor::Line_(int x1, int y1, int x2, int y2, unsigned int rgb, bool antialiased)
{
    if (!image_)
        return;
    int colour = gdColour(rgb);
    if (antialiased) {
        // Must precede the line: gdAntiAliased carries no colour of its own and makes libgd use
        // the one registered here.
        gdImageSetAntiAliased(image_->get(), colour);
        colour = gdAntiAliased;
    }
    gdImageLine(image_->get(), x1, y1, x2, y2, colour);
}

void PlotTrueColor::String(int x, int y, const char* text, unsigned int rgb, int align, int size)
{
    if (!image_ || !text)
        return;
    checkPoint(x, y);
    const std::string utf8 = tarntools::plot::textForTrueType(text, 0);
    int box[8];
    // Measures without drawing, to learn the text's width for the alignment. If the font cannot be
    // used, the text is left out silently.
    if (gdImageStringFT(nullptr, box, 0, fontPath_.c_str(), size, 0.0, x, y, utf8.c_str()))
        return;
    // Elements 0 and 2 of the box are the x of the lower left and lower right corners. With x 200
    // and a width of 60, centring starts at 170 and right alignment at 140.
    const int left = box[0], right = box[2];
    int start;
    switch (align) {
    case 0: start = left; break;
    case 1: start = x - (right - left) / 2; break;
    case 2: start = x - (right - left); break;
    default: start = 0; break;
    }
    gdImageStringFT(image_->get(), box, gdColour(rgb), fontPath_.c_str(), size, 0.0, start, y, utf8.c_str());
}

// Returns an error message, or an empty string when there is none. With no image it touches no
// file and also returns an empty string.
std::string PlotTrueColor::Save(tarnsdll::FileName& name, int format)
{
    if (!image_)
        return std::string();
    // Works on a copy, so the early returns leave the caller's name as it was; the name actually
    // used is handed back only at the end.
    tarnsdll::FileName used(name);
    if (format >= 0 && format < static_cast<int>(std::size(kFormatEndings)))
        used = tarntools::plot::withEnding(used, kFormatEndings[format]);

    tarntools::platform::ImageFile file;
    // Opened before the format is looked at, so a path that cannot be opened is reported first,
    // even for a format that is not written.
    if (!file.open(used.WString(), false))
        return kCantOpen + used.String();
    if (format != kGifFormat) {
        file.close();
        return kFormatNotSupported;
    }
    std::string message;
    const tarntools::plot::GifBytes gif(image_->get());
    if (!gif.data())
        message = kNoImageData;
    const bool written = file.replaceContent(gif.data(), gif.size());
    // The file's length is compared with the encoding as well, so a file that is too short or too
    // long counts as a failed write.
    const bool complete = written && file.length() == static_cast<long long>(gif.size());
    if (!file.close() || !complete)
        message = kCantWrite + used.String();
    name = used;
    return message;
}

// Writes the name back whatever the outcome, so path can gain the format's extension.
std::string PlotTrueColor::Save(std::wstring& path, int format)
{
    tarnsdll::FileName name(path);
    std::string message = Save(name, format);
    path = name.WString();
    return message;
}

std::string PlotTrueColor::Save(std::string& path, int format)
{
    tarnsdll::FileName name(path);
    std::string message = Save(name, format);
    path = name.String();
    return message;
}

// Returns one of the named colours' palette indices, not a colour for this image's pixels. The
// index table is the one palette plots rewrite.
int PlotTrueColor::Col(int rgb) const
{
    return tarntools::plot::indexForValue(rgb, tarntools::plot::ColourTable::TrueColor);
}

// Differs from the palette plot's lookup in yellow: index 12 gives 0xFFFF00 here.
int PlotTrueColor::Idx2Col(int index) const
{
    return tarntools::plot::valueForIndex(index, tarntools::plot::ColourTable::TrueColor);
}

// There is no upper limit to check, because an index that belongs to no named colour already gives
// 0.
int PlotTrueColor::Color(int i) const
{
    return i < 0 ? 0 : Idx2Col(i);
}

int PlotTrueColor::Wd() const
{
    return width_;
}
int PlotTrueColor::Hg() const
{
    return height_;
}
int PlotTrueColor::W() const
{
    return width_ - graphX_;
}
int PlotTrueColor::H() const
{
    return height_ - graphY_;
}
