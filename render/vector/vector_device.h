// Setting the PDEV's device facts (render/pdev/vector_device.h), and the y
// flip of HP-GL/2.
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

// PDEV enable: the job resolution, the true-1200 sub-mode and colour output.
void VectorSetDevice(PDEV* pdev, DWORD dpi, BOOL true1200, BOOL colorOutput);
// Page geometry: the height H of the current page in device pixels; every
// HP-GL/2 y coordinate is H - device y - 1.
void VectorSetPageHeight(PDEV* pdev, LONG pageHeight);
// The private escapes that bracket a watermark turn the merge override on
// and off.
void VectorSetMergeOverride(PDEV* pdev, BOOL on);

// Device y to HP-GL/2 y and back (the same mapping both ways).
LONG FlipY(const PDEV* pdev, LONG y);

}  // namespace kadu::render
