// Platform layer: the line end of the drawings. The library writes CR LF
// itself and opens the drawing files it creates in binary mode on every
// system, so that a drawing holds the same bytes wherever it was written, raw
// text handed to DXFAdd included (a text-mode file would turn its CR LF into
// CR CR LF), and a caller's stream gets the bytes the library's own file would
// hold. A macro, so that it joins the string literals of the fixed texts.
#pragma once

#define TARNTOOLS_TEXT_LINE_END "\r\n"
