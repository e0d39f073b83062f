// The file names plots are saved under.
#pragma once

#include <tarntools/files/FileName.h>

namespace tarntools::plot {

// The name with the extension of its last element replaced by ending (".gif"),
// or ending appended where that element has none. Only the last element
// counts: a dot in a folder name ("run.2/plot") or a leading dot ("./plot",
// ".hidden") starts no extension.
tarnsdll::FileName withEnding(const tarnsdll::FileName& name, const wchar_t* ending);

} // namespace tarntools::plot
