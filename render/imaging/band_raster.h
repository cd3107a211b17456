// The driver's own band rasteriser: blits drawn straight into the one-bit
// band bitmap (1 black), every operand halftoned against the rendering
// matrix at the pixel's page position.
#pragma once
#include "render/imaging/realized_brush.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

// Where the band rasteriser draws: the band bitmap, its origin on the page,
// the matrix, and the axis doubled in the 600 x 2400 sub-mode.
struct BandTarget {
  SURFOBJ* band;
  POINTL origin;
  const HalftoneMatrix* matrix;
  bool doubleX, doubleY;
};
BandTarget BandTargetOf(PDEV* pdev);

// One blit as the band rasteriser sees it. The source point, mask point and
// brush origin belong to the destination rectangle's top left corner.
struct BandBlit {
  SURFOBJ* src;
  XLATEOBJ* xlo;
  POINTL srcPt;
  SURFOBJ* mask;
  POINTL maskPt;
  const RealizedBrush* brush;  // pattern brush, or solid (no pattern bits)
  POINTL brushOrg;
  WORD codes;                  // high byte where the mask is 1 (or no mask), low byte where 0
};

// Whether the rasteriser draws a blit with a source of format `srcFormat`
// (0: no source) and brush `brush` with these codes.
bool BandAcceptsSource(const BandTarget& t, ULONG srcFormat, WORD codes, bool hasMask);
bool BandAcceptsBrush(const BandTarget& t, const RealizedBrush* brush, WORD codes, bool hasMask);

// Draws `rect` (surface pixels, already clipped); `b`'s points are for
// `rect`'s top left corner.
void BandDraw(const BandTarget& t, const BandBlit& b, const RECTL& rect);

}  // namespace kadu::render
