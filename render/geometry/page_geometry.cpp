/*
 * Works out a PDEV's paper geometry from its DEVMODE copy and the model's paper list.
 * ComputePaperGeometry runs the steps in a fixed order: it resolves the fed sheet and output
 * paper, chooses the rotation and N-up grid, computes the poster from the untouched sheet, turns
 * the records, and then derives the page size, logical page, placement offsets and paper metrics.
 * Each step reads fields the earlier steps wrote. ApplyLayoutSettings rewrites the DEVMODE copy's
 * layout fields for poster and booklet jobs.
 */
#include "render/geometry/page_geometry.h"

#include <algorithm>
#include <utility>

#include "common/model/model_accessors.h"
#include "render/geometry/logical_page.h"
#include "render/geometry/poster_geometry.h"
#include "render/geometry/units.h"

namespace kadu::render {

namespace {

constexpr DWORD kFinishBooklet = 1;
constexpr DWORD kFinishPoster = 2;
constexpr DWORD kFitToPage = 0x1;
constexpr DWORD kRightToLeft = 0x2;
constexpr DWORD kFourPagesASide = 0x20;
constexpr WORD kBindingOn = 0x10;
constexpr WORD kDriverScales = 0x1;
constexpr uint32_t kPaperClassCustom = 3;
constexpr uint32_t kPrintableIsWidth = 0x100;

bool IsCustomRecord(const kadu::PaperRecord& r) {
  // A record counts as custom by its class (low byte 3) or by any of the three custom codes, and
  // its size then comes from the job.
  return (r.paperClass & 0xFF) == kPaperClassCustom || r.code == DMPAPER_USER || r.code == kPaperCustomMm ||
         r.code == kPaperCustomInch;
}

// The user's own papers (256 and from 276 on) print as one of the custom codes.
int PrintedPaperCode(int code, WORD dispType) {
  // For example, code 256 or 280 prints as 264 when wDispType is nonzero and as 263 otherwise;
  // codes 1 to 275 other than 256 are kept.
  if (code == DMPAPER_USER || code >= 276) return dispType ? kPaperCustomInch : kPaperCustomMm;
  return code;
}

bool LandscapeRequested(const DEVMODEW& dm) {
  return (dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE;
}

void FillPaperMetrics(PaperMetrics* m, const kadu::PaperRecord& r) {
  m->physWidth = r.widthDots;
  m->physHeight = r.lengthDots;
  m->printWidth = r.portrait[kadu::kPrintableWidth];
  m->printHeight = r.portrait[kadu::kPrintableLength];
  m->offsetX = r.portrait[kadu::kOffsetLeft];
  m->offsetY = r.portrait[kadu::kOffsetTop];
  // The tenths fields are used only when both are set; otherwise both sizes are derived from dots,
  // so the two sides always use the same source.
  bool tenths = r.widthTenths && r.lengthTenths;
  m->widthHundredths = tenths ? LONG(r.widthTenths) * 10 : DotsToHundredths(r.widthDots);
  m->heightHundredths = tenths ? LONG(r.lengthTenths) * 10 : DotsToHundredths(r.lengthDots);
  m->printableIsWidth = (r.paperClass & kPrintableIsWidth) ? TRUE : FALSE;
}

// Rotated flag and N-up flags; a grid that is not square turns the sheet.
void ChooseOrientationAndGrid(PDEV* pdev) {
  PageLayout& l = pdev->layout;
  const kadu::DriverDevmode& dm = pdev->devmode;
  l.rotated = LandscapeRequested(dm.dm) ? TRUE : FALSE;
  NupGridOf(dm.priv, &l.nupColumns, &l.nupRows);
  l.nupFlags = 0;
  l.layoutFlags = 0;
  // Posters and 1 x 1 grids leave both flag words at 0, and rotated then follows only the
  // orientation request.
  if (dm.priv.dwFinishingMode == kFinishPoster || (l.nupColumns == 1 && l.nupRows == 1)) return;
  l.nupFlags = LAYOUT_NUP;
  // For example, a 2 x 1 grid turns the sheet, so a landscape request ends with rotated FALSE and
  // the flags NUP, NUP_TURNED and NUP_LANDSCAPE.
  if (l.nupColumns != l.nupRows) {
    l.nupFlags |= LAYOUT_NUP_TURNED;
    l.rotated = !l.rotated;
  }
  if (LandscapeRequested(dm.dm)) l.nupFlags |= LAYOUT_NUP_LANDSCAPE;
  if (l.rotated) l.layoutFlags |= LAYOUT_GRID_EXCHANGED;
}

// The printable page in pixels, as rendered.
void ComputePageSize(PDEV* pdev) {
  PageLayout& l = pdev->layout;
  DWORD dpi = pdev->devmode.dm.dmYResolution;
  l.pageWidth = DotsToPixels(l.outputPaper.portrait[kadu::kPrintableWidth], dpi);
  l.pageHeight = DotsToPixels(l.outputPaper.portrait[kadu::kPrintableLength], dpi);
  if (pdev->rasterMode) {
    // The raster rounding step grows with resolution: 8 pixels at 300 dpi or less, and 16 at 600
    // dpi.
    LONG step = LONG(8 * std::max<DWORD>(dpi / 300, 1));
    l.pageWidth = RoundDownTo(l.pageWidth, step);
    l.pageHeight = RoundDownTo(l.pageHeight, step);
  }
}

// Where cells start: the printable area's offset from the PCL logical page,
// and the booklet slots for a job without a binding margin (the binding
// margin code moves them when a margin is set).
void ComputePlacementInputs(PDEV* pdev) {
  PageLayout& l = pdev->layout;
  const kadu::DriverDevmode& dm = pdev->devmode;
  DWORD dpi = dm.dm.dmYResolution;
  const uint16_t* w = l.outputPaper.portrait;
  // Only the horizontal offset is used: the printable left offset less the logical-page offset,
  // converted to pixels. The vertical offset is 0.
  l.baseOffset = POINTL{DotsToPixels(LONG(w[kadu::kOffsetLeft]) - LONG(w[kadu::kLogicalPageOffset]), dpi), 0};
  l.bookletSlot[0] = l.bookletSlot[1] = 0;
  if (dm.priv.dwFinishingMode != kFinishBooklet) return;
  const uint16_t* upright = l.rotated ? l.outputPaper.landscape : l.outputPaper.portrait;
  LONG h = DotsToPixels(upright[kadu::kPrintableLength], dpi);
  bool four = (dm.priv.dwLayoutFlags & kFourPagesASide) != 0;
  bool portraitDoc = !LandscapeRequested(dm.dm);
  // Four pages a side with a portrait document, or two a side with a landscape one, stack along
  // the logical page's height.
  LONG e = four == portraitDoc ? l.logicalPage.cy : l.logicalPage.cx;
  // For example, h = 6000 and e = 2800 give b = 200, so the slots start at 100 and 3100, which
  // centres one page in each half.
  LONG b = (h - 2 * e) >> 1;
  l.bookletSlot[0] = b >> 1;
  l.bookletSlot[1] = (h >> 1) + (b >> 1);
}

}  // namespace

void NupGridOf(const kadu::PrivateDevmode& p, DWORD* columns, DWORD* rows) {
  *columns = std::clamp<DWORD>(p.dwNupColumns, 1, kNupMaxCells);
  *rows = std::clamp<DWORD>(p.dwNupRows, 1, kNupMaxCells);
}

void ApplyLayoutSettings(PDEV* pdev) {
  DEVMODEW& dm = pdev->devmode.dm;
  kadu::PrivateDevmode& p = pdev->devmode.priv;
  if (p.dwFinishingMode == kFinishPoster) {
    // If the poster has no fit paper of its own, it takes the job's paper, so the output paper
    // equals the fed sheet.
    if (!(p.dwFitPage & kFitToPage)) {
      p.dwFitPage |= kFitToPage;
      p.dwFitPaperSize = uint32_t(uint16_t(dm.dmPaperSize));
      p.wFitPaperWidth = uint16_t(dm.dmPaperWidth);
      p.wFitPaperLength = uint16_t(dm.dmPaperLength);
    }
    p.wBandArea &= uint16_t(~kBindingOn);
    // In device mode the driver scales the poster page, and in raster mode the engine draws at
    // poster size.
    if (!pdev->rasterMode) p.wDetailFlags |= kDriverScales;
    p.dwNupColumns = p.dwNupRows = 1;
  } else if (p.dwFinishingMode == kFinishBooklet) {
    dm.dmDuplex = DMDUP_VERTICAL;
    p.dwNupColumns = (p.dwLayoutFlags & kFourPagesASide) ? 2 : 1;
    p.dwNupRows = 2;
    p.dwPageBorder = 0;
    p.wPortDirect = 0;
    if (p.dwLayoutFlags & kRightToLeft) {
      p.wLandDirect = 1;
      // Right-to-left booklets pick their page order by orientation, while left-to-right ones use
      // a single order.
      p.dwNupOrder = dm.dmOrientation == DMORIENT_LANDSCAPE ? 0x80004 : 0x20001;
    } else {
      p.wLandDirect = 0;
      p.dwNupOrder = 0x10001;
    }
    // With binding on, the band word is replaced by 18, which still has the binding bit 0x10 set.
    if (p.wBandArea & kBindingOn) p.wBandArea = 18;
  }
}

BOOL ResolvePaperRecord(const kadu::ModelInfo& info, int code, LONG widthTenths, LONG lengthTenths,
                        kadu::PaperRecord* out) {
  int index = kadu::PaperIndexOfCode(info, code);
  // The two custom codes differ only in the unit the user sees; a model that
  // lists one of them prints the other's size with it.
  if (index < 0 && (code == kPaperCustomMm || code == kPaperCustomInch || code == DMPAPER_USER)) {
    index = kadu::PaperIndexOfCode(info, kPaperCustomMm);
    if (index < 0) index = kadu::PaperIndexOfCode(info, kPaperCustomInch);
  }
  const kadu::PaperRecord* rec = index >= 0 ? kadu::PaperRecordAt(info, index) : nullptr;
  if (!rec) return FALSE;
  *out = *rec;
  if (IsCustomRecord(*rec)) {
    LONG w = TenthsToDots(widthTenths), len = TenthsToDots(lengthTenths);
    // Every size must fit the record's 16-bit words.
    if (w <= 0 || len <= 0 || w > 0xFFFF || len > 0xFFFF) return FALSE;
    out->widthDots = uint16_t(w);
    out->lengthDots = uint16_t(len);
    out->widthTenths = uint16_t(widthTenths);
    out->lengthTenths = uint16_t(lengthTenths);
    // The printable area is the size less twice each margin. The landscape width is taken from the
    // length, so a 2000-dot length with 100-dot landscape side margins gives 1800.
    LONG pw = w - 2 * LONG(rec->portrait[kadu::kOffsetLeft]), pl = len - 2 * LONG(rec->portrait[kadu::kOffsetTop]);
    LONG lw = len - 2 * LONG(rec->landscape[kadu::kOffsetLeft]), ll = w - 2 * LONG(rec->landscape[kadu::kOffsetTop]);
    if (pw <= 0 || pl <= 0 || lw <= 0 || ll <= 0) return FALSE;
    out->portrait[kadu::kPrintableWidth] = uint16_t(pw);
    out->portrait[kadu::kPrintableLength] = uint16_t(pl);
    out->landscape[kadu::kPrintableWidth] = uint16_t(lw);
    out->landscape[kadu::kPrintableLength] = uint16_t(ll);
  }
  // Fixed-size records are checked here too, so a record with any zero size or printable word is
  // rejected.
  return out->widthDots && out->lengthDots && out->portrait[kadu::kPrintableWidth] &&
         out->portrait[kadu::kPrintableLength] && out->landscape[kadu::kPrintableWidth] &&
         out->landscape[kadu::kPrintableLength];
}

void TurnPaperRecord(kadu::PaperRecord* rec) {
  std::swap(rec->widthDots, rec->lengthDots);
  std::swap(rec->widthTenths, rec->lengthTenths);
  // All six words of each orientation are swapped, not just the printable ones.
  for (int i = 0; i < 6; ++i) std::swap(rec->portrait[i], rec->landscape[i]);
}

BOOL ComputePaperGeometry(PDEV* pdev) {
  const kadu::ModelInfo& info = pdev->model->info;
  const kadu::DriverDevmode& dm = pdev->devmode;
  PageLayout& l = pdev->layout;
  DWORD dpi = dm.dm.dmYResolution;
  // A resolution of 0 would make every pixel conversion meaningless, so it is rejected first.
  if (!dpi) return FALSE;
  if (!ResolvePaperRecord(info, dm.dm.dmPaperSize, dm.dm.dmPaperWidth, dm.dm.dmPaperLength, &l.sheetPaper))
    return FALSE;
  // A fit-to-page paper the model does not know prints on the fed sheet.
  l.outputPaper = l.sheetPaper;
  if (dm.priv.dwFitPage & kFitToPage) {
    kadu::PaperRecord fit;
    int code = PrintedPaperCode(int(dm.priv.dwFitPaperSize), dm.priv.wDispType);
    // If the fit paper cannot be resolved, the output paper stays the fed sheet instead of the job
    // failing.
    if (ResolvePaperRecord(info, code, dm.priv.wFitPaperWidth, dm.priv.wFitPaperLength, &fit)) l.outputPaper = fit;
  }
  l.sheetSize = SIZEL{DotsToPixels(l.sheetPaper.widthDots, dpi), DotsToPixels(l.sheetPaper.lengthDots, dpi)};
  ChooseOrientationAndGrid(pdev);
  l.posterColumns = l.posterRows = 0;
  l.posterTurn = FALSE;
  l.posterOverlap = l.posterJoin = 0;
  l.posterLogical = l.posterTile = SIZEL{0, 0};
  // The poster is computed before the records are turned, so it sees the sheet as fed, with the
  // rotation passed separately.
  if (dm.priv.dwFinishingMode == kFinishPoster) ComputePosterGeometry(pdev, l.sheetPaper, l.rotated);
  if (l.rotated) {
    TurnPaperRecord(&l.outputPaper);
    TurnPaperRecord(&l.sheetPaper);
    // The rest of the driver sees the rotated page in the DEVMODE copy too:
    // the job header then tells the printer the sheet as it is fed.
    std::swap(pdev->devmode.dm.dmPaperWidth, pdev->devmode.dm.dmPaperLength);
  }
  ComputePageSize(pdev);
  ComputeLogicalPage(pdev);
  ComputePlacementInputs(pdev);
  FillPaperMetrics(&pdev->paper, l.outputPaper);
  pdev->pageSize = l.logicalPage;
  // A logical page with a zero side, for example from rounding a tiny cell down to a multiple of
  // 8, makes the whole PDEV fail.
  return l.logicalPage.cx > 0 && l.logicalPage.cy > 0;
}

}  // namespace kadu::render
