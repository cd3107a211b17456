// Halftoning set-up of a PDEV: threshold matrices from the model's dither
// screens, the user's darkness and contrast, and the dithered cells of
// solid colours.
#pragma once
#include "common/model/dither_table.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

// Sets up the halftoning for `dpi`; pdev->halftoneCell gets the cell size.
BOOL SetupHalftone(PDEV* pdev, DWORD dpi);
// Releases the halftone tables the PDEV computed itself.
void ReleaseHalftone(PDEV* pdev);

// The matrix of a halftone record for darkness `d` and contrast `c`
// (0..255, 128 neutral): `widen` doubles it across, `transpose` turns it for
// pages rendered rotated, `invert` reads the transfer curve from its top.
void BuildHalftoneMatrix(const kadu::DitherTable& table, int d, int c, bool widen, bool transpose, bool invert,
                         HalftoneMatrix* out);
// The adjusted value y (0..65025) of level L = 255 k of the darkness and
// contrast curve.
LONG AdjustLevel(LONG level, int d, int c);

// Threshold of the matrix at page position (x, y); negative positions wrap.
inline BYTE MatrixAt(const HalftoneMatrix& m, LONG x, LONG y) {
  LONG mx = x % LONG(m.width), my = y % LONG(m.height);
  if (mx < 0) mx += m.width;
  if (my < 0) my += m.height;
  return m.level[my * m.width + mx];
}

// The dithered cell of grey `g` widened to whole bytes: LCM(width, 8) pixels
// across, the matrix height down, a 1 bit (black) where g is below the
// threshold. `out` holds DitherBytes(m).
DWORD DitherRowBytes(const HalftoneMatrix& m);
DWORD DitherBytes(const HalftoneMatrix& m);
void DitherCellBits(const HalftoneMatrix& m, BYTE g, BYTE* out);

// The solid-colour cache: the cached cell of `rgb` (moved to the front), or
// null; and inserting a cell (the least recently used entry goes when full).
const BYTE* SolidCacheLookup(PDEV* pdev, DWORD rgb, DWORD size);
BOOL SolidCacheInsert(PDEV* pdev, DWORD rgb, const BYTE* data, DWORD size);

}  // namespace kadu::render
