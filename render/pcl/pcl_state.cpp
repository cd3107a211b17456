/*
 * Initializes and resets the PCL command caches in PclState and copies them between PDEVs.
 * PclStateResetPage makes each cache unknown so the next command of each kind is sent.
 * PclStateInit zeroes the whole struct first, row buffer fields included.
 */
#include "render/pcl/pcl_state.h"

#include <cstring>

#include "render/pdev/pdev.h"
#include "render/pdev/cache_unknown.h"

namespace kadu::render {

void PclStateResetPage(PDEV* pdev) {
  PclState& s = pdev->pcl;
  s.cursor = POINTL{kUnknownValue, kUnknownValue};
  s.rasterHeight = s.rasterWidth = -1;
  s.rasterDestHeight = s.rasterDestWidth = -1;
  s.selectedPattern = -1;
  s.sourceTransparency = s.patternTransparency = 0xFFFFFFFFu;
  s.patternId = 0xFFFFFF;
  s.hatchIndex = kNoHatch;
  s.hatchClass = 0;
  s.hatchTransparent = FALSE;
  s.fontId = -1;
  s.palette = -1;
  // Every byte 0xFF, so no entry equals a 24-bit colour from PclSetPaletteEntry and the first
  // write of each is sent.
  std::memset(s.paletteColors, 0xFF, sizeof(s.paletteColors));
  s.foreground = kUnknownColor;
  s.printDirection = 0;
}

void PclStateInit(PDEV* pdev) {
  std::memset(&pdev->pcl, 0, sizeof(pdev->pcl));
  PclStateResetPage(pdev);
}

void PclStateCarry(PDEV* to, const PDEV* from) {
  // The row buffer belongs to the destination; saving and restoring it around the copy keeps the
  // two PDEVs from sharing one.
  BYTE* row = to->pcl.row;
  DWORD rowSize = to->pcl.rowSize;
  DWORD rowLength = to->pcl.rowLength;
  to->pcl = from->pcl;
  to->pcl.row = row;
  to->pcl.rowSize = rowSize;
  to->pcl.rowLength = rowLength;
}

}  // namespace kadu::render
