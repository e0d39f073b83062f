// The library's fallback metre unit: the current unit of every empty unit set.
// Defined among the module-level objects, constant-initialised.
#pragma once

#include <tarntools/units/TarnUnit.h>

namespace tarntools::units_internal {

extern TarnUnitMeter fallbackMeter;

} // namespace tarntools::units_internal
