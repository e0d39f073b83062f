// The entities both drawing writers put into a drawing's entity section, each
// with its group values in the order the file format lays them out.
#pragma once

#include "dxf/DxfOutput.h"

#include <tarntools/dxf/TarnVec3dDxf.h>

#include <string>

namespace tarntools::dxf {

// A POINT of the layer, in the colour, at p (four decimals).
void putPoint(DxfOutput& out, const std::string& layer, int colour, const TarnVec3dDxf& p);
// The head of a 3D POLYLINE of the layer in the colour; its VERTEXes follow,
// then putSequenceEnd.
void putPolylineHead(DxfOutput& out, const std::string& layer, int colour);
void putVertex(DxfOutput& out, const std::string& layer, const TarnVec3dDxf& v, int decimals);
void putSequenceEnd(DxfOutput& out);
// A TEXT of the layer showing p's label at p (four decimals).
void putTextLabel(DxfOutput& out, const std::string& layer, const TarnVec3dDxf& p);

} // namespace tarntools::dxf
