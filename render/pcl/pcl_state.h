// Lifecycle of the PDEV's PCL state, for the PDEV code:
//   PclStateInit       when a PDEV is enabled: every cache unknown, offsets 0,
//                      no row buffer.
//   PclStateResetPage  at the start of every page: every cache back to its
//                      page-start value. The page and printable offsets, the
//                      new-sheet flag and the raster row buffer belong to
//                      their owners and are kept.
//   PclStateCarry      DrvResetPDEV: caches, offsets and the new-sheet flag go
//                      to the new PDEV; the new PDEV keeps its own row buffer.
// After writing "\eE" or a UEL, call NotePrinterReset (render/pcl/printer_reset.h).
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

void PclStateInit(PDEV* pdev);
void PclStateResetPage(PDEV* pdev);
void PclStateCarry(PDEV* to, const PDEV* from);

}  // namespace kadu::render
