// DrvResetPDEV: the job carried from the old PDEV to the new one. Buffers
// move with their ownership, so each is freed by exactly one PDEV.
#include <cstring>

#include "render/raster/band_bitmap.h"
#include "render/ddi/hook_impl.h"
#include "render/lifecycle/pdev_reset.h"
#include "render/raster/raster_page.h"
#include "render/output/spool_stream.h"
#include "render/text/escape_stores.h"
#include "render/vector/gl2_state.h"
#include "render/pcl/pcl_state.h"

namespace kadu::render {

namespace {

// The new PDEV receives only the flags in the set chosen by CarriedFlags. Moving from device mode
// to raster mode replaces header-sent with header-pending, and only a raster target takes the
// open-page flags.
constexpr DWORD kCarryDevice = PDEV_DOC_STARTED | PDEV_HEADER_SENT;
constexpr DWORD kCarryRasterSameMode = PDEV_DOC_STARTED | PDEV_HEADER_SENT | PDEV_PAGE_OPEN | PDEV_RASTER_PAGE_CARRIED;
constexpr DWORD kCarryRasterNewMode =
    PDEV_DOC_STARTED | PDEV_HEADER_PENDING | PDEV_PAGE_OPEN | PDEV_RASTER_PAGE_CARRIED;

// Paper, source and duplex all have to match for the printer's setup to be kept.
bool SameSetup(const PDEV* a, const PDEV* b) {
  return a->devmode.dm.dmPaperSize == b->devmode.dm.dmPaperSize &&
         a->devmode.dm.dmDefaultSource == b->devmode.dm.dmDefaultSource &&
         a->devmode.dm.dmDuplex == b->devmode.dm.dmDuplex;
}

// Any duplex value up to DMDUP_SIMPLEX, including an unset 0, counts as one-sided.
bool Simplex(const PDEV* p) { return p->devmode.dm.dmDuplex <= DMDUP_SIMPLEX; }

template <typename T>
void Move(T*& to, T*& from) {
  if (to) HeapFree(GetProcessHeap(), 0, to);
  to = from;
  from = nullptr;
}

DWORD CarriedFlags(const PDEV* oldPdev, const PDEV* newPdev) {
  // A device-mode target takes only the document and header flags, whatever the old mode was.
  if (!newPdev->rasterMode) return oldPdev->flags & kCarryDevice;
  return oldPdev->flags & (oldPdev->rasterMode ? kCarryRasterSameMode : kCarryRasterNewMode);
}

}  // namespace

void CarryJob(PDEV* oldPdev, PDEV* newPdev) {
  if (oldPdev->devmode.dm.dmPrintQuality != newPdev->devmode.dm.dmPrintQuality)
    newPdev->flags |= PDEV_RESOLUTION_CHANGED;
  // The paper-changed flag is sticky: it is set when the paper differs now or when the old PDEV
  // already carried it.
  if (oldPdev->devmode.dm.dmPaperSize != newPdev->devmode.dm.dmPaperSize || (oldPdev->flags & PDEV_PAPER_CHANGED))
    newPdev->flags |= PDEV_PAPER_CHANGED;
  Move(newPdev->jobName, oldPdev->jobName);
  if (SameSetup(oldPdev, newPdev))
    newPdev->flags |= PDEV_PRINTER_HAS_SETUP;
  else
    newPdev->flags &= ~DWORD(PDEV_PRINTER_HAS_SETUP);
  // When either side is duplex, an odd page count is rounded up (3 becomes 4). CarryBuffers later
  // copies that adjusted count.
  if (!(Simplex(oldPdev) && Simplex(newPdev)) && (oldPdev->pageCount & 1)) oldPdev->pageCount++;
}

void CarryBuffers(PDEV* oldPdev, PDEV* newPdev) {
  Move(newPdev->jobData, oldPdev->jobData);
  newPdev->jobDataBytes = oldPdev->jobDataBytes;
  oldPdev->jobDataBytes = 0;
  Move(newPdev->fontTables, oldPdev->fontTables);
  newPdev->fontCount = oldPdev->fontCount;
  oldPdev->fontCount = 0;
  // This reads the count after CarryJob's rounding and CarrySheet's increment, so the order of the
  // steps in ImplResetPDEV matters.
  newPdev->pageCount = oldPdev->pageCount;
  for (int i = 0; i < 4; ++i) newPdev->stream.lastEscapePrefix[i] = oldPdev->stream.lastEscapePrefix[i];
  newPdev->stream.lastEscapeFinal = oldPdev->stream.lastEscapeFinal;
  newPdev->stream.inGL2 = oldPdev->stream.inGL2;
}

// What the printer was told and what the interface library handed over
// stays true for the rest of the job.
void CarryJobState(PDEV* oldPdev, PDEV* newPdev) {
  Gl2StateCarry(newPdev, oldPdev);
  PclStateCarry(newPdev, oldPdev);
  EscapeStoresCarry(newPdev, oldPdev);
  newPdev->copyCount = oldPdev->copyCount;
  newPdev->gl2InputWindow = oldPdev->gl2InputWindow;
  std::memcpy(newPdev->storedJobName, oldPdev->storedJobName, sizeof(newPdev->storedJobName));
  std::memcpy(newPdev->jobHeaderBlock, oldPdev->jobHeaderBlock, sizeof(newPdev->jobHeaderBlock));
  newPdev->jobHeaderBlockSize = oldPdev->jobHeaderBlockSize;
  newPdev->osVersion = oldPdev->osVersion;
  PageState& to = newPdev->page;
  const PageState& from = oldPdev->page;
  to.jobId = from.jobId;
  to.cachedSource = from.cachedSource;
  to.cachedMedia = from.cachedMedia;
  to.cachedDirection = from.cachedDirection;
  to.rotationGl2 = from.rotationGl2;
  to.rotationText = from.rotationText;
  newPdev->layout.pageIndex = oldPdev->layout.pageIndex;
}

bool SameSheetSetup(const PDEV* a, const PDEV* b) {
  const DEVMODEW& x = a->devmode.dm;
  const DEVMODEW& y = b->devmode.dm;
  return x.dmPaperSize == y.dmPaperSize && x.dmPrintQuality == y.dmPrintQuality &&
         x.dmDefaultSource == y.dmDefaultSource && a->layout.nupColumns == b->layout.nupColumns &&
         a->layout.nupRows == b->layout.nupRows && a->rasterMode == b->rasterMode;
}

// A raster sheet that collects several pages either moves on to the new PDEV
// (same paper and grid) or is sent before the job moves.
BOOL CarrySheet(PDEV* oldPdev, PDEV* newPdev) {
  // There is nothing to carry unless the old PDEV is raster with N-up.
  if (!oldPdev->rasterMode || !oldPdev->layout.nupFlags) return TRUE;
  bool turned = oldPdev->devmode.dm.dmOrientation != newPdev->devmode.dm.dmOrientation;
  BandState& nb = newPdev->bandState;
  // With no page collected yet, only the turn state is reset, and only when the orientation
  // changes.
  if (oldPdev->layout.pageInSheet == 0) {
    if (turned) nb.sheetTurn = nb.turnClockwise = FALSE;
    return TRUE;
  }
  if (newPdev->rasterMode && newPdev->layout.nupFlags && SameSheetSetup(oldPdev, newPdev)) {
    HandOverSheet(oldPdev, newPdev);
    newPdev->layout.pageInSheet = oldPdev->layout.pageInSheet;
    nb.sheetTurn = oldPdev->bandState.sheetTurn;
    nb.turnClockwise = oldPdev->bandState.turnClockwise;
    // A change of orientation flips the sheet turn; the turn is clockwise when the old orientation
    // was landscape.
    if (turned) {
      nb.sheetTurn = !nb.sheetTurn;
      nb.turnClockwise = oldPdev->devmode.dm.dmOrientation == DMORIENT_LANDSCAPE;
    }
    return TRUE;
  }
  // The partial sheet is sent on the old PDEV and counted as a page. A failed send still resets
  // pageInSheet, but its result fails the reset.
  BOOL ok = SendCollectedSheet(oldPdev);
  oldPdev->pageCount++;
  oldPdev->layout.pageInSheet = 0;
  return ok;
}

void HandOverBandMemory(PDEV* oldPdev, PDEV* newPdev) {
  // The new PDEV's own band memory is freed before it takes the old one's, so that memory is not
  // lost.
  FreeBandMemory(&newPdev->band);
  newPdev->band.bits = oldPdev->band.bits;
  newPdev->band.bytes = oldPdev->band.bytes;
  newPdev->band.size = oldPdev->band.size;
  newPdev->band.count = oldPdev->band.count;
  oldPdev->flags |= PDEV_BAND_MEMORY_HANDED_OVER;
  // The receiver owns the memory from now on; the flag stays with the giver
  // only, so that exactly one of them frees it.
  newPdev->bandReceived = TRUE;
}

BOOL ImplResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  auto* oldPdev = reinterpret_cast<PDEV*>(dhpdevOld);
  auto* newPdev = reinterpret_cast<PDEV*>(dhpdevNew);
  // Either handle being invalid, or both being the same PDEV, fails the reset.
  if (!PdevIsValid(oldPdev) || !PdevIsValid(newPdev) || oldPdev == newPdev) return FALSE;
  // Before a document has started there is no job to carry.
  if (!(oldPdev->flags & PDEV_DOC_STARTED)) return TRUE;
  CarryJob(oldPdev, newPdev);
  if (!CarrySheet(oldPdev, newPdev)) return FALSE;
  // The collected sheet goes out first, then the old stream is flushed, before its buffers move or
  // are freed; otherwise pending output would be lost.
  if (!SpoolFlush(&oldPdev->stream)) return FALSE;
  CarryBuffers(oldPdev, newPdev);
  CarryJobState(oldPdev, newPdev);
  FreeDocumentBuffers(oldPdev);
  SpoolFreeBuffers(&oldPdev->stream);
  // The carried flags are computed from the old PDEV's flags after all the steps above have run.
  newPdev->flags |= PDEV_CONTINUES_JOB | CarriedFlags(oldPdev, newPdev);
  return TRUE;
}

}  // namespace kadu::render
