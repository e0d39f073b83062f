// Platform layer, POSIX: '/' is the separator already.
#include "platform/NativeName.h"

namespace tarntools::platform {

std::wstring nativeSeparators(const std::wstring& name) { return name; }

} // namespace tarntools::platform
