// DrvStartPage and DrvSendPage for both rendering modes, and the page
// counters that decide front and back, sheets and tiles.
#include <cstring>

#include "render/job/check_abort.h"
#include "render/job/device_page.h"
#include "render/ddi/hook_impl.h"
#include "render/pages/page_hooks.h"
#include "render/pdev/pdev.h"
#include "render/job/pjl_header.h"
#include "render/job/print_direction.h"
#include "render/raster/raster_page.h"
#include "render/output/spool_stream.h"
#include "render/vector/gl2_state.h"
#include "render/nup/nup_page.h"
#include "render/pcl/pcl_state.h"

namespace kadu::render {

namespace {

const kadu::PrivateDevmode& Priv(const PDEV* p) { return p->devmode.priv; }

bool Collecting(const PDEV* p) { return p->layout.nupFlags != 0; }

// Device mode counts the layout's cells and raster mode the devmode setting; a zero in either
// gives one, so each sheet holds at least one page.
DWORD PagesPerSheet(const PDEV* p) {
  if (!p->rasterMode) {
    DWORD cells = p->layout.nupColumns * p->layout.nupRows;
    return cells ? cells : 1;
  }
  return Priv(p).dwPagesPerSheet ? Priv(p).dwPagesPerSheet : 1;
}

// Only the parity matters: an odd count flips the walk direction, so a second call with it
// restores it.
void ToggleTimes(PDEV* p, int times) {
  if (times % 2) ToggleWalkDirection(p);
}

// Counts a finished sheet or uncollected page and empties the collection count.
void PageDone(PDEV* p) {
  p->pageCount++;
  p->layout.pageIndex++;
  p->layout.pageInSheet = 0;
}

BOOL RasterStartPage(PDEV* p) {
  // Without a known printer memory (or the room to hold a page) pages are
  // written through and only the resolution fall-back is lost.
  if ((p->flags & PDEV_FIRST_PAGE) && p->pageCount == 0 && (Priv(p).wStagingSelector & 0xFF))
    SpoolStartStaging(&p->stream);
  // Counting happens at page start, so in SendPage pageInSheet already includes this page.
  if (Collecting(p)) p->layout.pageInSheet++;
  p->flags |= PDEV_PAGE_OPEN;
  return TRUE;
}

BOOL RasterSendPage(PDEV* p, SURFOBJ*) {
  if (Collecting(p)) {
    if (!CollectSheetPage(p)) return FALSE;
    // Until the sheet is full, the page only joins the collection and nothing is sent.
    if (p->layout.pageInSheet < PagesPerSheet(p)) return TRUE;
  }
  // The direction is toggled around the send and back after it, so only this page's output sees
  // the flips.
  int flips = WalkFlipCount(p, p->pageCount + 1, false);
  p->page.walkFlips = DWORD(flips);
  ToggleTimes(p, flips);
  if (Priv(p).dwFinishingMode == 2) DrawRegistrationCrosses(p);
  BOOL ok = Collecting(p) ? SendCollectedSheet(p) : SendRasterPage(p);
  ToggleTimes(p, flips);
  PageDone(p);
  if (p->band.bits) std::memset(p->band.bits, 0, p->band.bytes);
  p->flags &= ~DWORD(PDEV_PAGE_OPEN);
  if (!SpoolFlush(&p->stream)) ok = FALSE;
  return ok;
}

BOOL DeviceStartPage(PDEV* p) {
  // The job header goes once, before the first page of a job that has not sent one.
  if (p->pageCount == 0 && !(p->flags & PDEV_HEADER_SENT)) {
    if (!WriteDeviceJobHeader(p)) return FALSE;
    p->flags |= PDEV_HEADER_SENT | PDEV_PAPER_CHANGED;
  }
  // A sheet's first page resets GL/2 and PCL state and writes the page header; later pages only
  // get rotation and placement.
  if (p->layout.pageInSheet == 0) {
    Gl2StateResetPage(p);
    PclStateResetPage(p);
    if (!WriteDevicePageHeader(p)) return FALSE;
    p->pcl.newSheet = FALSE;
  } else {
    // Rotation comes in quarter turns: a print direction of 3 gives 270 degrees.
    p->layout.rotation = PrintDirection(p, p->pageCount + 1) * 90;
    PlaceNupPage(p, 0);
  }
  if (Collecting(p)) p->layout.pageInSheet++;
  p->flags |= PDEV_PAGE_OPEN;
  return p->stream.writeError ? FALSE : TRUE;
}

BOOL DeviceSendPage(PDEV* p, SURFOBJ* pso) {
  // Nothing is ejected until the sheet's cells are all taken.
  if (Collecting(p) && p->layout.pageInSheet < PagesPerSheet(p)) return TRUE;
  p->flags &= ~DWORD(PDEV_PAGE_OPEN);
  if (!CheckAbort(p, pso)) return FALSE;
  BOOL ok = EjectDeviceSheet(p);
  PageDone(p);
  if (!SpoolFlush(&p->stream)) ok = FALSE;
  return ok;
}

}  // namespace

bool PageHookSkips(const PDEV* p, const SURFOBJ* pso) {
  // Skips surfaces without a device surface handle, except in raster mode without color output.
  return !pso->dhsurf && !(p->rasterMode && !p->vector.colorOutput);
}

BOOL FinishCollectedSheet(PDEV* p, SURFOBJ* pso) {
  BOOL ok;
  if (p->rasterMode) {
    // The third argument is true here, for a sheet sent before it is full.
    int flips = WalkFlipCount(p, p->pageCount + 1, true);
    ToggleTimes(p, flips);
    ok = SendCollectedSheet(p);
    ToggleTimes(p, flips);
  } else {
    ok = CheckAbort(p, pso) && EjectDeviceSheet(p);
  }
  PageDone(p);
  return ok;
}

BOOL ImplStartPage(SURFOBJ* pso) {
  PDEV* p = PdevFromSurface(pso);
  if (!p) return FALSE;
  if (PageHookSkips(p, pso)) return TRUE;
  if (p->stream.writeError) return FALSE;
  return p->rasterMode ? RasterStartPage(p) : DeviceStartPage(p);
}

BOOL ImplSendPage(SURFOBJ* pso) {
  PDEV* p = PdevFromSurface(pso);
  if (!p) return FALSE;
  if (PageHookSkips(p, pso)) return TRUE;
  if (p->stream.writeError) return FALSE;
  return p->rasterMode ? RasterSendPage(p, pso) : DeviceSendPage(p, pso);
}

}  // namespace kadu::render
