// tarntool: the strict reading of a length text on the command line. The
// units' own readers take whatever number they find and ignore the rest
// ("12,5" reads as 12); the tool checks a text against the forms the unit
// writes and reads before it hands it over.
#pragma once

#include <tarntools/units/TarnUnit.h>

#include <cstddef>
#include <string>

namespace tarntool {

// Where reading the text as one length in the unit (or its small unit)
// stopped; the text's size when all of it is one length. The forms: a number
// with the unit's symbol (2.5 m); feet (12.5 ft, 12.5'); inches with a
// fraction (3 1/2 in, 1/2", 3''); feet and inches (5' 3'', 5ft 3in, 5 3, 5-3,
// 5' 3 1/2'', 3''). Blanks may stand around every part.
std::size_t lengthTextEnd(const std::string& text, const TarnUnit& unit, bool small);

} // namespace tarntool
