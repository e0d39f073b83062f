// The library's module-level objects, all defined in this one file so that
// their order of construction at load is the order below, and unloading
// destroys them in the reverse order. Nothing else of the library runs at load.
// Each area puts its definitions under its own heading; the headings keep the order.

// 1. Application version text (brand).

// 2. and 3. Cached user application-data folder and application folder (files).

// 4. and 5. Fixed DXF snippets and the layer list of the DXF stream functions (dxf).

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
