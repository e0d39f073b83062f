// The world-coordinate plot.
#include <tarntools/plot/APlot.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Draws curves, marks, text and a grid in world coordinates onto a pixel plot. Def stores the
// window and Create derives the two scales from it, so Def must come before Create, and a changed
// window needs a new Create. map clamps a point to the window and turns it into a pixel; the
// drawing methods other than Grid send their points through it and then call plot_. The graph area
// fills the top right of the image, with marginX_ columns to its left and marginY_ rows below it
// for labels. ok_ turns true at the end of a successful Create and guards Grid and Save.
constexpr int kWhite = 0xFFFFFF;
constexpr int kYellow = 0xFFC023; // yellow in the Col table
constexpr int kGrey = 0x808080;
constexpr int kBlack = 0x000000;
constexpr int kColourCount = 16;
constexpr int kLabelFont = 3; // libgd's large bitmap font
constexpr int kCentred = 1;
constexpr int kRightAligned = 2;
constexpr int kXLabelGap = 2;   // below the graph area
constexpr int kYLabelRaise = 6; // about half the large font's height
constexpr double kZeroLine = 0.001;
const char* const kLabelFormat = "%.*f";

// A pixel coordinate from a mapped value; false when it is no int.
bool toPixel(double v, int& pixel)
{
    // Truncates toward zero, so 3.9 gives 3 and -0.5 gives 0. The range test is negated so that
    // NaN, which fails both comparisons, is refused too; converting it to int would be undefined.
    const double t = std::trunc(v);
    if (!(t >= INT_MIN && t <= INT_MAX))
        return false;
    pixel = static_cast<int>(t);
    return true;
}

// Runs snprintf twice with the same format, first for the length, then for the text. The extra
// place holds the terminator, which the last resize drops: 2.5 with one decimal gives n = 3, a
// buffer of 4 and "2.5". A negative decimals counts as no precision, so six decimals are printed.
std::string label(double value, int decimals)
{
    const int n = std::snprintf(nullptr, 0, kLabelFormat, decimals, value);
    if (n <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), kLabelFormat, decimals, value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

bool validSlot(int slot)
{
    return slot >= 0 && slot < APlot::kSlots;
}

// The window side as a divisor: zero and non-finite sizes are refused, since
// they would give an infinite or undefined scale.
bool usableSpan(double a, double b, double& span)
{
    span = std::fabs(b - a);
    return std::isfinite(span) && span > 0;
}

} // namespace

APlot::APlot() = default;

APlot::~APlot()
{
    ok_ = false;
}

APlot::APlot(APlot&& other) noexcept
{
    takeFrom(other);
}

APlot& APlot::operator=(APlot&& other) noexcept
{
    if (this != &other)
        takeFrom(other);
    return *this;
}

// Both move operations copy member by member here, so a new field must be added by hand. The
// source keeps its numbers but gives up its image and its ok_.
void APlot::takeFrom(APlot& other) noexcept
{
    ok_ = std::exchange(other.ok_, false);
    plot_ = std::move(other.plot_);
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
    xDecimals_ = other.xDecimals_;
    yDecimals_ = other.yDecimals_;
    for (int s = 0; s < kSlots; ++s) {
        lineColour_[s] = other.lineColour_[s];
        pointCount_[s] = other.pointCount_[s];
        lastX_[s] = other.lastX_[s];
        lastY_[s] = other.lastY_[s];
    }
}

void APlot::Def(double x0, double x1, double y0, double y1)
{
    xMin_ = x0;
    xMax_ = x1;
    yTop_ = y0;
    yBottom_ = y1;
}

bool APlot::Create(int w, int h, int mx, int my, bool transparent)
{
    graphWidth_ = w;
    graphHeight_ = h;
    marginX_ = mx;
    marginY_ = my;
    ok_ = false;
    double spanX, spanY;
    // Summed as long long so that a graph plus margin beyond INT_MAX is seen and refused instead
    // of overflowing.
    const long long imageWidth = static_cast<long long>(w) + mx;
    const long long imageHeight = static_cast<long long>(h) + my;
    if (!usableSpan(xMin_, xMax_, spanX) || !usableSpan(yBottom_, yTop_, spanY) || imageWidth > INT_MAX ||
        imageHeight > INT_MAX) {
        plot_.Destroy();
        return false;
    }
    // Pixels per world unit: a graph 400 pixels wide over a window from 0 to 10 gives 40.
    scaleX_ = w / spanX;
    scaleY_ = h / spanY;
    if (!plot_.Create(static_cast<int>(imageWidth), static_cast<int>(imageHeight), kWhite, transparent, kColourCount))
        return false;
    plot_.Frame(kYellow);
    ok_ = true;
    return true;
}

bool APlot::Ok() const
{
    return ok_;
}

void APlot::LineDef(int slot, int rgb)
{
    if (validSlot(slot))
        lineColour_[slot] = rgb;
}

void APlot::GridDef(int xd, int yd)
{
    xDecimals_ = xd;
    yDecimals_ = yd;
}

