// Platform layer: the line end that the library writes into the files it opens
// in text mode (drawings). On Windows the C runtime's text mode writes '\n' as
// CR LF; POSIX has no text mode, so the library writes CR LF itself. Either way
// the file holds CR LF. A macro, so that it joins the string literals of the
// fixed texts.
#pragma once

#if defined(_WIN32)
#  define TARNTOOLS_TEXT_LINE_END "\n"
#else
#  define TARNTOOLS_TEXT_LINE_END "\r\n"
#endif
