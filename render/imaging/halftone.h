// Halftoning set-up of a PDEV: the dither screens of the model at the
// working resolution.
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

// Sets up the halftoning for `dpi`; pdev->halftoneCell gets the cell size.
BOOL SetupHalftone(PDEV* pdev, DWORD dpi);
// Releases the halftone tables the PDEV computed itself.
void ReleaseHalftone(PDEV* pdev);

}  // namespace kadu::render
