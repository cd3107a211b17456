// The logical page mapping: zoom and rotation of the page on the sheet.
#pragma once
#include "render/pdev/pdev.h"

// Maps a point of the logical page to the device page, in place.
void MapPagePoint(const PDEV* pdev, LONG* x, LONG* y);
