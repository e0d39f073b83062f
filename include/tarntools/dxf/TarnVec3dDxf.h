// The point and triangle values handed to the DXF writers.
#pragma once

#include <tarntools/Export.h>

#include <string>

namespace tarntools {

// One point with an optional label; a plain value, copied freely. Coordinates
// are written as they are, without unit conversion.
struct TARNTOOLS_API TarnVec3dDxf {
    std::string label;    // written as a TEXT entity beside the point; empty: no label
    bool isPoint = false; // a stand-alone point; read by the DXF stream functions only
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A triangle; only the corners' coordinates are written.
struct TARNTOOLS_API DxfFace {
    TarnVec3dDxf p1;
    TarnVec3dDxf p2;
    TarnVec3dDxf p3;
};

} // namespace tarntools
