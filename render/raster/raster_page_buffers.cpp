// The document buffers of raster transmission and device-mode images.
#include <algorithm>

#include "render/raster/raster_page.h"
#include "render/raster/raster_page_internal.h"
#include "render/raster/row_layout.h"
#include "render/output/spool_stream.h"
#include "render/compress/adaptive_image.h"

namespace kadu::render {

namespace {

// Returns null without allocating once `ok` is already false, so a chain of calls stops at the
// first failure and later buffers stay null. A request of zero bytes still allocates one byte. The
// memory comes zero-filled.
BYTE* Take(size_t bytes, bool* ok) {
  if (!*ok) return nullptr;
  auto* p = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes ? bytes : 1));
  if (!p) *ok = false;
  return p;
}

// Frees and nulls the pointer, so freeing a pointer twice, or freeing a null one, does nothing.
void Give(BYTE** p) {
  if (*p) HeapFree(GetProcessHeap(), 0, *p);
  *p = nullptr;
}

bool Collects(const PDEV* pdev) {
  return pdev->layout.nupFlags != 0;
}

// The widest printed row the document sends: the page, or a collected sheet.
DWORD WidestRow(const PDEV* pdev) {
  SIZEL page = RenderedPage(pdev);
  DWORD width = DWORD(pdev->layout.rotated ? page.cy : page.cx);
  // When pages are collected onto a sheet, the width is raised to the larger of the layout's page
  // width and the device page width, so one row buffer fits either.
  if (Collects(pdev)) width = std::max<DWORD>(width, DWORD(std::max(pdev->layout.pageWidth, pdev->pageSize.cx)));
  return width;
}

// Everything but a half-collected sheet, which a reset may have handed over.
void FreeRowBuffers(PDEV* pdev) {
  BandState& b = Band(pdev);
  // Every group slot is freed, not only the first `groupBuffers`; unused slots are null, so `Give`
  // skips them.
  for (BYTE*& g : b.groups) Give(&g);
  Give(&b.workRow);
  Give(&b.block);
  Give(&b.work[0]);
  Give(&b.work[1]);
  Give(&b.previousRow);
  Give(&b.coderRow);
  Give(&b.tonerRow);
  b.blockSize = b.workSize = b.previousSize = b.coderRowSize = 0;
  b.groupBuffers = 0;
  // A zero capacity makes `BeginPageRaster` refuse every page until the buffers are allocated
  // again.
  b.rowCapacity = 0;
  SpoolFreeBuffers(&pdev->stream);
}

}  // namespace

BOOL AllocDocumentBuffers(PDEV* pdev) {
  BandState& b = Band(pdev);
  // Freed first so that allocating again for a new document does not leak the previous row
  // buffers.
  FreeRowBuffers(pdev);
  bool ok = SpoolAllocBlock(&pdev->stream) != FALSE;
  DWORD stride;
  if (pdev->rasterMode) {
    SIZEL page = RenderedPage(pdev);
    bool directRaster = pdev->directRasterRows != 0;
    // Width and row count swap axes when the page is rotated.
    b.row = ComputeRowLayout(pdev, WidestRow(pdev), DWORD(pdev->layout.rotated ? page.cx : page.cy), directRaster);
    stride = b.row.stride;
    b.deviceBuffers = FALSE;
    // A page that falls back to 300 dpi with DirectRaster can need a wider
    // stride alignment than the document started with.
    stride = std::max(stride, AlignRowStride(stride, 300, 0));
  } else {
    DWORD pageBytes = DWORD(std::max<LONG>(pdev->pageSize.cx, 0) + 7) / 8;
    // Device mode uses three times the bytes of a page row, rounded up to 8. For example, cx 5100
    // gives 638 bytes, then 1914, then a stride of 1920.
    stride = (3 * pageBytes + 7) & ~DWORD(7);
    b.row = RowLayout{DWORD(pdev->pageSize.cx), DWORD(pdev->pageSize.cy), 0, stride, 0};
    b.deviceBuffers = TRUE;
  }
  bool turned1200 = pdev->rasterMode && pdev->layout.rotated && pdev->devmode.dm.dmYResolution == 1200;
  // Each group buffer holds eight rows of `stride` bytes. Rotated pages at 1200 dpi get four
  // buffers; all others get two.
  b.groupBuffers = turned1200 ? 4 : 2;
  for (DWORD i = 0; i < b.groupBuffers; ++i) b.groups[i] = Take(size_t(stride) * 8, &ok);
  b.workRow = Take(stride, &ok);
  if (!pdev->rasterMode) {
    b.blockSize = AdaptiveImageBlockSize(stride);
  } else if (pdev->directRasterRows != 0) {
    b.blockSize = PredictiveBlockSize(2 * stride, pdev->directRasterRows);
  } else {
    b.blockSize = AdaptiveRasterBlockSize(stride);
  }
  b.block = Take(b.blockSize, &ok);
  // Both work buffers are sized for whichever encoder needs the most, or for eight rows, whichever
  // is largest.
  b.workSize = std::max({stride * 8, AdaptiveWorkSize(stride), PlainWorkSize(stride)});
  b.work[0] = Take(b.workSize, &ok);
  b.work[1] = Take(b.workSize, &ok);
  b.previousSize = stride * 8;
  b.previousRow = Take(b.previousSize, &ok);
  b.coderRowSize = 2 * stride;
  b.coderRow = Take(b.coderRowSize, &ok);
  if (pdev->devmode.priv.wTonerSave) b.tonerRow = Take(DWORD(pdev->pageSize.cx / 8) + b.row.leftMarginBytes, &ok);
  // Any failed allocation frees everything, the collected sheet included, before reporting out of
  // memory.
  if (!ok) {
    FreeDocumentBuffers(pdev);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The capacity is recorded only on success; `BeginPageRaster` compares each page's stride
  // against it.
  b.rowCapacity = stride;
  b.divisor = 1;
  b.encoderSelector = pdev->devmode.priv.wEncoderSelector;
  return TRUE;
}

void FreeDocumentBuffers(PDEV* pdev) {
  BandState& b = Band(pdev);
  FreeRowBuffers(pdev);
  Give(&b.sheet);
  b.sheetPages = 0;
}

}  // namespace kadu::render
