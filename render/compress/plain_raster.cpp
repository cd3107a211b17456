/*
 * Sends a raster page one row per transfer with PackBits or delta row coding, keeping `seed` equal
 * to the row the printer holds. StartPage must come before any row: it checks the method and
 * buffer sizes and clears the seed. Each row is inverted if asked and counted if white; otherwise
 * any counted white rows go first as one skip, and then the row's significant bytes.
 */
#include "render/compress/plain_raster.h"

#include <algorithm>
#include <cstring>

#include "render/compress/delta_row.h"
#include "render/compress/packbits.h"
#include "render/compress/raster_method.h"
#include "render/compress/row_scan.h"

namespace kadu::render {

DWORD PlainWorkSize(DWORD rowLength) { return std::max(PackBitsBound(rowLength), DeltaRowBound(rowLength)); }

void PlainRasterInit(PlainRaster* p, BYTE* seed, DWORD seedSize, BYTE* work, DWORD workSize, RasterSink sink) {
  *p = PlainRaster{};
  p->sink = sink;
  p->seed = seed;
  p->seedSize = seedSize;
  p->work = work;
  p->workSize = workSize;
}

BOOL PlainRasterStartPage(PlainRaster* p, DWORD method, DWORD rowLength, BOOL invert) {
  // Every check comes before any field is set, so a refused page leaves the earlier page's
  // settings in place.
  if ((method != kRasterMethodPackBits && method != kRasterMethodDeltaRow) || p->seedSize < rowLength || p->workSize < PlainWorkSize(rowLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  p->method = method;
  p->rowLength = rowLength;
  p->invert = invert;
  p->pendingEmpty = 0;
  std::memset(p->seed, 0, rowLength);
  return TRUE;
}

BOOL PlainRasterRow(PlainRaster* p, BYTE* row) {
  DWORD n = p->rowLength;
  // Inversion comes first, so the blank test and the seed see the row as printed: on an inverted
  // page a row of 0xFF bytes counts as white.
  if (p->invert) InvertRow(row, n);
  if (RowIsBlank(row, n)) {
    ++p->pendingEmpty;
    return TRUE;
  }
  if (p->pendingEmpty != 0) {
    DWORD rows = p->pendingEmpty;
    p->pendingEmpty = 0;
    // The skip leaves the printer's seed white, so the local seed is cleared to match before the
    // delta is taken.
    std::memset(p->seed, 0, n);
    if (!p->sink.sendBlock(p->sink.context, kRasterRowSkip, nullptr, rows)) return FALSE;
  }
  DWORD sig = SignificantLength(row, p->method == kRasterMethodDeltaRow ? p->seed : nullptr, n);
  INT count = p->method == kRasterMethodDeltaRow ? EncodeDeltaRow(sig, row, p->seed, p->work, p->workSize)
                             : EncodePackBits(row, sig, p->work, p->workSize);
  if (count < 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(p->seed, row, n);
  return p->sink.sendBlock(p->sink.context, kRasterRowTransfer, p->work, static_cast<DWORD>(count));
}

BOOL PlainRasterEndPage(PlainRaster* p) {
  p->pendingEmpty = 0;
  return TRUE;
}

}  // namespace kadu::render
