// The engine's drawing objects as a caller of the blit hooks makes them: clip
// regions, colour translations between palettes and brushes. GDI (and tests
// playing it) build these before calling a driver's hooks or the Eng blits.
#pragma once
#include <cstdint>
#include <vector>

#include "win/winddi.h"

namespace kw {

// Gives an engine clip object (EngCreateClip) the union of `rects` as its
// region: none left gives DC_TRIVIAL when `count` is 0, one rectangle
// DC_RECT, more DC_COMPLEX; rclBounds becomes the region's bounds.
bool EngineClipSetRegion(CLIPOBJ* pco, const RECTL* rects, size_t count);
// The region's rectangles, bands top to bottom, left to right.
std::vector<RECTL> EngineClipRectangles(const CLIPOBJ* pco);
// The rectangles of `pco` (trivial: `all`) inside its current rclBounds and
// `within`: what a blit clipped by it may touch.
std::vector<RECTL> EngineClipPieces(const CLIPOBJ* pco, const RECTL& within);

// How the pixel values of a surface stand for colours: an engine palette
// (nullptr: the default of the format, a grey ramp for 1 and 4-bit... see
// the .cpp) and the format.
struct EngineColors {
  HPALETTE palette = nullptr;
  ULONG format = BMF_24BPP;
};
// A translation from pixel values of `src` to pixel values of `dst`:
// XO_TRIVIAL when both are the same palette, XO_TABLE (pulXlate) for an
// indexed source, otherwise through RGB. Indexed targets take the nearest
// entry. nullptr when a palette handle is not live.
XLATEOBJ* EngineXlateCreate(const EngineColors& src, const EngineColors& dst);
void EngineXlateDelete(XLATEOBJ* pxlo);
// The RGB colour (red in the low byte) of a source pixel value.
ULONG EngineXlateSourceRgb(const XLATEOBJ* pxlo, ULONG value);

// Brushes. A solid brush has `color` as its target pixel value; a pattern
// brush has a pattern (and optional mask) surface, the translation from the
// pattern to the target, and its hatch index (HS_DDI_MAX or more: none). The
// brush is realized for `target` by the target's driver when its DrvRealizeBrush
// is asked for (BRUSHOBJ_pvGetRbrush).
BRUSHOBJ* EngineBrushCreateSolid(ULONG color, ULONG rgb);
BRUSHOBJ* EngineBrushCreatePattern(SURFOBJ* target, HSURF pattern, HSURF mask, XLATEOBJ* pxlo, ULONG iHatch);
void EngineBrushDelete(BRUSHOBJ* pbo);
// DrvRealizeBrush calls made for the brush so far.
ULONG EngineBrushRealizations(const BRUSHOBJ* pbo);
// The pattern, mask and translation of a pattern brush (null for a solid one).
SURFOBJ* EngineBrushPattern(const BRUSHOBJ* pbo);
SURFOBJ* EngineBrushMask(const BRUSHOBJ* pbo);
XLATEOBJ* EngineBrushXlate(const BRUSHOBJ* pbo);

}  // namespace kw
