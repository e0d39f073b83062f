// The library's module-level objects, all defined in this one file so that
// their order of construction at load is the order below, and unloading
// destroys them in the reverse order. Nothing else of the library runs at load.
// Each area puts its definitions under its own heading; the headings keep the order.

// 1. Application version text (brand).
#include "brand/BrandState.h"

namespace tarntools::brand {
std::wstring appVersion;
// The brand code beside it needs no code to run.
manuf_t currentCode = MANUF_OWN;
} // namespace tarntools::brand

// 2. and 3. Cached user application-data folder and application folder (files).
#include <tarntools/files/FilePath.h>

std::wstring FilePath::sUserAppPath;
std::wstring FilePath::wsAppDataPath;

// 4. and 5. Fixed DXF snippets and the layer list of the DXF stream functions (dxf).
#include "dxf/DxfFragments.h"
#include "dxf/DxfStreamState.h"

namespace tarntools::dxf {

const DxfFragments fragments = {
    "0\r\nSECTION\r\n",                                         // sectionBegin
    "2\r\nTABLES\r\n",                                          // tablesName
    "0\r\nTABLE\r\n",                                           // tableBegin
    "2\r\nLAYER\r\n70\r\n2\r\n",                                // layerTableHead
    "0\r\nLAYER\r\n2\r\n",                                      // layerEntry
    "ML",                                                       // streamLayerName
    "62\r\n",                                                   // colourGroup
    "6\r\nCONTINUOUS\r\n70\r\n0\r\n",                           // layerEntryTail
    "0\r\nENDTAB\r\n",                                          // tableEnd
    "0\r\nENDSEC\r\n",                                          // sectionEnd
    "2\r\nENTITIES\r\n",                                        // entitiesName
    "0\r\nPOINT\r\n",                                           // point
    "8\r\n",                                                    // layerGroup
    "0\r\nPOLYLINE\r\n",                                        // polyline
    "66\r\n1\r\n70\r\n8\r\n40\r\n0.003\r\n41\r\n0.003\r\n",     // polylineHead
    "0\r\nVERTEX\r\n",                                          // vertex
    "70\r\n32\r\n",                                             // vertexFlags
    "0\r\nSEQEND\r\n",                                          // sequenceEnd
    "0\r\nTEXT\r\n8\r\n",                                       // textBegin
    "62\r\n0\r\n",                                              // textColour
    "40\r\n0.1\r\n50\r\n0\r\n1\r\n",                            // textTail
    "0\r\n3DFACE\r\n",                                          // face
    {{"10\r\n", "20\r\n", "30\r\n"},                            // coordinateGroups
     {"11\r\n", "21\r\n", "31\r\n"},
     {"12\r\n", "22\r\n", "32\r\n"},
     {"13\r\n", "23\r\n", "33\r\n"}},
    "0\r\nENDSEC\r\n0\r\nEOF\r\n",                              // fileEnd
    "\r\n",                                                     // lineEnd
};

StreamOutput streamOutput;
std::vector<StreamLayer> streamLayers;

} // namespace tarntools::dxf

// 6. and 7. The unit sets units, unitsImport, unitsExport, which need no code to
// run, and the fallback metre unit (units).
#include <tarntools/units/TarnUnits.h>

#include "units/FallbackMeter.h"

// Both compilers check at compile time that no code runs to build these.
#if defined(__clang__)
#define TARNTOOLS_UNITS_CONSTINIT [[clang::require_constant_initialization]]
#else
#define TARNTOOLS_UNITS_CONSTINIT __constinit
#endif

TARNTOOLS_UNITS_CONSTINIT TarnUnits units;
TARNTOOLS_UNITS_CONSTINIT TarnUnits unitsImport;
TARNTOOLS_UNITS_CONSTINIT TarnUnits unitsExport;

namespace tarntools::units_internal {
TARNTOOLS_UNITS_CONSTINIT TarnUnitMeter fallbackMeter;
} // namespace tarntools::units_internal

// 8. and 9. The process-wide undo lock and the exported undo container (undo).
#include <tarntools/undo/UndoContainer.h>

#include "undo/UndoLock.h"

namespace tarntools {
std::mutex undoMutex;
UndoContainer undoContainer;
} // namespace tarntools
