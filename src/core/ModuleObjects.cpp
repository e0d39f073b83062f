// The library's module-level objects, all defined in this one file so that
// their order of construction at load is the order below, and unloading
// destroys them in the reverse order. Nothing else of the library runs at load.
// Each area puts its definitions under its own heading; the headings keep the order.

// 1. Application version text (brand).

// 2. and 3. Cached user application-data folder and application folder (files).
#include <tarntools/files/FilePath.h>

std::wstring FilePath::sUserAppPath;
std::wstring FilePath::wsAppDataPath;

// 4. and 5. Fixed DXF snippets and the layer list of the DXF stream functions (dxf).

// 6. and 7. The unit sets units, unitsImport, unitsExport, which need no code to
// run, and the fallback metre unit (units).

// 8. and 9. The process-wide undo lock and the exported undo container (undo).
