// The printer's resident fonts as a PDEV offers them to the engine.
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

// Device fonts of the printer; the count of fonts that can be offered.
BOOL EnableDeviceFonts(PDEV* pdev, ULONG* count);
// Whether the model cannot print without its device fonts.
BOOL ModelRequiresDeviceFonts(const PDEV* pdev);
// Releases the font data the PDEV loaded.
void ReleaseFontData(PDEV* pdev);

}  // namespace kadu::render
