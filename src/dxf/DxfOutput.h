// The text output of the drawing writers: group values formatted as the C
// library's printf formats them in the "C" locale, collected in a buffer and
// handed to the stream in large pieces.
#pragma once

#include <tarntools/dxf/TarnVec3dDxf.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace tarntools::dxf {

class DxfOutput
{
public:
    explicit DxfOutput(std::ostream& out);
    // Hands what is left to the stream.
    ~DxfOutput();
    DxfOutput(const DxfOutput&) = delete;
    DxfOutput& operator=(const DxfOutput&) = delete;

    // Fixed text, as it is.
    void put(std::string_view text);
    // A name or label as one group value, then the line end: as "%s" writes
    // it (up to a NUL), with every CR and LF written as a blank, and in the
    // drawing's code page. The drawing declares none, so its readers take
    // ANSI_1252: text in the process's code page is written in code page
    // 1252, a character that has none there as AutoCAD's escape \U+XXXX (one
    // per UTF-16 unit). ASCII, and any text when the process's code page is
    // 1252, is written as it is.
    void putValue(const std::string& text);
    // An integer value as "%d", then the line end.
    void putValue(int value);
    // A number as "%<width>.<decimals>f" and the line end; a negative number of
    // decimals stands for none given (six), as with "%.*f".
    void putValue(double value, int decimals, int width = 0);
    // The three groups of a point's x, y and z.
    void putCoordinates(const std::string_view (&groups)[3], const TarnVec3dDxf& p, int decimals, int width = 0);

private:
    char* room(std::size_t n);
    void flush();

    static constexpr std::size_t kCapacity = 1 << 16;

    std::ostream& out_;
    // On the heap: the writers must run on a thread with a small stack.
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    // The last text that needed converting and its form in the drawing: a
    // layer's name comes with every entity.
    std::string lastText_;
    std::string lastDrawingText_;
};

} // namespace tarntools::dxf
