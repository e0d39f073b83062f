#include <tarntools/dxf/DXFStream.h>

#include "dxf/DxfEntities.h"
#include "dxf/DxfFragments.h"
#include "dxf/DxfOutput.h"
#include "dxf/DxfPrecision.h"
#include "dxf/DxfStreamState.h"
#include "platform/FileAccess.h"

#include <cmath>
#include <cstring>

namespace tarntools {
namespace {

using dxf::DxfOutput;
using dxf::fragments;
using dxf::streamLayers;
using dxf::streamOutput;

// Points closer than this to the origin in every coordinate separate polylines.
constexpr double kOriginTolerance = 0.00001;
// POINT entities of the stream functions carry colour 0 (by block).
constexpr int kPointColour = 0;

bool atOrigin(const TarnVec3dDxf& p)
{
    return std::fabs(p.x) < kOriginTolerance && std::fabs(p.y) < kOriginTolerance && std::fabs(p.z) < kOriginTolerance;
}

enum class CallersStream { Flush, Forget };

// Ends the use of the current output. Our own file is closed; a caller's stream
// is flushed and given back, or only forgotten where the caller may already
// have destroyed it.
void releaseOutput(CallersStream callers)
{
    if (streamOutput.file)
        streamOutput.file.reset();
    else if (streamOutput.stream != nullptr && callers == CallersStream::Flush)
        streamOutput.stream->flush();
    streamOutput.stream = nullptr;
}

// A point at the origin closes the polyline and opens the next one, whose first
// vertex is the point after it (written here once and passed over), or the
// origin itself when it ends the list.
void writePolylines(DxfOutput& out, const dxf::StreamLayer& layer, const std::vector<TarnVec3dDxf>& points,
                    int decimals)
{
    dxf::putPolylineHead(out, layer.name, layer.colour);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].isPoint)
            continue;
        std::size_t vertex = i;
        if (atOrigin(points[i])) {
            dxf::putSequenceEnd(out);
            dxf::putPolylineHead(out, layer.name, layer.colour);
            if (i + 1 < points.size())
                vertex = ++i;
        }
        dxf::putVertex(out, layer.name, points[vertex], decimals);
    }
    dxf::putSequenceEnd(out);
}

void writePoints(DxfOutput& out, const dxf::StreamLayer& layer, const std::vector<TarnVec3dDxf>& points)
{
    for (const TarnVec3dDxf& p : points) {
        if (atOrigin(p) || (p.label.empty() && !p.isPoint))
            continue;
        dxf::putPoint(out, layer.name, kPointColour, p);
        if (!p.label.empty())
            dxf::putTextLabel(out, layer.name, p);
    }
}

} // namespace

bool DXFStart(std::ostream* out)
{
    if (out == nullptr)
        return false;
    if (out != streamOutput.file.get())
        releaseOutput(CallersStream::Forget);
    streamOutput.stream = out;
    DxfOutput o(*out);
    o.put(fragments.sectionBegin);
    o.put(fragments.tablesName);
    o.put(fragments.tableBegin);
    o.put(fragments.layerTableHead);
    return true;
}

bool DXFStart(const char* path)
{
    releaseOutput(CallersStream::Flush);
    auto file = std::make_unique<std::ofstream>();
    if (!platform::openDxfOutputFile(*file, path))
        return false;
    streamOutput.file = std::move(file);
    return DXFStart(streamOutput.file.get());
}

void DXFAddLayer(const char* name, int colour)
{
    if (streamOutput.stream == nullptr || name == nullptr)
        return;
    streamLayers.push_back({name, colour, {}});
    DxfOutput out(*streamOutput.stream);
    out.put(fragments.layerEntry);
    out.put(fragments.streamLayerName);
    out.putValue(colour);
    out.put(fragments.colourGroup);
    out.putValue(colour);
    out.put(fragments.layerEntryTail);
}

bool DXFAddDataToLayer(const char* name, const std::vector<TarnVec3dDxf>& points)
{
    if (name == nullptr)
        return false;
    for (dxf::StreamLayer& layer : streamLayers) {
        if (layer.name == name) {
            layer.data.push_back(points);
            return true;
        }
    }
    return false;
}

void DXFBeginData()
{
    if (streamOutput.stream == nullptr)
        return;
    DxfOutput out(*streamOutput.stream);
    out.put(fragments.tableEnd);
    out.put(fragments.sectionEnd);
    out.put(fragments.sectionBegin);
    out.put(fragments.entitiesName);
    const int decimals = dxf::polylineVertexDecimals();
    for (const dxf::StreamLayer& layer : streamLayers) {
        for (const std::vector<TarnVec3dDxf>& points : layer.data)
            writePolylines(out, layer, points, decimals);
        for (const std::vector<TarnVec3dDxf>& points : layer.data)
            writePoints(out, layer, points);
    }
}

void DXFAdd(const char* text)
{
    if (streamOutput.stream == nullptr || text == nullptr)
        return;
    if (!streamOutput.file) {
        streamOutput.stream->write(text, static_cast<std::streamsize>(std::strlen(text)));
        return;
    }
    // Our own file holds a drawing's line ends: every line ends with CR LF,
    // also those of the caller's raw text (a CR LF it holds stays one).
    DxfOutput out(*streamOutput.stream);
    for (const char* rest = text; *rest != '\0';) {
        const char* lineFeed = std::strchr(rest, '\n');
        if (lineFeed == nullptr) {
            out.put(rest);
            break;
        }
        const bool hasCarriageReturn = lineFeed > rest && lineFeed[-1] == '\r';
        out.put(std::string_view(rest, static_cast<std::size_t>(lineFeed - rest) - (hasCarriageReturn ? 1 : 0)));
        out.put(fragments.lineEnd);
        rest = lineFeed + 1;
    }
}

void DXFAdd(TarnVec3dDxf&, int, const char*) {}

void DXFEnde()
{
    if (streamOutput.stream == nullptr)
        return;
    DxfOutput out(*streamOutput.stream);
    out.put(fragments.fileEnd);
}

void DXFClose()
{
    releaseOutput(CallersStream::Flush);
}

void DXFDestroy()
{
    streamLayers.clear();
    releaseOutput(CallersStream::Forget);
}

} // namespace tarntools
