// The limits of the XML documents read by UTF-16 path, which the undo store
// keeps so that every file it writes loads again.
#pragma once

namespace tarntools::xmllimits {

// Levels of nested elements, the root element's level included: TinyXML's
// parser recurses once per level.
inline constexpr int kMaxNesting = 1000;
// Attributes of one element: TinyXML checks each new attribute against all
// earlier ones of its element, so their number costs its square. Undo items
// carry a handful.
inline constexpr int kMaxAttributes = 256;

} // namespace tarntools::xmllimits
