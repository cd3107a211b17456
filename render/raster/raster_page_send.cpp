// Band transmission: printed rows from the rendered page, reduced for a
// fall-back, encoded with the page's method and written as PCL raster.
#include <algorithm>
#include <cstring>

#include "render/job/check_abort.h"
#include "render/output/format_string.h"
#include "render/job/pjl_header.h"
#include "render/geometry/poster_tiles.h"
#include "render/raster/raster_page.h"
#include "render/raster/raster_page_internal.h"
#include "render/job/raster_page_setup.h"
#include "render/raster/row_layout.h"
#include "render/raster/row_reduce.h"
#include "render/raster/row_source.h"
#include "render/output/spool_stream.h"
#include "render/compress/predictive_row_input.h"
#include "render/compress/raster_method.h"
#include "render/output/gl2_writer.h"

namespace kadu::render {

namespace {

// Empty writes succeed without touching the stream. A failed write sets `outputFailed`, which
// `BeginPageRaster`, `SendSourceRows` and `EndRasterPage` all report as failure.
BOOL Out(PDEV* pdev, const void* bytes, DWORD count) {
  DWORD written = 0;
  if (count == 0) return TRUE;
  if (SpoolWrite(&pdev->stream, bytes, INT(count), &written)) return TRUE;
  Band(pdev).outputFailed = TRUE;
  return FALSE;
}

// Formats up to two numbers into a stack buffer and sends the length the formatter returns.
BOOL OutText(PDEV* pdev, const char* format, DWORD a = 0, DWORD b = 0) {
  char text[kCommandBufferSize];
  int n = FormatString(text, sizeof text, format, a, b);
  return Out(pdev, text, DWORD(n));
}

// Frames a finished block (or row) with its transfer command.
BOOL SendBlock(void* context, RasterBlockKind kind, const BYTE* block, DWORD count) {
  auto* pdev = static_cast<PDEV*>(context);
  // Adaptive blocks first select compression mode 5. A row skip sends only the skip count, with no
  // data. Every other kind sends the byte count and then the bytes.
  switch (kind) {
    case kRasterBlockAdaptive:
      if (!OutText(pdev, "\x1B*b5M\x1B*b%uW", count)) return FALSE;
      break;
    case kRasterRowSkip:
      return OutText(pdev, "\x1B*b%uY", count);
    default:
      if (!OutText(pdev, "\x1B*b%uW", count)) return FALSE;
      break;
  }
  return Out(pdev, block, count);
}

DWORD WorkingResolution(const PDEV* pdev) { return DWORD(pdev->devmode.dm.dmYResolution); }

// The 1200 dpi modes that print 600 dots across halve every row. That is
// every page rendered at 1200 dpi but true 1200, the 600 × 1200 sub-mode of a
// 600 dpi level included: its rows are printed 600 dots to the inch too, so a
// row left at 1200 dots runs twice the page's width (and a page rendered
// rotated off the sheet).
bool HalvesAcross(const PDEV* pdev) {
  // Rows are never halved across during a fall-back, because the divisor's own halving already
  // narrows them.
  if (pdev->bandState.divisor != 1 || WorkingResolution(pdev) != 1200) return false;
  return !(pdev->subMode & SUBMODE_TRUE1200);
}

RasterMethod MethodOf(const PDEV* pdev) {
  return RasterMethodForPage(pdev->directRasterRows, pdev->bandState.encoderSelector);
}

// Row length after the reduction of the current page.
DWORD ReducedLength(const PDEV* pdev, DWORD length) {
  if (HalvesAcross(pdev)) length = (length + 1) / 2;
  // Each halving of the divisor halves the length, rounding up. For example, divisor 4 and 1201
  // bytes give 601 and then 301.
  for (DWORD d = pdev->bandState.divisor; d > 1; d /= 2) length = (length + 1) / 2;
  return length;
}

// The printed rows and pixels this page sends: the whole page, or one poster tile.
struct Window {
  LONG firstRow, rows, firstPixel, pixels;
};

Window PageWindow(PDEV* pdev, const RasterSource& page) {
  Window w{0, PrintedRows(page), 0, PrintedWidth(page)};
  PosterTile tile;
  // Inside a poster tile, the row range is clamped to the page's printed rows. The pixel range
  // comes from the tile's byte bounds times 8, clipped to the printed width and never negative.
  if (CurrentPosterTile(pdev, page.rotated, &tile)) {
    w.firstRow = std::min(tile.firstRow, w.rows);
    w.rows = std::min(tile.lastRow, w.rows) - w.firstRow;
    w.firstPixel = tile.firstByte * 8;
    w.pixels = std::min(LONG(tile.lastByte - tile.firstByte) * 8, PrintedWidth(page) - w.firstPixel);
    if (w.pixels < 0) w.pixels = 0;
  }
  return w;
}

BOOL StartEncoder(PDEV* pdev) {
  BandState& b = Band(pdev);
  RasterSink sink{SendBlock, pdev};
  // The encoder is sized for rows after reduction, not for the stride of the row buffers.
  DWORD length = ReducedLength(pdev, b.row.stride);
  BOOL invert = (WalkBits(pdev) & WALK_INVERT) != 0;
  switch (b.method) {
    case kRasterMethodPredictive: {
      PredictiveRasterInit(&b.predictive, b.block, b.blockSize, b.previousRow, b.previousSize, sink);
      DWORD coded = PredictiveRowLength(length, WorkingResolution(pdev) == 300);
      return PredictiveRasterStartPage(&b.predictive, coded, pdev->directRasterRows);
    }
    case kRasterMethodPackBits:
    case kRasterMethodDeltaRow:
      // PackBits and delta row share the plain encoder and use only the first work buffer.
      PlainRasterInit(&b.plain, b.previousRow, b.previousSize, b.work[0], b.workSize, sink);
      return PlainRasterStartPage(&b.plain, b.method, length, invert);
    default: {
      // The adaptive encoder is the default and uses both work buffers.
      AdaptiveBuffers buffers{b.block, b.blockSize, b.previousRow, b.previousSize, {b.work[0], b.work[1]}, b.workSize};
      AdaptiveRasterInit(&b.adaptive, &buffers, sink);
      return AdaptiveRasterStartPage(&b.adaptive, length, invert);
    }
  }
}

// "\e*b131M\e*r" width "s" rows "t32768A", or the cursor and "\e*r1A".
BOOL WriteRasterStart(PDEV* pdev) {
  BandState& b = Band(pdev);
  if (b.method == kRasterMethodPredictive) {
    DWORD coded = PredictiveRowLength(ReducedLength(pdev, b.row.stride), WorkingResolution(pdev) == 300);
    // The predictive raster start carries the coded width and `directRasterRows` as its row count.
    return OutText(pdev, "\x1B*b131M\x1B*r%us%ut32768A", PredictiveRasterWidth(coded), pdev->directRasterRows);
  }
  // At 1200 dpi without true 1200, the cursor origin is halved to match the halved rows.
  bool half = WorkingResolution(pdev) == 1200 && !(pdev->subMode & SUBMODE_TRUE1200);
  LONG x = half ? b.rasterOrigin.x / 2 : b.rasterOrigin.x;
  LONG y = half ? b.rasterOrigin.y / 2 : b.rasterOrigin.y;
  if (!OutText(pdev, "\x1B*p%ux%uY\x1B*r1A", DWORD(x), DWORD(y))) return FALSE;
  // The method's own value is sent as the compression mode.
  if (b.method == kRasterMethodPackBits || b.method == kRasterMethodDeltaRow) return OutText(pdev, "\x1B*b%uM", b.method);
  return TRUE;
}

// DirectRaster: the page's top margin in rows (negative: rows cut off).
LONG TopMarginRows(PDEV* pdev) {
  DWORD res = WorkingResolution(pdev);
  DWORD offsetY = DWORD(std::max<LONG>(pdev->page.offsetY, 0));
  // Margin 1 adds 25 rows at 300 dpi, scaled to the working resolution. `offsetY` is converted
  // with res / 254, and `pageOffset.y` is added. For example, res 600, margin 1 and no offsets
  // give 50 rows.
  LONG rows = LONG(res * (pdev->devmode.priv.wPrintMargin == 1 ? 25 : 0) / 300) + LONG(offsetY * res / 254) +
              pdev->bandState.pageOffset.y;
  // At 300 dpi and in 600 × 2400 the margin counts doubled rows.
  if ((res == 1200 && (pdev->subMode & SUBMODE_600X2400)) || res == 300) rows *= 2;
  return rows;
}

BOOL EncodeRow(PDEV* pdev, BYTE* row, DWORD length) {
  BandState& b = Band(pdev);
  if (b.method == kRasterMethodPredictive) {
    DWORD res = WorkingResolution(pdev);
    // The factor is how much the row was shrunk. For example, stride 1200 and length 600 give
    // factor 2, so the row dpi is half the working resolution and the left margin is halved too.
    DWORD factor = b.row.stride / std::max<DWORD>(length, 1);
    DWORD offsetX = DWORD(std::max<LONG>(pdev->page.offsetX, 0));
    DWORD rowDpi = res / std::max<DWORD>(factor, 1);
    PredictiveRowLayout layout{b.row.leftMarginBytes / std::max<DWORD>(factor, 1),
                               DWORD(offsetX * rowDpi / 254 + std::max<LONG>(b.pageOffset.x % 8, 0)),
                               (WalkBits(pdev) & WALK_INVERT) != 0, res == 300};
    // The row goes to the coder unchanged unless it must be shifted, inverted or doubled; in that
    // case it is prepared into `coderRow`.
    const BYTE* coded = row;  // the row as it is, unless it has to move, invert or widen
    if (layout.shiftPixels || layout.invert || layout.doublePixels) {
      if (!PreparePredictiveRow(row, length, &layout, b.coderRow, b.coderRowSize)) return FALSE;
      coded = b.coderRow;
    }
    if (!PredictiveRow(&b.predictive, coded)) return FALSE;
    // At 300 dpi every row is coded twice, doubling it down the page as `doublePixels` doubles it
    // across.
    return res == 300 ? PredictiveRow(&b.predictive, coded) : TRUE;
  }
  if (b.method == kRasterMethodPackBits || b.method == kRasterMethodDeltaRow) return PlainRasterRow(&b.plain, row);
  return AdaptiveRasterRow(&b.adaptive, row);
}

// Reduces the `rows` rows of the group buffer and encodes them.
BOOL SendGroup(PDEV* pdev, DWORD rows) {
  BandState& b = Band(pdev);
  DWORD stride = b.row.stride;
  // The reduction works in place in the first group buffer, which holds the eight fed rows.
  BYTE* g = b.groups[0];
  DWORD length = stride;
  if (HalvesAcross(pdev)) {
    // With `fallDownType`, row pairs are halved through the smoothing table, and an odd last row
    // is halved alone by OR. Otherwise every row is ORed.
    if (pdev->page.fallDownType) {
      for (DWORD k = 0; k + 1 < rows; k += 2) HalveRowPairSmoothed(g + k * stride, g + (k + 1) * stride, length);
      if (rows % 2) HalveRowOr(g + (rows - 1) * stride, length, g + (rows - 1) * stride);
    } else {
      for (DWORD k = 0; k < rows; ++k) HalveRowOr(g + k * stride, length, g + k * stride);
    }
    length = (length + 1) / 2;
  }
  for (DWORD d = b.divisor; d > 1; d /= 2) {
    DWORD outRows = (rows + 1) / 2;
    for (DWORD k = 0; k < outRows; ++k) {
      const BYTE* lower = 2 * k + 1 < rows ? g + (2 * k + 1) * stride : g + 2 * k * stride;
      if (2 * k + 1 >= rows) {
        // A last row without a partner pairs with white.
        std::memset(b.workRow, 0, stride);
        lower = b.workRow;
      }
      // Output row k is written over row k, which both inputs (2k and 2k + 1) have already been
      // read past, so the reduction can run in place.
      HalveRowPair2x2(g + 2 * k * stride, lower, length, g + k * stride);
    }
    rows = outRows;
    length = (length + 1) / 2;
  }
  // Fall-back kind 4, which drops the 600 × 2400 sub-mode, encodes only every fourth row.
  DWORD step = b.fallbackKind == 4 ? 4 : 1;
  for (DWORD k = 0; k < rows; k += step) {
    if (!EncodeRow(pdev, g + k * stride, length)) return FALSE;
  }
  return TRUE;
}

}  // namespace

SIZEL RenderedPage(const PDEV* pdev) {
  SIZEL page = pdev->pageSize;
  // In the 600 × 2400 sub-mode the bitmap holds twice the rows along the printed vertical: cx when
  // rotated, cy otherwise.
  if (pdev->devmode.dm.dmYResolution == 1200 && (pdev->subMode & SUBMODE_600X2400)) {
    if (pdev->layout.rotated) {
      page.cx *= 2;
    } else {
      page.cy *= 2;
    }
  }
  return page;
}

RasterSource BandBitmapSource(PDEV* pdev, POINTL origin) {
  RasterSource s{};
  s.bits = pdev->band.bits;
  // Bitmap stride in bytes is the band width in pixels divided by 8.
  s.stride = pdev->band.size.cx / 8;
  s.page = RenderedPage(pdev);
  s.rect = RECTL{origin.x, origin.y, origin.x + pdev->band.size.cx, origin.y + pdev->band.size.cy};
  s.rotated = pdev->layout.rotated;
  return s;
}

// Only the low three bits of `wBandWalk` are walk flags.
DWORD WalkBits(const PDEV* pdev) { return pdev->devmode.priv.wBandWalk & 0x7; }

void ToggleWalkDirection(PDEV* pdev) { pdev->devmode.priv.wBandWalk ^= WALK_DIRECTION_BITS; }

BOOL BeginPageRaster(PDEV* pdev, const RasterSource& page) {
  BandState& b = Band(pdev);
  // Every try, including a fall-back retry, starts with an empty group, no rows fed and no pending
  // skip.
  b.outputFailed = FALSE;
  b.groupRows = 0;
  b.rowsFed = 0;
  b.skipRows = 0;
  b.headerThisPage = FALSE;
  Window w = PageWindow(pdev, page);
  b.windowFirstRow = w.firstRow;
  b.windowRows = w.rows;
  b.windowFirstPixel = w.firstPixel;
  b.windowPixels = w.pixels;
  RowLayout layout = ComputeRowLayout(pdev, DWORD(w.pixels), DWORD(w.rows), pdev->directRasterRows != 0);
  // A page whose rows need more than the allocated capacity is refused rather than overrunning the
  // buffers.
  if (layout.stride > b.rowCapacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // A null block means `AllocDocumentBuffers` has not succeeded for this document.
  if (!b.block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  b.row = layout;
  // Taken only on the first try, so every fall-back restores the state from before the first
  // attempt.
  if (b.fallbacks == 0) {
    b.firstTry = PageTrySnapshot{pdev->flags, pdev->page, pdev->pcl, {}, pdev->stream.lastEscapeFinal};
    std::memcpy(b.firstTry.lastEscapePrefix, pdev->stream.lastEscapePrefix, sizeof pdev->stream.lastEscapePrefix);
  }
  // The job header goes out only with the first page, and only while pending. `headerThisPage`
  // records that this try wrote it.
  if ((pdev->flags & PDEV_HEADER_PENDING) && pdev->pageCount == 0) {
    WriteRasterJobHeader(pdev);
    pdev->flags |= PDEV_HEADER_SENT;
    pdev->flags &= ~DWORD(PDEV_HEADER_PENDING);
    b.headerThisPage = TRUE;
  }
  b.method = MethodOf(pdev);
  if (!WriteRasterPageSetup(pdev) || !WriteRasterStart(pdev) || !StartEncoder(pdev)) return FALSE;
  b.rasterStarted = TRUE;
  if (b.method == kRasterMethodPredictive) {
    // A positive top margin is sent as blank predictive rows. A negative one becomes `skipRows`,
    // and `SendSourceRows` drops that many rows from the start.
    LONG top = TopMarginRows(pdev);
    if (top < 0) b.skipRows = DWORD(-top);
    for (LONG i = 0; i < top; ++i) {
      if (!PredictiveRow(&b.predictive, nullptr)) return FALSE;
    }
  }
  return !b.outputFailed;
}

BOOL SendSourceRows(PDEV* pdev, const RasterSource& src) {
  BandState& b = Band(pdev);
  LONG first, last;
  PrintedRowsHeld(src, WalkBits(pdev), &first, &last);
  // Rows resume after those already fed from earlier bands and stop at the window's end, so each
  // printed row is fed once.
  first = std::max(first, LONG(b.windowFirstRow + b.rowsFed));
  last = std::min(last, LONG(b.windowFirstRow + b.windowRows));
  DWORD stride = b.row.stride;
  DWORD at = b.row.leftMarginBytes;
  for (LONG r = first; r < last;) {
    // Each chunk fills the group up to eight rows. Slots are cleared first because only the bytes
    // from `at` onward are read in.
    DWORD room = 8 - b.groupRows;
    DWORD count = DWORD(std::min<LONG>(room, last - r));
    BYTE* rows = b.groups[0] + size_t(b.groupRows) * stride;
    for (DWORD k = 0; k < count; ++k) std::memset(rows + k * stride, 0, stride);
    ReadPrintedRows(src, WalkBits(pdev), r, count, b.windowFirstPixel, b.windowPixels, rows, stride, at);
    r += LONG(count);
    b.rowsFed += count;
    b.groupRows += count;
    if (b.skipRows) {
      // Rows cut off by a negative top margin.
      DWORD cut = std::min(b.skipRows, b.groupRows);
      // Rows cut by a negative margin are removed from the front of the group, and the rest move
      // up.
      std::memmove(b.groups[0], b.groups[0] + size_t(cut) * stride, size_t(b.groupRows - cut) * stride);
      b.groupRows -= cut;
      b.skipRows -= cut;
    }
    // A full group is reduced and encoded immediately. A partial one waits for the next band or
    // for `EndRasterPage`.
    if (b.groupRows == 8) {
      if (!SendGroup(pdev, 8)) return FALSE;
      b.groupRows = 0;
    }
  }
  return !b.outputFailed;
}

BOOL EndRasterPage(PDEV* pdev) {
  BandState& b = Band(pdev);
  BOOL ok = TRUE;
  // The last partial group of the page is sent here.
  if (b.groupRows != 0) ok = SendGroup(pdev, b.groupRows);
  b.groupRows = 0;
  b.rasterStarted = FALSE;
  // Predictive pages end with the predictive end-raster command. The others end raster graphics,
  // set `\x1B*v0O`, leave the GL/2 context and eject with a form feed.
  if (b.method == kRasterMethodPredictive) {
    ok = ok && PredictiveRasterEndPage(&b.predictive);
    ok = ok && OutText(pdev, "\x1B*r32768C");
  } else {
    ok = ok && (b.method == kRasterMethodAdaptive ? AdaptiveRasterEndPage(&b.adaptive) : PlainRasterEndPage(&b.plain));
    ok = ok && OutText(pdev, "\x1B*rC\x1B*v0O");
    SetGL2Context(&pdev->stream, FALSE);
    ok = ok && Out(pdev, "\x0C", 1);
  }
  return ok && !b.outputFailed;
}

}  // namespace kadu::render
