// Placeholder for the device font catalogue: missing are the printer's font
// data library and the font directories; no device font is offered.
#include "render/text/device_fonts.h"

namespace kadu::render {

BOOL EnableDeviceFonts(PDEV*, ULONG* count) {
  *count = 0;
  return TRUE;
}

BOOL ModelRequiresDeviceFonts(const PDEV*) { return FALSE; }

void ReleaseFontData(PDEV*) {}

}  // namespace kadu::render
