// Placeholder for the halftoning set-up: missing are the model's dither
// screens and the threshold matrices; every PDEV gets an 8-pixel cell.
#include "render/imaging/halftone.h"

namespace kadu::render {

BOOL SetupHalftone(PDEV* pdev, DWORD) {
  pdev->halftoneCell = 8;
  return TRUE;
}

void ReleaseHalftone(PDEV*) {}

}  // namespace kadu::render
