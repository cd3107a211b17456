#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

// Frees everything the PDEV owns and the PDEV block, in release order: font
// data, halftone tables, resource module, palette, then the other buffers.
void ReleasePdev(PDEV* pdev);

}  // namespace kadu::render
