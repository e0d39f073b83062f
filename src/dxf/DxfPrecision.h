// The number of decimals of polyline vertices, shared by both drawing writers.
#pragma once

namespace tarntools::dxf {

// The precision of the metre unit of the shared unit set `units`, read now.
int polylineVertexDecimals();

} // namespace tarntools::dxf
