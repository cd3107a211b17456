// DrvDisablePDEV and the release of a PDEV.
#include "render/raster/band_bitmap.h"
#include "render/ddi/hook_impl.h"
#include "render/lifecycle/pdev_lifecycle.h"
#include "render/imaging/halftone.h"
#include "render/text/device_fonts.h"
#include "render/output/spool_stream.h"
#include "render/text/escape_stores.h"

namespace kadu::render {

namespace {
// Null pointers are skipped, so members that were never allocated can be released unconditionally.
void FreeHeap(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
}  // namespace

void ReleasePdev(PDEV* pdev) {
  ReleaseFontData(pdev);
  ReleaseHalftone(pdev);
  if (pdev->resourceModule) FreeLibrary(pdev->resourceModule);
  if (pdev->palette) EngDeletePalette(pdev->palette);
  SpoolFreeBuffers(&pdev->stream);
  FreeHeap(pdev->fontTables);
  FreeHeap(pdev->jobName);
  FreeHeap(pdev->jobData);
  FreeHeap(pdev->workBlock);
  EscapeStoresRelease(pdev);
  // When a reset has handed the band memory to a new PDEV, that PDEV frees it instead, so the
  // memory is never freed twice.
  if (!(pdev->flags & PDEV_BAND_MEMORY_HANDED_OVER)) FreeBandMemory(&pdev->band);
  // The signatures are zeroed before the block itself is freed.
  pdev->signature1 = pdev->signature2 = 0;
  HeapFree(GetProcessHeap(), 0, pdev);
}

VOID ImplDisablePDEV(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  // A handle that fails the signature check is ignored.
  if (PdevIsValid(pdev)) ReleasePdev(pdev);
}

}  // namespace kadu::render
