/*
 * Collects points, polylines, text labels and triangles per layer in memory and writes them as one
 * DXF drawing when the writer ends. The constructor opens the file, the add methods find or create
 * the layer by its cleaned name and store the data there, and finish() writes the whole drawing
 * and closes the file. finish() runs from the destructor and before a move assignment, so nothing
 * reaches the file earlier. The flag ok_ guards it all: once it is false, adding does nothing and
 * no drawing is written.
 */
#include <tarntools/dxf/DxfFileWriter.h>

#include "dxf/DxfEntities.h"
#include "dxf/DxfFragments.h"
#include "dxf/DxfOutput.h"
#include "dxf/DxfPrecision.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarntools {
namespace {

using dxf::DxfOutput;
using dxf::fragments;

// Given to implicitly created layers and to layers whose colour is out of range.
constexpr int kDefaultColour = 1;
constexpr int kMinColour = 1;
constexpr int kMaxColour = 255;

// Characters that AutoCAD does not accept in a layer name, and their stand-in.
// A CR or LF would also split the group value and corrupt the drawing.
constexpr char kForbiddenLayerCharacters[] = {'<', '>', '/', '\\', '"', ':',  ';', '?',
                                              '*', '|', '=', '\'', ' ', '\r', '\n'};
constexpr char kLayerCharacterStandIn = '_';

// Faces are written as "%4f": at least four characters, six decimals.
constexpr int kFaceDecimals = 6;
constexpr int kFaceWidth = 4;

// A first batch takes over the caller's copy instead of copying it again.
template <typename T> void append(std::vector<T>& to, std::vector<T>&& from)
{
    // Replacing the vector is right only while it is empty; otherwise the elements stored earlier
    // would be lost.
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void addPointsToFile(DxfOutput& out, const LayerDxfFileWriter& layer)
{
    for (const TarnVec3dDxf& p : layer.points)
        dxf::putPoint(out, layer.name, layer.colour, p);
}

// Unlike the stream functions, a point at the origin is an ordinary vertex here and does not split
// the line. An empty line still gives a head and a sequence end.
void addPolylinesToFile(DxfOutput& out, const LayerDxfFileWriter& layer, int vertexDecimals)
{
    for (const std::vector<TarnVec3dDxf>& line : layer.polylines) {
        dxf::putPolylineHead(out, layer.name, layer.colour);
        for (const TarnVec3dDxf& v : line)
            dxf::putVertex(out, layer.name, v, vertexDecimals);
        dxf::putSequenceEnd(out);
    }
}

void addTextLabelsToFile(DxfOutput& out, const LayerDxfFileWriter& layer)
{
    for (const TarnVec3dDxf& p : layer.textLabels)
        if (!p.label.empty())
            dxf::putTextLabel(out, layer.name, p);
}

void addFacesToFile(DxfOutput& out, const LayerDxfFileWriter& layer)
{
    // For i = 2 the corner p3 goes out under groups 12, 22, 32, and for i = 3 again under 13, 23,
    // 33.
    for (const DxfFace& f : layer.faces) {
        out.put(fragments.face);
        out.put(fragments.layerGroup);
        out.putValue(layer.name);
        // A triangle is a 3DFACE whose fourth corner repeats the third.
        const TarnVec3dDxf* corners[4] = {&f.p1, &f.p2, &f.p3, &f.p3};
        for (int i = 0; i < 4; ++i)
            out.putCoordinates(fragments.coordinateGroups[i], *corners[i], kFaceDecimals, kFaceWidth);
    }
}

} // namespace

// Opening uses file_, so the class must declare file_ before ok_: members are built in declaration
// order.
DxfFileWriter::DxfFileWriter(const std::wstring& path, bool& ok) : ok_(platform::openDxfOutputFile(file_, path))
{
    ok = ok_;
}

DxfFileWriter::~DxfFileWriter()
{
    finish();
}

// The source's ok_ becomes false, so its destructor neither writes nor closes anything; only the
// new object finishes the drawing.
DxfFileWriter::DxfFileWriter(DxfFileWriter&& other) noexcept
    : file_(std::move(other.file_)), ok_(std::exchange(other.ok_, false)), layers_(std::move(other.layers_))
{
    other.layers_.clear();
}

DxfFileWriter& DxfFileWriter::operator=(DxfFileWriter&& other) noexcept
{
    if (this != &other) {
        // The drawing held so far must be written before its file and layers are replaced. The
        // self-assignment test above keeps this call from ending the object's own drawing.
        finish();
        file_ = std::move(other.file_);
        ok_ = std::exchange(other.ok_, false);
        layers_ = std::move(other.layers_);
        other.layers_.clear();
    }
    return *this;
}

void DxfFileWriter::finish()
{
    // True only while the file is open and its drawing unwritten, so a second call, as from the
    // destructor, writes nothing.
    if (ok_) {
        flushDataToFile();
        file_.close();
    }
    ok_ = false;
    layers_.clear();
}

bool DxfFileWriter::isOk() const
{
    return ok_;
}

void DxfFileWriter::addLayer(std::string name, int colour)
{
    if (!ok_)
        return;
    // Colours 1 to 255 stay; 0 or 256, for example, becomes 1.
    if (colour < kMinColour || colour > kMaxColour)
        colour = kDefaultColour;
    LayerDxfFileWriter layer;
    layer.name = toDxfAllowedName(std::move(name));
    layer.colour = colour;
    layers_.push_back(std::move(layer));
}

std::string DxfFileWriter::toDxfAllowedName(std::string name) const
{
    // "A/B C" becomes "A_B_C". Different names can meet in one: "A/B" and "A:B" both give "A_B"
    // and so share a layer on lookup.
    std::replace_if(
        name.begin(), name.end(),
        [](char c) {
            return std::find(std::begin(kForbiddenLayerCharacters), std::end(kForbiddenLayerCharacters), c) !=
                   std::end(kForbiddenLayerCharacters);
        },
        kLayerCharacterStandIn);
    return name;
}

std::size_t DxfFileWriter::getLayerIndexForNewOrExistingLayer(const char* layer)
{
    const std::string name = toDxfAllowedName(layer);
    // Searched from the back, because addLayer does not look for duplicates: of two layers with
    // the same name, the newer one gets the data.
    for (std::size_t i = layers_.size(); i > 0; --i)
        if (layers_[i - 1].name == name)
            return i - 1;
    // Needs ok_ to be true, which layerFor checks first; otherwise addLayer adds nothing and the
    // index below would be wrong.
    addLayer(layer, kDefaultColour);
    return layers_.size() - 1;
}

LayerDxfFileWriter* DxfFileWriter::layerFor(const char* layer)
{
    if (!ok_ || layer == nullptr)
        return nullptr;
    // Points into layers_, so it is good only until another layer is added; callers use it at once
    // and don't keep it.
    return &layers_[getLayerIndexForNewOrExistingLayer(layer)];
}

void DxfFileWriter::addPointToLayer(const TarnVec3dDxf& p, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer))
        l->points.push_back(p);
}

