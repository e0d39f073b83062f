// The version the library was built as, for callers that loaded it.
#include <tarntools/Version.h>

namespace tarntools {

const char* version()
{
    return TARNTOOLS_VERSION_STRING;
}

} // namespace tarntools
