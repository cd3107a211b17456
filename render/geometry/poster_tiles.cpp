/*
 * Finds which bytes and rows of the band one poster sheet prints in raster mode. CurrentPosterTile
 * checks for poster finishing and a non-empty grid, then sizes a tile with PosterTileSize. On a
 * rotated page it reorders the page index and swaps the grid with PosterGrid, then hands
 * everything to PosterTileAt. PosterTileAt steps each tile by its extent less the overlap and
 * returns byte bounds within a one-bit row and a half-open row range.
 */
#include "render/geometry/poster_tiles.h"

#include "render/pdev/pdev.h"

namespace kadu::render {

PosterTile PosterTileAt(DWORD pageIndex, DWORD columns, DWORD rows, LONG tileWidth, LONG tileHeight, LONG overlap) {
  PosterTile t{};
  DWORD tiles = columns * rows;
  // A grid with a zero side yields tile 0 at row 0, column 0 rather than dividing by zero.
  DWORD n = tiles ? pageIndex % tiles : 0;
  t.row = columns ? n / columns : 0;
  t.column = columns ? n % columns : 0;
  // Horizontal bounds are bytes of a one-bit row, so pixel offsets are divided by 8 and truncated.
  // Width 2400, overlap 80 and column 1 give firstByte 2320 / 8 = 290 and lastByte 290 + 300 =
  // 590.
  t.firstByte = (tileWidth - overlap) * LONG(t.column) / 8;
  t.lastByte = t.firstByte + tileWidth / 8;
  t.firstRow = (tileHeight - overlap) * LONG(t.row);
  t.lastRow = t.firstRow + tileHeight;
  return t;
}

SIZEL PosterTileSize(const PDEV* pdev, BOOL rotated) {
  LONG res = pdev->devmode.dm.dmYResolution;
  LONG scale = pdev->scaleFactor ? LONG(pdev->scaleFactor) : 1000;
  LONG across = rotated ? pdev->paper.printHeight : pdev->paper.printWidth;
  LONG down = rotated ? pdev->paper.printWidth : pdev->paper.printHeight;
  // The printable extents are 300 dpi dots: they are scaled by scale / 1000, then by resolution /
  // 300, in 64 bits.
  return SIZEL{LONG(int64_t(across) * scale / 1000 * res / 300), LONG(int64_t(down) * scale / 1000 * res / 300)};
}

SIZEL PosterGrid(const PDEV* pdev, BOOL rotated) {
  LONG c = LONG(pdev->layout.posterColumns), r = LONG(pdev->layout.posterRows);
  return rotated ? SIZEL{r, c} : SIZEL{c, r};
}

BOOL CurrentPosterTile(const PDEV* pdev, BOOL rotated, PosterTile* tile) {
  // Only finishing mode 2 counts as poster printing. The zero checks also keep the modulo below
  // from dividing by zero.
  if (pdev->devmode.priv.dwFinishingMode != 2 || pdev->layout.posterColumns == 0 || pdev->layout.posterRows == 0)
    return FALSE;
  SIZEL size = PosterTileSize(pdev, rotated);
  DWORD c = pdev->layout.posterColumns, r = pdev->layout.posterRows;
  DWORD n = pdev->layout.pageIndex % (c * r);
  // The user's grid counts across the page as rendered; turn it for printing.
  DWORD index = rotated ? (n % c) * r + n / c : n;
  SIZEL grid = PosterGrid(pdev, rotated);
  *tile = PosterTileAt(index, DWORD(grid.cx), DWORD(grid.cy), size.cx, size.cy, pdev->layout.posterOverlap);
  return TRUE;
}

}  // namespace kadu::render
