// The fixed texts of the drawing files, shared by DxfFileWriter and the DXF
// stream functions. The one table is a module-level object (ModuleObjects.cpp).
// Every fragment ends with the drawings' line end, CR LF on every system
// (platform/TextLineEnd.h).
#pragma once

#include <string_view>

namespace tarntools::dxf {

struct DxfFragments {
    std::string_view sectionBegin;           // 0 SECTION
    std::string_view tablesName;             // 2 TABLES
    std::string_view tableBegin;             // 0 TABLE
    std::string_view layerTableHead;         // 2 LAYER, 70 with the entry count, always 2
    std::string_view layerEntry;             // 0 LAYER, then group 2 with the name
    std::string_view streamLayerName;        // the stream functions name a layer entry ML<colour>
    std::string_view colourGroup;            // 62, then the colour
    std::string_view layerEntryTail;         // 6 CONTINUOUS, 70 0
    std::string_view tableEnd;               // 0 ENDTAB
    std::string_view sectionEnd;             // 0 ENDSEC
    std::string_view entitiesName;           // 2 ENTITIES
    std::string_view point;                  // 0 POINT
    std::string_view layerGroup;             // 8, then the layer name
    std::string_view polyline;               // 0 POLYLINE
    std::string_view polylineHead;           // vertices follow, 3D polyline, widths 0.003
    std::string_view vertex;                 // 0 VERTEX
    std::string_view vertexFlags;            // 70 32: a 3D polyline vertex
    std::string_view sequenceEnd;            // 0 SEQEND
    std::string_view textBegin;              // 0 TEXT, 8, then the layer name
    std::string_view textColour;             // 62 0
    std::string_view textTail;               // height 0.1, rotation 0, then group 1 with the text
    std::string_view face;                   // 0 3DFACE
    std::string_view coordinateGroups[4][3]; // x, y, z of a point or of corners 1 to 4: 10/20/30 up to 13/23/33
    std::string_view fileEnd;                // 0 ENDSEC, 0 EOF
    std::string_view lineEnd;                // CR LF on the disk
};

extern const DxfFragments fragments;

} // namespace tarntools::dxf
