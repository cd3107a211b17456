/*
 * Computes the byte layout of a printed row. The row width at the rendering resolution is widened
 * by a left margin for DirectRaster, and the stride is aligned by `AlignRowStride` according to
 * resolution and sub-mode. The leftover is recorded as right fill.
 */
#include "render/raster/row_layout.h"

#include "render/pdev/pdev.h"

namespace kadu::render {

DWORD AlignRowStride(DWORD stride, DWORD workingResolution, DWORD subMode) {
  if (workingResolution == 1200) {
    if (subMode & SUBMODE_TRUE1200) return (stride + 7) & ~DWORD(7);
    // For example, stride 100 becomes 102 and then 116, rounded down to 112; stride 112 becomes
    // 114, then 128, and stays 128.
    DWORD even = (stride + 1 + 1) & ~DWORD(1);
    return (even + 14) & ~DWORD(15);
  }
  if (workingResolution == 300) return (stride + 3) & ~DWORD(3);
  return (stride + 7) & ~DWORD(7);
}

RowLayout ComputeRowLayout(const PDEV* pdev, DWORD rasterWidth, DWORD rasterRows, BOOL directRaster) {
  RowLayout r{};
  // The rows are laid out at the rendering resolution; during a fall-back the
  // working resolution is already the lower one.
  DWORD divisor = pdev->bandState.divisor ? pdev->bandState.divisor : 1;
  DWORD res = DWORD(pdev->devmode.dm.dmYResolution) * divisor;
  r.rasterWidth = rasterWidth;
  r.rasterRows = rasterRows;
  if (directRaster) {
    // The margin is 6 bytes at 300 dpi with print margin 1, otherwise 3, scaled by resolution: 12
    // bytes at 600 dpi. Only a positive page offset adds whole bytes.
    DWORD margin = res * (pdev->devmode.priv.wPrintMargin == 1 ? 6 : 3) / 300;
    LONG offset = pdev->bandState.pageOffset.x / 8;
    r.leftMarginBytes = margin + DWORD(offset > 0 ? offset : 0);
  }
  DWORD unaligned = (rasterWidth + 7) / 8 + r.leftMarginBytes;
  r.stride = AlignRowStride(unaligned, res, pdev->subMode);
  // `rightFillBytes` is the padding between the end of the margin and pixels and the aligned
  // stride.
  r.rightFillBytes = r.stride - unaligned;
  return r;
}

}  // namespace kadu::render
