/*
 * Builds the graphics engine's GDIINFO capability record from the PDEV's paper metrics, DEVMODE
 * scale, engine page size and rendering mode. FillGdiInfo copies the caller's bytes into a zeroed
 * local record and lets ComputeGdiInfo overwrite the members it sets. It then writes back at most
 * the caller's size, so a short caller buffer is neither over-read nor over-written. Raster mode
 * and the colour setting together choose the colour count, text caps and the halftone pattern and
 * format.
 */
#include "render/lifecycle/gdiinfo.h"

#include <algorithm>
#include <cstring>

namespace kadu::render {

namespace {

constexpr ULONG kRasterPrinter = 2;  // DT_RASPRINTER
constexpr ULONG kTextCapsDevice = 0x1817;
constexpr ULONG kTextCapsRaster = 0x1807;

// Cells 24 and 32 share the user pattern size; any other cell value, including 0, falls to the
// supercell default.
ULONG PatternSizeOfCell(DWORD cell) {
  switch (cell) {
    case 8: return HT_PATSIZE_8x8_M;
    case 12: return HT_PATSIZE_12x12_M;
    case 16: return HT_PATSIZE_16x16_M;
    case 24:
    case 32: return HT_PATSIZE_USER;
    default: return HT_PATSIZE_SUPERCELL_M;
  }
}

void SetChroma(CIECHROMA* c, LONG x, LONG y) { *c = CIECHROMA{x, y, 0}; }

void FillColorInfo(COLORINFO* ci) {
  SetChroma(&ci->Red, 6380, 3350);
  SetChroma(&ci->Green, 2345, 6075);
  SetChroma(&ci->Blue, 1410, 932);
  SetChroma(&ci->Cyan, 2000, 2450);
  SetChroma(&ci->Magenta, 5210, 2100);
  SetChroma(&ci->Yellow, 4750, 5100);
  SetChroma(&ci->AlignmentWhite, 3127, 3290);
  ci->RedGamma = ci->GreenGamma = ci->BlueGamma = 12500;
  ci->MagentaInCyanDye = 585;
  ci->YellowInCyanDye = 120;
  ci->CyanInMagentaDye = ci->YellowInMagentaDye = ci->CyanInYellowDye = 0;
  ci->MagentaInYellowDye = 10000;
}

// Colour needs both the private colour flag and a public dmColor of DMCOLOR_COLOR; either one
// alone gives the monochrome values.
bool ColourOn(const PDEV* pdev) {
  return pdev->devmode.priv.wColorModeFlag != 0 && pdev->devmode.dm.dmColor == DMCOLOR_COLOR;
}

}  // namespace

void ComputeGdiInfo(const PDEV* pdev, GDIINFO* gi) {
  const PaperMetrics& p = pdev->paper;
  // A dmScale of 0 or below counts as 100, which keeps the divisions below from dividing by zero.
  LONG scale = pdev->devmode.dm.dmScale > 0 ? pdev->devmode.dm.dmScale : 100;
  gi->ulVersion = 0x500;
  gi->ulTechnology = kRasterPrinter;
  // Example: widthHundredths 21000 at scale 100 gives 210; at scale 50 it gives 420.
  gi->ulHorzSize = ULONG(p.widthHundredths / scale);
  gi->ulVertSize = ULONG(p.heightHundredths / scale);
  // The engine's page: the logical page, or the whole printable page when
  // the driver scales the drawing into the logical page itself.
  ULONG horz = ULONG(pdev->layout.enginePage.cx), vert = ULONG(pdev->layout.enginePage.cy);
  // In raster mode both sides are rounded down to a multiple of 8 pixels; for example, 4961
  // becomes 4960.
  if (pdev->rasterMode) horz &= ~7u, vert &= ~7u;
  gi->ulHorzRes = horz;
  gi->ulVertRes = vert;
  bool colour = ColourOn(pdev);
  gi->cBitsPixel = colour ? 3 : 1;
  gi->cPlanes = 1;
  gi->ulNumColors = colour ? 0x1000000 : 2;
  gi->flRaster = 0;
  // The printable width scaled by 2540/300 replaces the paper width when printableIsWidth is set;
  // a basis of 0 or below is forced to 1 to avoid division by zero.
  LONG widthBasis = p.printableIsWidth ? p.printWidth * 2540 / 300 : p.widthHundredths;
  if (widthBasis <= 0) widthBasis = 1;
  // The product is computed in 64 bits. Example: scale 100, horz 4960, basis 21000 gives
  // 100*4960*254 = 125984000, then /21000 = 5999, then /10 = 599.
  ULONG logPixels = ULONG(int64_t(scale) * horz * 254 / widthBasis / 10);
  gi->ulLogPixelsX = gi->ulLogPixelsY = logPixels;
  gi->flTextCaps = pdev->rasterMode ? kTextCapsRaster : kTextCapsDevice;
  gi->ulDACRed = gi->ulDACGreen = gi->ulDACBlue = 0;
  gi->ulAspectX = gi->ulAspectY = 500;
  gi->ulAspectXY = 707;
  gi->xStyleStep = gi->yStyleStep = 1;
  gi->denStyleStep = LONG(pdev->resolution / 25);
  LONG printH = p.printHeight > 0 ? p.printHeight : 1;
  // Offsets and physical size are mapped from printable-height units to engine rows by
  // vert/printH, with printH clamped to at least 1.
  gi->ptlPhysOffset = POINTL{LONG(int64_t(p.offsetX) * vert / printH), LONG(int64_t(p.offsetY) * vert / printH)};
  gi->szlPhysSize = SIZEL{LONG(int64_t(p.physWidth) * vert / printH), LONG(int64_t(p.physHeight) * vert / printH)};
  FillColorInfo(&gi->ciDevice);
  gi->ulDevicePelsDPI = 0;
  gi->ulPrimaryOrder = 0;
  gi->ulHTPatternSize = pdev->rasterMode ? PatternSizeOfCell(pdev->halftoneCell) : HT_PATSIZE_6x6_M;
  gi->ulHTOutputFormat = pdev->rasterMode ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  gi->flHTFlags = pdev->rasterMode ? 0 : HT_FLAG_HAS_BLACK_DYE;
}

void FillGdiInfo(const PDEV* pdev, ULONG cjCaps, ULONG* caps) {
  GDIINFO gi{};
  // n is 0 when caps is null or cjCaps is 0, and then the caller's memory is never touched.
  size_t n = std::min<size_t>(cjCaps, sizeof(GDIINFO));
  if (caps && n) std::memcpy(&gi, caps, n);
  ComputeGdiInfo(pdev, &gi);
  if (caps && n) std::memcpy(caps, &gi, n);
}

}  // namespace kadu::render
