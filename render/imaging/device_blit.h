// Device mode blits: fills become HP-GL/2 rectangles with a fill type or a
// downloaded pattern; sources become halftoned PCL raster images.
#pragma once
#include "render/imaging/realized_brush.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

// A fill of `rect` (device pixels) with the brush (null: black) and ROP3.
BOOL DeviceFill(PDEV* pdev, const RealizedBrush* brush, ULONG solidRgb, POINTL brushOrg, BYTE rop3, RECTL rect);
// `rect` from `src` (its pixel at `srcPt` is the rectangle's top left) as a
// PCL raster image, each pixel halftoned at its page position.
BOOL DeviceImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* pxlo, POINTL srcPt, const RealizedBrush* brush, ULONG solidRgb,
                 BYTE rop3, RECTL rect);

}  // namespace kadu::render
