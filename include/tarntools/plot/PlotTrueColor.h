// A true-colour plot: a 24-bit image with a graph area and label margins, an
// integer data window mapped onto it, lines, points and TrueType text, saved as
// GIF with a message for each failure.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/files/FileName.h>

#include <memory>
#include <string>

namespace tarntools::plot {
class GdImage;
}

// Colours are 0xRRGGBB values handed to libgd as they are (no palette); libgd
// reads bits 24 to 30 as alpha, and bit 31, which no colour has, is dropped.
//
// Mapping of a data point: x is clamped to [xMin, xMax] and y to [yBottom,
// yTop], then px = trunc((x - xMin) * scaleX + marginX) and py = trunc((yTop - y)
// * scaleY). The scales are graph size over window size divided in integers
// (1000 over 360 gives 2), fixed by Create. Drawing does nothing without an image.
//
// The TrueType font is times.ttf in the program's folder, fixed at construction.
// Movable, not copyable; a moved-from plot has no image.
class TARNTOOLS_API PlotTrueColor
{
public:
    // Graph area 1000 x 1000, margins 100 x 100, window x 0 to 360, y 5 (top) to
    // -5 (bottom), drawing colour black.
    PlotTrueColor();
    virtual ~PlotTrueColor();
    PlotTrueColor(const PlotTrueColor&) = delete;
    PlotTrueColor& operator=(const PlotTrueColor&) = delete;
    PlotTrueColor(PlotTrueColor&& other) noexcept;
    PlotTrueColor& operator=(PlotTrueColor&& other) noexcept;

    // The data window: x from x0 to x1, y from y0 at the top to y1 at the
    // bottom. The scales follow at the next Create.
    void Def(int x0, int x1, int y0, int y1);
    // Stores the sizes and the scales, then makes a (w + mx) x (h + my) image
    // filled with bg and framed in 0xFFC023 around the graph area. False, with
    // no image, when the window's width or height is zero or the image cannot be
    // made. Wd and Hg then give the image size.
    bool Create(int w, int h, int mx, int my, int bg);
    bool Ok() const;

    // Fill the graph area (0, 0)-(graph width, graph height) with the
    // background of Create, or with rgb.
    void Clear();
    void Clear(int rgb);
    // The colour of Line.
    void SetColor(unsigned int rgb);
    // Set the pixel of a data point.
    void Pt(int x, int y, unsigned int rgb);
    void Set(int x, int y, unsigned int rgb);
    // The colour of the pixel at pixel (not data) coordinates; 0 without an image
    // or outside it.
    int Get(int x, int y) const;
    int GetPixel(int x, int y) const;
    // The outline of the graph area (0, 0)-(graph width - 1, graph height - 1).
    void Frame(unsigned int rgb);
    // A line between two data points in the colour of SetColor; the fifth
    // argument is not used.
    void Line(int x1, int y1, int x2, int y2, int, bool antialiased);
    // TrueType text of size points with its baseline at the data point; align 0
    // starts it there, 1 centres it on it, 2 ends it there, any other value
    // starts it at pixel column 0. A font error draws nothing and is not reported.
    void String(int x, int y, const char* text, unsigned int rgb, int align, int size);

    // Writes the image. Formats 0, 1 and 2 replace the name's extension by
    // ".gif", ".jpg" and ".png"; only format 0 is written (GIF). Returns the
    // empty text on success (and without an image, when nothing is written),
    // otherwise "Can't open file <name>", "Format not supported" (a missing
    // file is then created empty), "Can't get ImagePtr internal error" or
    // "Can't write File <name>" (the GIF was not fully written). After writing
    // was tried, name holds the name used; after the first two messages name
    // is unchanged.
    std::string Save(tarnsdll::FileName& name, int format);
    // Through a FileName made from path; path then holds that FileName's name.
    std::string Save(std::wstring& path, int format);
    std::string Save(std::string& path, int format);

    // The colour value of named palette index i (the palette plot's table, with
    // yellow 0xFFFF00); 0 for negative i. Nothing here draws with the palette.
    int Color(int i) const;
    int Wd() const;
    int Hg() const;
    int W() const;
    int H() const;

protected:
    // Makes a w x h image filled with bg, pure red transparent when asked;
    // sets neither the sizes nor Ok.
    bool Create_(int w, int h, unsigned int bg, bool transparent);
    void Line_(int x1, int y1, int x2, int y2, unsigned int rgb, bool antialiased);
    // Clamps and maps a data point in place.
    void checkPoint(int& x, int& y) const;
    int Col(int rgb) const;
    int Idx2Col(int index) const;

private:
    void fill(int rgb);

    bool ok_ = false;
    int currentColour_ = 0;
    std::string fontPath_;
    int width_ = 0;
    int height_ = 0;
    int graphX_ = 0;
    int graphY_ = 0;
    int background_ = 0;
    std::unique_ptr<tarntools::plot::GdImage> image_;
    int graphWidth_ = 1000;
    int graphHeight_ = 1000;
    int marginX_ = 100;
    int marginY_ = 100;
    int xMin_ = 0;
    int xMax_ = 360;
    int yTop_ = 5;
    int yBottom_ = -5;
    double scaleX_ = 0;
    double scaleY_ = 0;
};
