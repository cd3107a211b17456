// What the driver knows after the printer was reset.
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

// The printer was reset: call right after writing "\eE" or a UEL
// ("\e%-12345X"). The printer is then in PCL with its default state, so the
// context flag becomes PCL (the next HP-GL/2 instruction writes "\e%0B"
// again), no escape group is open (the next escape is written whole), and
// every HP-GL/2 and PCL cache reads as unknown. Page and printable offsets,
// the new-sheet flag and the raster row buffer are kept.
void NotePrinterReset(PDEV* pdev);

}  // namespace kadu::render
