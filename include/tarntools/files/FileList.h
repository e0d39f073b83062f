// Sorting a list of file names.
#pragma once

#include <tarntools/Export.h>

#include <string>
#include <vector>

// Sorts list ascending by byte-wise comparison (a prefix before its extensions)
// when sort is true, and returns the number of entries. No folder is read: the
// folder, the pattern and the flag before sort have no effect, and no entry is
// added or removed.
TARNTOOLS_API int FileList(const char* folder, const char* pattern, std::vector<std::string>& list, bool unused,
                           bool sort);
