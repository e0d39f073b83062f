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
#include "platform/TextLineEnd.h"

namespace tarntools::dxf {

// Each fragment ends with the drawings' line end, CR LF on every system.
#define EOL TARNTOOLS_TEXT_LINE_END
const DxfFragments fragments = {
    "0" EOL "SECTION" EOL,                                                       // sectionBegin
    "2" EOL "TABLES" EOL,                                                        // tablesName
    "0" EOL "TABLE" EOL,                                                         // tableBegin
    "2" EOL "LAYER" EOL "70" EOL "2" EOL,                                        // layerTableHead
    "0" EOL "LAYER" EOL "2" EOL,                                                 // layerEntry
    "ML",                                                                        // streamLayerName
    "62" EOL,                                                                    // colourGroup
    "6" EOL "CONTINUOUS" EOL "70" EOL "0" EOL,                                   // layerEntryTail
    "0" EOL "ENDTAB" EOL,                                                        // tableEnd
    "0" EOL "ENDSEC" EOL,                                                        // sectionEnd
    "2" EOL "ENTITIES" EOL,                                                      // entitiesName
    "0" EOL "POINT" EOL,                                                         // point
    "8" EOL,                                                                     // layerGroup
    "0" EOL "POLYLINE" EOL,                                                      // polyline
    "66" EOL "1" EOL "70" EOL "8" EOL "40" EOL "0.003" EOL "41" EOL "0.003" EOL, // polylineHead
    "0" EOL "VERTEX" EOL,                                                        // vertex
    "70" EOL "32" EOL,                                                           // vertexFlags
    "0" EOL "SEQEND" EOL,                                                        // sequenceEnd
    "0" EOL "TEXT" EOL "8" EOL,                                                  // textBegin
    "62" EOL "0" EOL,                                                            // textColour
    "40" EOL "0.1" EOL "50" EOL "0" EOL "1" EOL,                                 // textTail
    "0" EOL "3DFACE" EOL,                                                        // face
    {{"10" EOL, "20" EOL, "30" EOL},                                             // coordinateGroups
     {"11" EOL, "21" EOL, "31" EOL},
     {"12" EOL, "22" EOL, "32" EOL},
     {"13" EOL, "23" EOL, "33" EOL}},
    "0" EOL "ENDSEC" EOL "0" EOL "EOF" EOL, // fileEnd
    EOL,                                    // lineEnd
};
#undef EOL

StreamOutput streamOutput;
std::vector<StreamLayer> streamLayers;

} // namespace tarntools::dxf

// 6. and 7. The unit sets units, unitsImport, unitsExport, which need no code to
// run, and the fallback metre unit (units).
#include <tarntools/units/TarnUnits.h>

#include "units/FallbackMeter.h"

// Both compilers check at compile time that no code runs to build these.
#if defined(__clang__)
#  define TARNTOOLS_UNITS_CONSTINIT [[clang::require_constant_initialization]]
#else
#  define TARNTOOLS_UNITS_CONSTINIT __constinit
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
