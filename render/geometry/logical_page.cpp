/*
 * Turns the layout's paper sizes into the page the application draws on. ComputeLogicalPage reads
 * fields filled earlier (outputPaper already turned, pageWidth/pageHeight, the N-up grid, the
 * poster size) and writes nupCell, logicalPage and enginePage. It writes scaleFactor only when the
 * driver scales. The other helpers are plain integer arithmetic.
 */
#include "render/geometry/logical_page.h"

#include <algorithm>

#include "render/geometry/units.h"

namespace kadu::render {

namespace {

constexpr WORD kDriverScales = 0x1;  // wDetailFlags: the engine draws on the whole page

// For example, 1003 becomes 1000 in raster mode and stays 1003 otherwise.
LONG Round8(LONG v, BOOL raster) { return raster ? RoundDownTo(v, 8) : v; }

// Device mode without N-up: the paper's proportions inside the printable area.
SIZEL ProportionalPage(const PageLayout& l) {
  SIZEL area{l.pageWidth, l.pageHeight};
  SIZEL page = FitLogicalPage(area, l.outputPaper.widthDots, l.outputPaper.lengthDots, FALSE);
  // Rounding in FitLogicalPage can go past the area by integer truncation, so each side is clamped
  // to the printable area.
  return SIZEL{std::min(page.cx, area.cx), std::min(page.cy, area.cy)};
}

// Raster poster: the paper scaled by the whole percentage of the poster.
SIZEL ScaledPosterPage(const PageLayout& l, DWORD dpi) {
  LONG w = DotsToPixels(l.outputPaper.widthDots, dpi), h = DotsToPixels(l.outputPaper.lengthDots, dpi);
  if (w <= 0 || h <= 0) return l.posterLogical;
  // The percentage is cut to a whole number, the smaller of the two sides. For a paper of 4800 x
  // 6400 and a poster of 9650 x 12800, it is min(201, 200) = 200, which gives 9600 x 12800.
  int64_t pct = std::min(int64_t(l.posterLogical.cx) * 100 / w, int64_t(l.posterLogical.cy) * 100 / h);
  return SIZEL{RoundDownTo(LONG(w * pct / 100), 8), RoundDownTo(LONG(h * pct / 100), 8)};
}

}  // namespace

SIZEL NupCellOf(LONG printWidth, LONG printHeight, DWORD columns, DWORD rows, BOOL rotated, BOOL raster) {
  LONG c = LONG(std::max<DWORD>(columns, 1)), r = LONG(std::max<DWORD>(rows, 1));
  SIZEL cell = rotated ? SIZEL{printHeight / r, printWidth / c} : SIZEL{printWidth / c, printHeight / r};
  return SIZEL{Round8(cell.cx, raster), Round8(cell.cy, raster)};
}

SIZEL FitLogicalPage(SIZEL cell, LONG width, LONG length, BOOL raster) {
  if (width <= 0 || length <= 0) return cell;
  LONG w = cell.cx, h = cell.cy;
  // The two sides are compared as percentages of the paper. For a cell of 1000 x 2000 on paper
  // 2100 x 2970, the height gives 67 and the width 47, so the width fills the cell and the length
  // becomes 2970*1000/2100 = 1414.
  if (int64_t(h) * 100 / length >= int64_t(w) * 100 / width)
    return SIZEL{w, Round8(LONG(int64_t(length) * w / width), raster)};
  return SIZEL{Round8(LONG(int64_t(width) * h / length), raster), h};
}

DWORD LayoutScaleFactor(SIZEL logical, SIZEL engine) {
  // The engine's sides are clamped to at least 1 so the division never faults. For logical 2400 x
  // 3200 against engine 4800 x 6400, the factor is 500, and it is never less than 1.
  int64_t x = int64_t(logical.cx) * 1000 / std::max<LONG>(engine.cx, 1);
  int64_t y = int64_t(logical.cy) * 1000 / std::max<LONG>(engine.cy, 1);
  return DWORD(std::max<int64_t>(1, std::min(x, y)));
}

void ComputeLogicalPage(PDEV* pdev) {
  PageLayout& l = pdev->layout;
  const kadu::DriverDevmode& dm = pdev->devmode;
  DWORD dpi = dm.dm.dmYResolution;
  BOOL raster = pdev->rasterMode;
  const kadu::PaperRecord& out = l.outputPaper;  // already turned for a rotated page
  if (l.nupFlags) {
    // Cells divide the printable area as rendered (a turned sheet has its own
    // margins), so that they are the cells the N-up placement fills.
    bool turned = l.rotated != FALSE;
    LONG across = DotsToPixels(out.portrait[kadu::kPrintableWidth], dpi);
    LONG down = DotsToPixels(out.portrait[kadu::kPrintableLength], dpi);
    // Both arguments are swapped and rotated is set, so a turned sheet's cell is the printable
    // width over the rows by the length over the columns; otherwise it is width over columns by
    // length over rows.
    l.nupCell = turned ? NupCellOf(down, across, l.nupColumns, l.nupRows, TRUE, raster)
                       : NupCellOf(across, down, l.nupColumns, l.nupRows, FALSE, raster);
    bool landscapeDoc = dm.dm.dmOrientation == DMORIENT_LANDSCAPE && (dm.dm.dmFields & DM_ORIENTATION);
    // The landscape printable words give the proportions when the document's orientation differs
    // from how the sheet was turned.
    const uint16_t* doc = (landscapeDoc != turned) ? out.landscape : out.portrait;
    l.logicalPage = FitLogicalPage(l.nupCell, doc[kadu::kPrintableWidth], doc[kadu::kPrintableLength], raster);
  } else if (l.posterColumns) {
    l.nupCell = SIZEL{l.pageWidth, l.pageHeight};
    l.logicalPage = raster ? ScaledPosterPage(l, dpi) : l.posterLogical;
  } else {
    l.nupCell = SIZEL{l.pageWidth, l.pageHeight};
    l.logicalPage = raster ? SIZEL{l.pageWidth, l.pageHeight} : ProportionalPage(l);
  }
  // With bit 0x1 set, the engine draws on the whole printable page and the driver scales it down
  // to the logical page afterwards; only then is scaleFactor written.
  bool driverScales = (dm.priv.wDetailFlags & kDriverScales) != 0;
  l.enginePage = driverScales ? SIZEL{l.pageWidth, l.pageHeight} : l.logicalPage;
  if (driverScales) pdev->scaleFactor = LayoutScaleFactor(l.logicalPage, l.enginePage);
}

}  // namespace kadu::render