// A point outside the window is moved to its edge, not dropped. With xMin_ 0, scaleX_ 20 and
// marginX_ 40, x = 2.5 gives column 50 + 40 = 90; with yTop_ 5 and scaleY_ 10, y = 3 gives row 20,
// since rows count down from the top. NaN passes the clamps and is refused by toPixel. The outputs
// mean something only when the result is true.
bool APlot::map(double x, double y, int& px, int& py) const
{
    if (x > xMax_)
        x = xMax_;
    else if (x < xMin_)
        x = xMin_;
    if (y > yTop_)
        y = yTop_;
    else if (y < yBottom_)
        y = yBottom_;
    int dx;
    if (!toPixel((x - xMin_) * scaleX_, dx) || !toPixel((yTop_ - y) * scaleY_, py))
        return false;
    const long long column = static_cast<long long>(marginX_) + dx;
    if (column < INT_MIN || column > INT_MAX)
        return false;
    px = static_cast<int>(column);
    return true;
}

void APlot::drawLine(int px1, int py1, int px2, int py2, int rgb)
{
    plot_.Line(px1, py1, px2, py2, rgb, false);
}

// The first point of a slot is only remembered; a later one is joined to its predecessor. A point
// that map refuses changes nothing, so the next good point is joined to the last good one.
void APlot::Line(int slot, double x, double y)
{
    int px, py;
    if (!validSlot(slot) || !map(x, y, px, py))
        return;
    if (pointCount_[slot] > 0)
        drawLine(lastX_[slot], lastY_[slot], px, py, lineColour_[slot]);
    // Only zero or non-zero matters, so the count stops at INT_MAX rather than overflow.
    if (pointCount_[slot] < INT_MAX)
        ++pointCount_[slot];
    lastX_[slot] = px;
    lastY_[slot] = py;
}

// Draws a separate segment in the slot's colour; the running series of the slot keeps its last
// point.
void APlot::Line(int slot, double x1, double y1, double x2, double y2)
{
    int px1, py1, px2, py2;
    if (validSlot(slot) && map(x1, y1, px1, py1) && map(x2, y2, px2, py2))
        drawLine(px1, py1, px2, py2, lineColour_[slot]);
}

void APlot::Cross(double x, double y, int rgb, int s)
{
    int px, py;
    if (!map(x, y, px, py))
        return;
    // At pixel (50, 30) with s = 3 the diagonals run from (47, 27) to (53, 33) and from (53, 27)
    // to (47, 33). If a corner leaves the range of int, the whole cross is dropped.
    const long long l = static_cast<long long>(px) - s, r = static_cast<long long>(px) + s;
    const long long t = static_cast<long long>(py) - s, b = static_cast<long long>(py) + s;
    if (l < INT_MIN || l > INT_MAX || r < INT_MIN || r > INT_MAX || t < INT_MIN || t > INT_MAX || b < INT_MIN ||
        b > INT_MAX)
        return;
    drawLine(int(l), int(t), int(r), int(b), rgb);
    drawLine(int(r), int(t), int(l), int(b), rgb);
}

void APlot::Pt(double x, double y, int rgb, int size)
{
    int px, py;
    if (!map(x, y, px, py))
        return;
    // Clipped by libgd at the image border; the block offsets stay within int
    // because a mapped point lies near the image.
    const int from = size == 3 ? -1 : 0;
    // Size 2 covers a 2 x 2 block to the right of and below the point, size 3 a centred 3 x 3
    // block; other sizes give one pixel.
    const int to = size == 2 || size == 3 ? 1 : 0;
    for (int dy = from; dy <= to; ++dy)
        for (int dx = from; dx <= to; ++dx)
            plot_.Pt(px + dx, py + dy, rgb);
}

void APlot::String(double x, double y, const char* text, int rgb, int align, int font)
{
    int px, py;
    if (map(x, y, px, py))
        plot_.String(px, py, text, rgb, align, false, font);
}

void APlot::Grid(double dx, double dy, bool labels, int rgb)
{
    if (!ok_)
        return;
    if (dx > 0)
        for (double x = xMin_; x <= xMax_; x += dx) {
            int p;
            if (toPixel((x - xMin_) * scaleX_, p)) {
                const int column = marginX_ + p;
                drawLine(column, 0, column, graphHeight_ - 1, rgb);
                if (labels)
                    plot_.String(column, graphHeight_ + kXLabelGap, label(x, xDecimals_).c_str(), kBlack, kCentred,
                                 false, kLabelFont);
            }
            // A step too small to change x at its magnitude would keep the loop running forever.
            if (x + dx == x)
                break;
        }
    if (dy > 0)
        for (double y = yTop_; y >= yBottom_; y -= dy) {
            int q;
            if (toPixel((yTop_ - y) * scaleY_, q)) {
                // Repeated subtraction can miss zero by a rounding error, so the zero line is
                // found by a tolerance.
                drawLine(marginX_, q, marginX_ + graphWidth_ - 1, q, std::fabs(y) < kZeroLine ? kGrey : rgb);
                if (labels)
                    plot_.String(marginX_, q - kYLabelRaise, label(y, yDecimals_).c_str(), kBlack, kRightAligned, false,
                                 kLabelFont);
            }
            if (y - dy == y)
                break;
        }
    // Drawn last so that the axes cover grid lines on the same pixels.
    if (marginX_ != 0 && marginY_ != 0) {
        drawLine(marginX_, 0, marginX_, graphHeight_ - 1, kGrey);
        drawLine(marginX_, graphHeight_ - 1, marginX_ + graphWidth_ - 1, graphHeight_ - 1, kGrey);
    }
}

bool APlot::Save(const std::string& path, int format)
{
    return ok_ && plot_.Save(path, format);
}
