// A palette raster canvas for report diagrams: sixteen named colours, drawing
// in pixel and graph coordinates, bitmap and TrueType text, saving as GIF.
#pragma once

#include <tarntools/Export.h>

#include <memory>
#include <string>

namespace tarntools::plot {
class GdImage;
}

// Colours are 0xRRGGBB values. A colour image's palette is fixed: index 0 is the
// background, 1 to 16 are red, dark red, blue, dark blue, green, dark green,
// black, cyan, dark cyan, magenta, dark magenta, yellow, olive, light grey, grey
// and white; in colour-cube mode (Create with 64 colours) 64 more entries
// follow, every combination of 0, 85, 170, 255 with red varying slowest.
// Operations map a colour value to a palette entry by fixed tables (each
// operation says which); a value a table does not list gives black.
//
// Pixel coordinates have their origin top left. Graph coordinates (the G...
// operations) count x to the right from graphX and y upward from the row
// height - graphY. Drawing does nothing while the plot has no image.
//
// The plot owns its image: a plot can be moved, not copied. A moved-from plot
// has no image. One plot is used by one thread at a time; the palette indices
// of the named colours are process-wide.
class TARNTOOLS_API Plot
{
public:
    Plot();
    virtual ~Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;
    Plot(Plot&& other) noexcept;
    Plot& operator=(Plot&& other) noexcept;

    // ------------------------------------------------------ image and size
    // Makes a w x h colour image (an earlier image is released) with background
    // bg at index 0, transparent when asked, then the sixteen named colours and,
    // when colours is 64, the colour cube. False when the image cannot be made
    // (w or h not positive) or a cube colour cannot be allocated.
    bool Create(int w, int h, int bg, bool transparent, int colours);
    // Makes a w x h image whose palette index g holds grey level g (0 to 255).
    bool CreateGrayImage(int w, int h);
    void Destroy();
    int Wd() const; // image width and height
    int Hg() const;
    int W() const; // graph area: width - graphX, height - graphY
    int H() const;
    void Graph(int ox, int oy);

    // ------------------------------------------------------------ colours
    int Colors() const; // always 16
    // The colour value of palette index i for 0 <= i <= 15 (0 for the
    // background and for black), otherwise 0.
    int Color(int i) const;

    // --------------------------------------------- pixels, pixel coordinates
    // Inside the image only; the Set table (yellow is 0xFFFF00, cyans and
    // magentas are not listed), in both colour modes.
    void Set(int x, int y, int rgb);
    // Sets palette index grey inside the image; an index the palette does not
    // hold is ignored, so the GIF stays valid.
    void SetGray(int x, int y, int grey);
    // The colour value of the pixel's palette entry (as Color); 0 without an image.
    int Get(int x, int y) const;
    // The operations below use Col; libgd clips what lies outside the image.
    void Pt(int x, int y, int rgb);
    void Line(int x1, int y1, int x2, int y2, int rgb, bool antialiased);
    void DLine(int x1, int y1, int x2, int y2, int rgb, bool antialiased);
    void Clear(int rgb);                               // (0, 0)-(width, height) filled
    void Rec(int x1, int y1, int x2, int y2, int rgb); // filled
    void Frame(int rgb);                               // along the image border
    // Light-grey lines across the middle row and the middle column; the
    // arguments are not used.
    void Grid(int, int);

    // ---------------------------------------------------- graph coordinates
    void GSet(int x, int y, int rgb);
    // Draws only when both ends lie inside the image, in the GLine table (red,
    // blue, green, light grey, grey and white; anything else is black).
    void GLine(int x1, int y1, int x2, int y2, int rgb);
    // n light-grey lines from the graph's x axis upward, spaced (height -
    // graphY) / n; the first argument is not used.
    void GGrid(int, int n);
    // Sets the graph origin to (ox, oy), draws both axes in light grey, topText
    // at the top left and axisText right-aligned just below the x axis, in
    // black in the large bitmap font. Null texts are left out; the four numbers
    // are not used.
    void GGrid(int ox, int oy, const char* topText, const char* axisText, double, double, double, double);

    // ----------------------------------------------------------------- text
    // font 1 to 4: libgd's tiny, small, large and giant bitmap fonts in Col(rgb),
    // upward when up is set; 5: TrueType at 18 points; above 5: TrueType at that
    // many points (always black and horizontal). align 0 starts the text at x,
    // 1 centres it on x, any other value ends it at x in the large bitmap font.
    // Some combinations draw nothing: TrueType centred only when up is set,
    // TrueType above 5 points with align 0 only when up is not set. A null text
    // draws nothing. The text is in the process's code page; the bitmap fonts
    // show the characters of ISO-8859-2 (the others as '?'), TrueType all the
    // font has.
    void String(int x, int y, const char* text, int rgb, int align, bool up, int font);
    // Draws at most the first 22 characters of text in black TrueType of size
    // points, the font being times.ttf in the program's folder, with its top
    // near y. Returns 0, or 1 after writing libgd's error text to the standard
    // error stream (1 also without an image or text).
    int gdImageStringTTFGiant(int x, int y, const unsigned char* text, int size);

    // ---------------------------------------------------------------- saving
    // Writes the image as GIF. With format 0 a name not ending in ".gif"
    // (ignoring case) gets its extension replaced by ".gif"; other formats keep
    // the name and still write GIF. True only when the whole GIF was written;
    // false without an image, or when the file cannot be opened, the image
    // cannot be encoded or the data cannot be fully written.
    bool Save(const std::string& path, int format);

protected:
    // Palette index for a colour value: in colour-cube mode the closest entry
    // (libgd's HWB distance), otherwise the Col table (yellow is 0xFFC023).
    int Col(int rgb) const;
    // The colour value of a named palette index by the Col table; 0 for black
    // and for an index that is none of the sixteen.
    int Idx2Col(int index) const;

private:
    bool inside(long long x, long long y) const;
    void bitmapText(int x, int y, const char* text, int rgb, bool up, int font);

    int width_ = 0;
    int height_ = 0;
    int graphX_ = 0;
    int graphY_ = 0;
    int colourMode_ = 16;
    std::unique_ptr<tarntools::plot::GdImage> image_;
    std::string fontPath_;
};