void DxfFileWriter::addPointsToLayer(const std::vector<TarnVec3dDxf>& ps, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer))
        l->points.insert(l->points.end(), ps.begin(), ps.end());
}

void DxfFileWriter::addTextLabelToLayer(TarnVec3dDxf p, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer))
        l->textLabels.push_back(std::move(p));
}

void DxfFileWriter::addTextLabelsToLayer(std::vector<TarnVec3dDxf> ps, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer))
        append(l->textLabels, std::move(ps));
}

void DxfFileWriter::addPointWithTextLabelToLayer(TarnVec3dDxf p, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer)) {
        // Copy first, move second: the other way round, the label list would get a moved-from
        // point.
        l->textLabels.push_back(p);
        l->points.push_back(std::move(p));
    }
}

void DxfFileWriter::addPointsWithTextLabelsToLayer(std::vector<TarnVec3dDxf> ps, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer)) {
        l->textLabels.insert(l->textLabels.end(), ps.begin(), ps.end());
        append(l->points, std::move(ps));
    }
}

void DxfFileWriter::addPolygonalLineToLayer(const std::vector<TarnVec3dDxf>& ps, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer))
        l->polylines.push_back(ps);
}

void DxfFileWriter::addPointToPolygonalLine(const TarnVec3dDxf& p, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer)) {
        // Extends the layer's last line, whichever method began it; a layer without lines gets its
        // first one here.
        if (l->polylines.empty())
            l->polylines.emplace_back();
        l->polylines.back().push_back(p);
    }
}

void DxfFileWriter::addFaceToLayer(DxfFace f, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer))
        l->faces.push_back(std::move(f));
}

void DxfFileWriter::addFacesToLayer(std::vector<DxfFace> fs, const char* layer)
{
    if (LayerDxfFileWriter* l = layerFor(layer))
        append(l->faces, std::move(fs));
}

void DxfFileWriter::flushDataToFile()
{
    DxfOutput out(file_);
    out.put(fragments.sectionBegin);
    out.put(fragments.tablesName);
    out.put(fragments.tableBegin);
    out.put(fragments.layerTableHead);
    for (const LayerDxfFileWriter& layer : layers_) {
        out.put(fragments.layerEntry);
        out.putValue(layer.name);
        out.put(fragments.colourGroup);
        out.putValue(layer.colour);
        out.put(fragments.layerEntryTail);
    }
    out.put(fragments.tableEnd);
    out.put(fragments.sectionEnd);

    out.put(fragments.sectionBegin);
    out.put(fragments.entitiesName);
    // Asked once, so all polylines of the drawing have the same number of decimals.
    const int vertexDecimals = dxf::polylineVertexDecimals();
    for (const LayerDxfFileWriter& layer : layers_) {
        addPointsToFile(out, layer);
        addPolylinesToFile(out, layer, vertexDecimals);
        addTextLabelsToFile(out, layer);
        addFacesToFile(out, layer);
    }
    out.put(fragments.fileEnd);
}

} // namespace tarntools
