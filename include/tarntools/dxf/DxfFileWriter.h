// A DXF drawing of points, 3D polylines, labels and triangular faces, held in
// memory and written whole when the writer is destroyed.
#pragma once

#include <tarntools/Export.h>
#include <tarntools/dxf/TarnVec3dDxf.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace tarntools {

// One layer of a DxfFileWriter and everything added to it, each kind in the
// order it was added.
struct TARNTOOLS_API LayerDxfFileWriter {
    std::string name;                                 // after the forbidden characters became '_'
    int colour = 1;                                   // AutoCAD colour index 1..255
    std::vector<TarnVec3dDxf> points;                 // written as POINT
    std::vector<TarnVec3dDxf> textLabels;             // written as TEXT (empty labels skipped)
    std::vector<std::vector<TarnVec3dDxf>> polylines; // one POLYLINE each, vertices in order
    std::vector<DxfFace> faces;                       // written as 3DFACE
};

// Creates its file at construction and writes the whole drawing into it at
// destruction; the adding operations only fill memory. Lines end with CR LF.
// A writer whose file could not be created is inert: every call does nothing.
//
// Layer names: each of < > / \ " : ; ? * | = ', the blank, CR and LF becomes
// '_', so "A B" and "A_B" name one layer and "abc" and "ABC" two. An adding call
// with a null layer does nothing; one naming a layer that does not exist creates
// it with colour 1. Where several layers share a name, the newest one receives.
// A CR or LF inside a label is written as a blank.
//
// Point and label coordinates are written with four decimals, face corners
// with six; polyline vertices with the precision of the metre unit of the shared
// unit set `units`, read when the file is written.
//
// Move-only: the drawing and its open file go to the new writer and the old one
// becomes inert, so two writers never write one file.
class TARNTOOLS_API DxfFileWriter
{
public:
    // Creates or truncates the file (UTF-16 path); ok tells whether it was opened.
    DxfFileWriter(const std::wstring& path, bool& ok);
    // Writes the drawing and closes the file. Write errors are not reported.
    ~DxfFileWriter();

    DxfFileWriter(DxfFileWriter&& other) noexcept;
    // Finishes this writer's own drawing first, as its destruction would.
    DxfFileWriter& operator=(DxfFileWriter&& other) noexcept;
    DxfFileWriter(const DxfFileWriter&) = delete;
    DxfFileWriter& operator=(const DxfFileWriter&) = delete;

    bool isOk() const;

    // Appends a new layer, even when one of that name exists. A colour outside
    // 1..255 becomes 1.
    void addLayer(std::string name, int colour);

    void addPointToLayer(const TarnVec3dDxf& p, const char* layer);
    void addPointsToLayer(const std::vector<TarnVec3dDxf>& ps, const char* layer);
    void addTextLabelToLayer(TarnVec3dDxf p, const char* layer);
    void addTextLabelsToLayer(std::vector<TarnVec3dDxf> ps, const char* layer);
    // The point as a POINT and, when its label is not empty, as a TEXT.
    void addPointWithTextLabelToLayer(TarnVec3dDxf p, const char* layer);
    void addPointsWithTextLabelsToLayer(std::vector<TarnVec3dDxf> ps, const char* layer);
    // Starts a new polyline with these vertices (none: an empty one).
    void addPolygonalLineToLayer(const std::vector<TarnVec3dDxf>& ps, const char* layer);
    // Appends a vertex to the layer's newest polyline, starting one if it has none.
    void addPointToPolygonalLine(const TarnVec3dDxf& p, const char* layer);
    void addFaceToLayer(DxfFace f, const char* layer);
    void addFacesToLayer(std::vector<DxfFace> fs, const char* layer);

private:
    std::string toDxfAllowedName(std::string name) const;
    std::size_t getLayerIndexForNewOrExistingLayer(const char* layer);
    // The layer an adding call goes to; null when the call must do nothing.
    LayerDxfFileWriter* layerFor(const char* layer);
    void flushDataToFile();
    void finish();

    std::ofstream file_;
    bool ok_ = false;
    std::vector<LayerDxfFileWriter> layers_;
};

} // namespace tarntools
