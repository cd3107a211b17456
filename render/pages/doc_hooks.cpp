// DrvStartDoc and DrvEndDoc: the document's buffers, its name, and the job
// trailer when a header went out.
#include <cstring>

#include "render/job/device_page.h"
#include "render/output/escape_writer.h"
#include "render/ddi/hook_impl.h"
#include "render/pages/page_hooks.h"
#include "render/pdev/pdev.h"
#include "render/job/pjl_header.h"
#include "render/job/pjl_trailer.h"
#include "render/job/print_direction.h"
#include "render/raster/raster_page.h"
#include "render/output/spool_stream.h"

namespace kadu::render {

namespace {

// Copies into a zero-filled heap block, so a null or empty name yields an empty string; null comes
// back only when allocation fails.
WCHAR* CopyName(const WCHAR* name) {
  size_t n = 0;
  if (name)
    while (name[n]) ++n;
  auto* copy = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (n + 1) * sizeof(WCHAR)));
  if (copy && n) std::memcpy(copy, name, n * sizeof(WCHAR));
  return copy;
}

void FreeName(PDEV* p) {
  if (p->jobName) HeapFree(GetProcessHeap(), 0, p->jobName);
  p->jobName = nullptr;
}

bool SheetHalfCollected(const PDEV* p) { return p->layout.nupFlags && p->layout.pageInSheet > 0; }

void StartNewJob(PDEV* p, LPWSTR name, DWORD jobId) {
  p->pageCount = 0;
  p->layout.pageInSheet = 0;
  p->layout.pageIndex = 0;
  p->page.cachedSource = -1;
  p->page.cachedMedia = -1;
  p->page.cachedDirection = -1;
  ResetEscapeCombining(&p->stream);
  FreeName(p);
  p->jobName = CopyName(name);
  // A job id set earlier is kept; only a zero id takes the new one.
  if (!p->page.jobId) p->page.jobId = jobId;
}

}  // namespace

BOOL ImplStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  PDEV* p = PdevFromSurface(pso);
  if (!p) return FALSE;
  if (PageHookSkips(p, pso)) return TRUE;
  p->flags |= PDEV_DOC_STARTED;
  bool continues = (p->flags & PDEV_CONTINUES_JOB) != 0;
  if (!continues) {
    StartNewJob(p, pwszDocName, dwJobId);
    // A null name here means the copy could not be allocated.
    if (!p->jobName) return FALSE;
  }
  // Partial allocations are freed with the name before failing.
  if (!AllocDocumentBuffers(p)) {
    FreeDocumentBuffers(p);
    FreeName(p);
    return FALSE;
  }
  // Raster pages write the header later: it is marked pending only for a new job, and a continued
  // job opens a new sheet unless collected pages wait on the current one.
  if (p->rasterMode) {
    p->flags |= PDEV_FIRST_PAGE;
    if (!continues) p->flags |= PDEV_HEADER_PENDING;
    if (continues && !SheetHalfCollected(p)) p->pcl.newSheet = TRUE;
    return TRUE;
  }
  if (continues) {
    p->pcl.newSheet = TRUE;
    // Only a job whose header went out can be continued on the printer.
    if (p->flags & PDEV_HEADER_SENT) WriteContinuationHeader(p);
  } else {
    // A new device-mode job adds a quarter turn to both rotations when rotated; 270 plus 90 wraps
    // to 0.
    LONG turn = p->layout.rotated ? 90 : 0;
    p->page.rotationGl2 = (p->page.rotationGl2 + turn) % 360;
    p->page.rotationText = (p->page.rotationText + turn) % 360;
  }
  return TRUE;
}

BOOL ImplEndDoc(SURFOBJ* pso, FLONG) {
  PDEV* p = PdevFromSurface(pso);
  if (!p) return FALSE;
  if (PageHookSkips(p, pso)) return TRUE;
  BOOL ok = TRUE;
  // Pending collected pages go out before the trailer.
  if (SheetHalfCollected(p)) ok = FinishCollectedSheet(p, pso);
  if (p->flags & PDEV_HEADER_SENT) {
    if (!WriteJobTrailer(p, !p->rasterMode) || !SpoolFlush(&p->stream)) ok = FALSE;
  }
  FreeName(p);
  FreeDocumentBuffers(p);
  // Clearing PDEV_CONTINUES_JOB makes the next StartDoc begin a new job unless the flag is set
  // again.
  p->flags &= ~DWORD(PDEV_DOC_STARTED | PDEV_HEADER_SENT | PDEV_CONTINUES_JOB | PDEV_PAGE_OPEN);
  if (p->stream.writeError) ok = FALSE;
  return ok;
}

}  // namespace kadu::render
