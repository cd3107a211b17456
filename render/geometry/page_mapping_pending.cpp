// Placeholder for the page mapping: missing are the zoom and rotation of the
// logical page and the binding margin; every point maps to itself.
#include "render/geometry/page_mapping.h"

namespace kadu::render {

void MapPagePoint(const PDEV*, LONG*, LONG*) {}

}  // namespace kadu::render
