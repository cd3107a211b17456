// The logical page mapping: zoom and rotation of the page on the sheet.
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

// Maps a point of the logical page to the device page, in place.
void MapPagePoint(const PDEV* pdev, LONG* x, LONG* y);

}  // namespace kadu::render
