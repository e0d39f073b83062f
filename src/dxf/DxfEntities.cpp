// The entities shared by DxfFileWriter and the stream functions.
#include "dxf/DxfEntities.h"

#include "dxf/DxfFragments.h"

namespace tarntools::dxf {
namespace {

constexpr int kPointDecimals = 4;

} // namespace

void putPoint(DxfOutput& out, const std::string& layer, int colour, const TarnVec3dDxf& p)
{
    // Group codes and values must alternate: a fragment ends with the code whose value the next
    // put writes.
    out.put(fragments.point);
    out.put(fragments.layerGroup);
    out.putValue(layer);
    out.put(fragments.colourGroup);
    out.putValue(colour);
    out.putCoordinates(fragments.coordinateGroups[0], p, kPointDecimals);
}

void putPolylineHead(DxfOutput& out, const std::string& layer, int colour)
{
    out.put(fragments.polyline);
    out.put(fragments.layerGroup);
    out.putValue(layer);
    out.put(fragments.colourGroup);
    out.putValue(colour);
    out.put(fragments.polylineHead);
}

// Writes no colour, unlike the head. The number of decimals comes from the caller, so both writers
// can apply one precision to a whole drawing.
void putVertex(DxfOutput& out, const std::string& layer, const TarnVec3dDxf& v, int decimals)
{
    out.put(fragments.vertex);
    out.put(fragments.layerGroup);
    out.putValue(layer);
    out.putCoordinates(fragments.coordinateGroups[0], v, decimals);
    out.put(fragments.vertexFlags);
}

void putSequenceEnd(DxfOutput& out)
{
    out.put(fragments.sequenceEnd);
}

void putTextLabel(DxfOutput& out, const std::string& layer, const TarnVec3dDxf& p)
{
    out.put(fragments.textBegin);
    // The layer name follows at once because textBegin already contains group 8; layerGroup here
    // would write the code twice. The colour is part of the fragment, so callers pass none.
    // Callers skip empty labels, as this function does not test for them.
    out.putValue(layer);
    out.put(fragments.textColour);
    out.putCoordinates(fragments.coordinateGroups[0], p, kPointDecimals);
    out.put(fragments.textTail);
    out.putValue(p.label);
}

} // namespace tarntools::dxf
