#include "dxf/DxfPrecision.h"

#include <tarntools/units/TarnUnits.h>

namespace tarntools::dxf {

int polylineVertexDecimals()
{
    // A set that was never initialised has no metre unit of its own; its index 0
    // answers with the fallback metre unit, so a drawing written before
    // units.Init gets the default precision instead of reading a missing unit.
    return units.Units() > 0 ? units.getMeterUnit().precision() : units[0].precision();
}

} // namespace tarntools::dxf
