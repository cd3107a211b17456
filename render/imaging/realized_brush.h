// The driver's realization of a brush: a header, then the converted pattern
// rows, the colour table, the dithered solid colour and the mask rows, all in
// one block (the engine's, or the PDEV's own for brushes the driver realizes
// for itself).
#pragma once
#include "render/imaging/halftone.h"
#include "render/pcl/pattern_download.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

struct RealizedBrush {
  BRUSHOBJ* brush;
  SURFOBJ* target;
  SURFOBJ* pattern;
  SURFOBJ maskDesc;      // the mask's description over the record's mask rows
  ULONG solidColor;      // RGB, or BR_NOSOLID
  ULONG format;          // kBrush* of the converted pattern
  LONG width, height;    // pattern pixels after scaling
  ULONG rowBytes;        // of a pattern row
  ULONG colorCount;
  ULONG colorOffset, patternOffset, ditherOffset, maskOffset;
  ULONG ditherRowBytes;  // of the dithered solid cell
  ULONG ditherHeight;
  ULONG maskRowBytes;
  USHORT fjBitmap;
  BYTE grey;             // of the solid colour
  BYTE hasPattern;       // pattern rows are present
  BYTE hasMask;
  BYTE reserved[3];
  LONG hatch;
};
static_assert(sizeof(RealizedBrush) == 168 && offsetof(RealizedBrush, maskDesc) == 24 &&
                  offsetof(RealizedBrush, solidColor) == 104 && offsetof(RealizedBrush, colorOffset) == 128 &&
                  offsetof(RealizedBrush, fjBitmap) == 156 && offsetof(RealizedBrush, hatch) == 164,
              "RealizedBrush layout");

inline const BYTE* BrushBytes(const RealizedBrush* rb, ULONG offset) {
  return reinterpret_cast<const BYTE*>(rb) + offset;
}

// The brush scale of a realization: device mode enlarges brushes that are
// not hatches by wHbrMode, never by less than 1.
ULONG BrushScale(const PDEV* pdev, ULONG iHatch);

// Builds the realization into memory from `alloc` (size given); null when it
// fails. `pbo` may be null (the driver's own brushes).
RealizedBrush* RealizeBrush(PDEV* pdev, BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                            XLATEOBJ* pxlo, ULONG iHatch, ULONG solidRgb, void* (*alloc)(BRUSHOBJ*, ULONG));

// The PDEV's own solid brush of colour `rgb`, kept while the colour stays.
const RealizedBrush* OwnSolidBrush(PDEV* pdev, ULONG rgb);

// What the pattern builders of the PCL layer read of a realization.
PatternBrush PatternOf(const RealizedBrush* rb);

}  // namespace kadu::render
