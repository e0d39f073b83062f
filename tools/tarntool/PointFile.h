// tarntool: ASCII point files of the kind scanners export.
#pragma once

#include <tarntools/dxf/TarnVec3dDxf.h>

#include <string>
#include <vector>

namespace tarntool {

// One point per line, "x y z" separated by blanks, commas or semicolons, an
// optional fourth field as label, '#' starting a comment. Numbers use '.' in
// every locale.
using PointGroups = std::vector<std::vector<tarntools::TarnVec3dDxf>>;

// The points of the file: one group, or with splitAtBlankLines one group per
// run of lines between blank lines. Labels are kept with keepLabels. A line
// that is not a point throws Failure naming the line number.
PointGroups readPointFile(const std::string& path, bool splitAtBlankLines, bool keepLabels);

} // namespace tarntool
