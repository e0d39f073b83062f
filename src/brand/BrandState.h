// The process-wide brand state, defined with the library's module-level objects.
#pragma once

#include <tarntools/brand/Manuf.h>

#include <string>

namespace tarntools::brand {

extern manuf_t currentCode;
extern std::wstring appVersion;

} // namespace tarntools::brand
