// The process-wide state of the DXF stream functions. Module-level objects,
// defined in ModuleObjects.cpp; used from one thread at a time.
#pragma once

#include <tarntools/dxf/TarnVec3dDxf.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tarntools::dxf {

struct StreamLayer {
    std::string name; // as the caller gave it
    int colour = 0;   // as the caller gave it, unchecked
    std::vector<std::vector<TarnVec3dDxf>> data;
};

struct StreamOutput {
    std::ostream* stream = nullptr;      // the output stream, or none
    std::unique_ptr<std::ofstream> file; // the file DXFStart opened by path, if it did
};

extern StreamOutput streamOutput;
extern std::vector<StreamLayer> streamLayers;

} // namespace tarntools::dxf
