// The process-wide DXF stream functions: an older, procedural way to write a
// drawing of 3D polylines, points and labels into one output stream. One
// thread at a time uses them.
//
// A complete file: DXFStart, DXFAddLayer for every layer, DXFAddDataToLayer as
// often as needed, DXFBeginData, DXFAdd for raw text if wanted, DXFEnde,
// DXFClose, DXFDestroy. The order is not enforced. Lines end with CR LF; a CR
// or LF inside a layer name or label is written as a blank.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/dxf/TarnVec3dDxf.h>

#include <ostream>
#include <vector>

namespace tarntools {

// Makes the caller's stream the output and writes the head of the layer table.
// The stream stays the caller's: it must take bytes as they are (a binary
// file), and no function closes it. False for a null stream. The layer list is
// kept. A file that DXFStart(path) opened before is closed first.
TARNTOOLS_API bool DXFStart(std::ostream* out);

// Closes the current output, creates or truncates the file (narrow path) and
// starts it as above. False, with no output stream, when it cannot be created.
TARNTOOLS_API bool DXFStart(const char* path);

// With an output stream and a name: remembers the layer and writes its table
// entry, named ML followed by the colour number; entities carry the name.
TARNTOOLS_API void DXFAddLayer(const char* name, int colour);

// Appends a copy of the points to the first layer of that name (exact match).
// False when there is none. Writes nothing.
TARNTOOLS_API bool DXFAddDataToLayer(const char* name, const std::vector<TarnVec3dDxf>& points);

// Ends the layer table and writes every layer's data: each point list becomes
// 3D polylines, in which a point at the origin (each coordinate within
// 0.00001 of 0) ends one polyline and starts the next; points marked isPoint
// are no vertices. Then a POINT for every point with a label or the mark, away
// from the origin, and a TEXT for every label among them. The stored data is
// not changed, so a later call writes the same entities again.
TARNTOOLS_API void DXFBeginData();

// With an output stream: writes the text. Into the file DXFStart(path) opened,
// every line end becomes CR LF like the rest of the file (a CR LF stays one);
// a caller's stream gets the text as it is.
TARNTOOLS_API void DXFAdd(const char* text);
// Does nothing.
TARNTOOLS_API void DXFAdd(TarnVec3dDxf& p, int colour, const char* layer);

// With an output stream: ends the entity section and the file.
TARNTOOLS_API void DXFEnde();

// Ends the use of the output stream: closes the file that DXFStart(path)
// opened, or flushes the caller's stream and leaves it open. The layer list
// stays and is written again by a later DXFStart and DXFBeginData.
TARNTOOLS_API void DXFClose();

// Empties the layer list and forgets the output stream. A caller's stream is
// never closed; a file that DXFStart(path) opened is closed, nobody else can.
TARNTOOLS_API void DXFDestroy();

} // namespace tarntools
