/*
 * Derives the poster layout of a page and reads tiles back out of it. PosterGridOf and
 * PosterTurnOf turn the DEVMODE's sheet count, custom counts and flags into a grid and a turn.
 * ComputePosterGeometry stores these in pdev->layout, together with the overlap, the tile extent
 * taken from the fed sheet's record and the logical poster size. CurrentPosterTile,
 * PosterTileExtent and PosterTileOrigin read those layout members, so ComputePosterGeometry has to
 * have filled them first.
 */
#include "render/geometry/poster_geometry.h"

#include <algorithm>

#include "render/geometry/units.h"

namespace kadu::render {

namespace {

constexpr DWORD kOverlapFlag = 0x8;
constexpr DWORD kPortraitDirectionFlag = 0x2;

// A custom count of 0 becomes 1 and anything above kPosterMaxCustom becomes kPosterMaxCustom, so
// the custom grid never has a zero side.
DWORD CustomCount(DWORD v) { return std::clamp<DWORD>(v, 1, kPosterMaxCustom); }

}  // namespace

PosterGrid PosterGridOf(LONG sheets, DWORD customX, DWORD customY, BOOL landscapePage) {
  switch (sheets) {
    case 4: return {2, 2};
    case 9: return {3, 3};
    case -1: return {CustomCount(customX), CustomCount(customY)};
    // Every other count, including 2, gives two tiles: side by side on a landscape page, one above
    // the other on a portrait page.
    default: return landscapePage ? PosterGrid{2, 1} : PosterGrid{1, 2};
  }
}

BOOL PosterTurnOf(LONG sheets, DWORD posterFlags, BOOL landscapePage) {
  if (sheets == 4 || sheets == 9) return FALSE;
  if (sheets != -1) return TRUE;
  bool portraitDirection = (posterFlags & kPortraitDirectionFlag) != 0;
  // The custom grid is turned when the requested direction differs from the page. A landscape page
  // with the portrait-direction flag set is turned, and so is a portrait page with the flag clear.
  return landscapePage ? portraitDirection : !portraitDirection;
}

LONG PosterExtent(DWORD n, LONG tile, LONG join) {
  if (n == 0) return 0;
  // n tiles share n - 1 joins: 3 tiles of 2000 with a join of 50 give 3 * 2000 - 2 * 50 = 5900.
  // The 64-bit products keep large extents from overflowing before the narrowing.
  return LONG(int64_t(n) * tile - int64_t(n - 1) * join);
}

PosterTile PosterTileOfPage(DWORD pageIndex, DWORD columns, DWORD rows) {
  columns = std::max<DWORD>(columns, 1);
  rows = std::max<DWORD>(rows, 1);
  // Page indices wrap per poster and tiles run row by row. On a 2 x 2 grid, index 4 is tile 0
  // again and index 3 is row 1, column 1.
  DWORD t = pageIndex % (columns * rows);
  return {t, t / columns, t % columns};
}

PosterTile CurrentPosterTile(const PDEV* pdev) {
  const PageLayout& l = pdev->layout;
  return PosterTileOfPage(l.pageIndex, l.posterColumns, l.posterRows);
}

SIZEL PosterTileExtent(const PDEV* pdev) {
  DWORD dpi = pdev->devmode.dm.dmYResolution;
  // A scale factor of 0 counts as 1000 (unscaled). The dots are scaled before conversion: 4800
  // dots at f 500 and 600 dpi give 2400 dots, then 4800 pixels.
  DWORD f = pdev->scaleFactor ? pdev->scaleFactor : 1000;
  const SIZEL& t = pdev->layout.posterTile;
  return SIZEL{DotsToPixels(LONG(int64_t(t.cx) * f / 1000), dpi), DotsToPixels(LONG(int64_t(t.cy) * f / 1000), dpi)};
}

POINTL PosterTileOrigin(const PDEV* pdev, PosterTile tile) {
  const PageLayout& l = pdev->layout;
  DWORD dpi = pdev->devmode.dm.dmYResolution;
  // posterJoin is already in pixels, so only the tile extent is converted. No scale factor is
  // applied here.
  LONG stepX = DotsToPixels(l.posterTile.cx, dpi) - l.posterJoin;
  LONG stepY = DotsToPixels(l.posterTile.cy, dpi) - l.posterJoin;
  return POINTL{LONG(int64_t(stepX) * tile.column), LONG(int64_t(stepY) * tile.row)};
}

void ComputePosterGeometry(PDEV* pdev, const kadu::PaperRecord& sheet, BOOL rotated) {
  const kadu::PrivateDevmode& p = pdev->devmode.priv;
  PageLayout& l = pdev->layout;
  DWORD dpi = pdev->devmode.dm.dmYResolution;
  // The page counts as landscape exactly when it is rendered rotated.
  BOOL landscapePage = rotated;
  PosterGrid grid = PosterGridOf(p.dwPosterSheets, p.dwCstmX, p.dwCstmY, landscapePage);
  l.posterColumns = grid.columns;
  l.posterRows = grid.rows;
  l.posterTurn = PosterTurnOf(p.dwPosterSheets, p.dwPosterFlags, landscapePage);
  LONG overlap = 1;
  // Without the overlap flag the overlap is 1 dot. With it, the width in tenths of a millimetre is
  // capped at 0x7FFF, converted to dots and kept at least 1: 100 tenths give 100 * 300 / 254 = 118
  // dots.
  if (p.dwPosterFlags & kOverlapFlag) overlap = std::max<LONG>(1, TenthsToDots(LONG(std::min<DWORD>(p.dwOverlapWidth, 0x7FFF))));
  l.posterOverlap = DotsToPixels(overlap, dpi);
  // Tiles are printed in the page's orientation, or across it when turned.
  bool tileLandscape = (rotated != FALSE) != (l.posterTurn != FALSE);
  const uint16_t* words = tileLandscape ? sheet.landscape : sheet.portrait;
  l.posterTile = SIZEL{words[kadu::kPrintableWidth], words[kadu::kPrintableLength]};
  // The join adds the sheet's edge allowance to the overlap. It stays in dots for PosterExtent,
  // and posterJoin keeps the pixel form.
  LONG join = overlap + words[kadu::kEdgeAllowance];
  l.posterJoin = DotsToPixels(join, dpi);
  // The extent is summed in dots and converted once, so it can differ by rounding from a sum of
  // per-tile pixel extents.
  l.posterLogical = SIZEL{DotsToPixels(PosterExtent(grid.columns, l.posterTile.cx, join), dpi),
                          DotsToPixels(PosterExtent(grid.rows, l.posterTile.cy, join), dpi)};
}

}  // namespace kadu::render
