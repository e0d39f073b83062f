// Line diagrams in data coordinates on a palette plot: a data window mapped
// onto a graph area with label margins, polylines in ten slots, crosses,
// points, text and a labelled grid, saved as GIF.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/plot/Plot.h>

#include <string>

// The image is graph width + margin x wide and graph height + margin y high; the
// graph area spans columns marginX to marginX + graph width and rows 0 to graph
// height, the left margin holds the y labels, the bottom margin the x labels.
//
// Mapping: a data point is first clamped into the window (x to [xMin, xMax], y to
// [yBottom, yTop]), then px = marginX + trunc((x - xMin) * scaleX) and py =
// trunc((yTop - y) * scaleY). Data y grows upward, pixel y downward. The scales
// are fixed by Create. A point that maps to no pixel (a NaN, or a window changed
// by Def after Create to one that is not finite) is left out: nothing is drawn
// for it and a slot does not count it.
//
// Colours are 0xRRGGBB values mapped by the plot's Col table (Plot.h): only the
// sixteen named colour values give their own colour, anything else is black.
// Drawing does nothing until Create succeeded. Movable, not copyable.
class TARNTOOLS_API APlot
{
public:
    static constexpr int kSlots = 10;

    // Graph area 1000 x 1000, margins 100 x 100, window x 0 to 360, y 5 (top) to
    // -5 (bottom), every slot black, labels with 0 (x) and 3 (y) decimals.
    APlot();
    virtual ~APlot();
    APlot(const APlot&) = delete;
    APlot& operator=(const APlot&) = delete;
    APlot(APlot&& other) noexcept;
    APlot& operator=(APlot&& other) noexcept;

    // The data window: x from x0 to x1, y from y0 at the top to y1 at the
    // bottom. The scales follow at the next Create.
    void Def(double x0, double x1, double y0, double y1);
    // Stores the sizes, fixes the scales (graph size over window size) and makes
    // a white sixteen-colour image with a yellow frame. False, with no image,
    // when the window's width or height is zero or not finite, or the image
    // cannot be made.
    bool Create(int w, int h, int mx, int my, bool transparent);
    bool Ok() const;

    // Colour of a line slot 0 to 9; other slots are ignored.
    void LineDef(int slot, int rgb);
    // Decimals of the x and y grid labels.
    void GridDef(int xd, int yd);

    // Adds a point to the slot's polyline: from the second point on, a line
    // joins it to the slot's previous point. Slots outside 0 to 9 are ignored.
    void Line(int slot, double x, double y);
    // One line in the slot's colour; the slot's polyline is not touched.
    void Line(int slot, double x1, double y1, double x2, double y2);
    // The two diagonals of a square of half-size s around the point.
    void Cross(double x, double y, int rgb, int s);
    // Size 2: a 2 x 2 block to the lower right; size 3: a 3 x 3 block centred
    // on the point; any other size: the single pixel.
    void Pt(double x, double y, int rgb, int size);
    // Horizontal text at the point, align and font as Plot::String.
    void String(double x, double y, const char* text, int rgb, int align, int font);
    // Vertical lines every dx from xMin while x <= xMax and horizontal lines
    // every dy from yTop while y >= yBottom, in rgb (the zero line in grey),
    // with labels in the large bitmap font when asked (x centred below the
    // graph, y ending at its left edge), then both axes in grey when both
    // margins are not 0. A step that is not positive draws nothing in its
    // direction; lines stop where adding the step no longer changes the value.
    void Grid(double dx, double dy, bool labels, int rgb);

    // False before a successful Create; otherwise Plot::Save.
    bool Save(const std::string& path, int format);

private:
    // Moves the other's image and state here; the other is left without an image.
    void takeFrom(APlot& other) noexcept;
    bool map(double x, double y, int& px, int& py) const;
    void drawLine(int px1, int py1, int px2, int py2, int rgb);

    bool ok_ = false;
    Plot plot_;
    int graphWidth_ = 1000;
    int graphHeight_ = 1000;
    int marginX_ = 100;
    int marginY_ = 100;
    double xMin_ = 0;
    double xMax_ = 360;
    double yTop_ = 5;
    double yBottom_ = -5;
    int lineColour_[kSlots] = {};
    double scaleX_ = 0;
    double scaleY_ = 0;
    int xDecimals_ = 0;
    int yDecimals_ = 3;
    int pointCount_[kSlots] = {};
    int lastX_[kSlots] = {};
    int lastY_[kSlots] = {};
};
