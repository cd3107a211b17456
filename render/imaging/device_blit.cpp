/*
 * Turns blits into device output. DeviceFill selects a merge from the ROP3 and either a solid fill
 * type or a downloaded pattern. It then draws the rectangle as an HP-GL/2 relative fill, flipping
 * y against the page height. DeviceImage selects a PCL pattern and halftones each source pixel
 * against the render matrix at its page position. It builds one device row at a time, doubling
 * rows on the 2400 axis or ORing pixel pairs in the half-across 1200 mode. Each row goes through
 * the adaptive compressor, whose blocks SendImageBlock writes to the stream. The final block is
 * held back and handed to PclRasterEnd through the PCL row buffer.
 */
#include "render/imaging/device_blit.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "render/compress/adaptive_image.h"
#include "render/imaging/grey.h"
#include "render/output/gl2_writer.h"
#include "render/pcl/pcl_cursor.h"
#include "render/pcl/pcl_pattern.h"
#include "render/pcl/pcl_raster.h"
#include "render/vector/gl2_commands.h"

namespace kadu::render {
namespace {

// Fills use the pattern matrix, not the render matrix. A zero-width matrix passes a null level
// table.
DitherCell PatternCell(const PDEV* pdev) {
  const HalftoneMatrix& m = pdev->imaging.pattern;
  return DitherCell{m.width, m.height, m.width ? m.level : nullptr};
}

// True in the 1200 dpi modes that print only 600 dots across.
bool HalfAcross1200(const PDEV* pdev) { return pdev->vector.dpi == 1200 && !pdev->vector.true1200; }

BOOL SolidFillType(PDEV* pdev, ULONG rgb) {
  // White and "no solid colour" become a 0% shading fill (fill type 10), and black becomes 100%.
  if (rgb == 0xFFFFFF || rgb == BR_NOSOLID) return GL2SetFillType(pdev, 10, 0);
  if (rgb == 0) return GL2SetFillType(pdev, 10, 100);
  DitherCell cell = PatternCell(pdev);
  DownloadGreyPattern(pdev, rgb, &cell);
  // Any other grey is sent as a downloaded pattern and filled with type 22, using its grey level
  // as the pattern ID.
  return GL2SetFillType(pdev, 22, LONG(GreyOf(rgb)));
}

// Where the image's blocks go: full blocks at once; the last one waits in the
// PCL row buffer, which the end of the raster graphic writes.
struct ImageOutput {
  // Stream and PCL state the blocks are written to.
  PDEV* pdev;
  // Set just before the final flush so that the next block is kept instead of sent.
  bool last;
  // Copy of the final block, written later by PclRasterEnd.
  std::vector<BYTE> tail;
};

BOOL SendImageBlock(void* context, RasterBlockKind, const BYTE* block, DWORD count) {
  auto* out = static_cast<ImageOutput*>(context);
  PDEV* pdev = out->pdev;
  if (out->last) {
    out->tail.assign(block, block + count);
    return TRUE;
  }
  // Switches the stream out of HP-GL/2 before the PCL transfer-raster command.
  SetGL2Context(&pdev->stream, FALSE);
  char text[32];
  // Builds the "Esc*b<count>W" header. The length snprintf returns is the byte count written.
  int n = std::snprintf(text, sizeof text, "\x1B*b%uW", unsigned(count));
  DWORD written = 0;
  // An empty block writes only the header.
  return SpoolWrite(&pdev->stream, text, n, &written) && (count == 0 || SpoolWrite(&pdev->stream, block, INT(count), &written));
}

// Grey of the pixel of any source format, through the translation.
BYTE SourceGrey(const SURFOBJ* so, XLATEOBJ* pxlo, LONG x, LONG y) {
  // lDelta can be negative for bottom-up bitmaps; widening y to intptr_t keeps the offset signed.
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + intptr_t(y) * so->lDelta;
  ULONG v;
  switch (so->iBitmapFormat) {
    // Packed formats are read most significant first (1 bpp by bit, 4 bpp high nibble first).
    // Wider formats are little-endian. The default case covers 32 bpp and ignores the fourth byte.
    case BMF_1BPP: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    case BMF_4BPP: v = x & 1 ? row[x >> 1] & 0xF : row[x >> 1] >> 4; break;
    case BMF_8BPP: v = row[x]; break;
    case BMF_16BPP: v = ULONG(row[2 * x]) | (ULONG(row[2 * x + 1]) << 8); break;
    case BMF_24BPP: v = ULONG(row[3 * x]) | (ULONG(row[3 * x + 1]) << 8) | (ULONG(row[3 * x + 2]) << 16); break;
    default: v = ULONG(row[4 * x]) | (ULONG(row[4 * x + 1]) << 8) | (ULONG(row[4 * x + 2]) << 16); break;
  }
  // The raw pixel value is translated to RGB and then reduced to grey.
  return GreyOf(XLATEOBJ_iXlate(pxlo, v));
}

}  // namespace

BOOL DeviceFill(PDEV* pdev, const RealizedBrush* brush, ULONG solidRgb, POINTL, BYTE rop3, RECTL r) {
  GL2SetWindow(pdev, nullptr);
  // The ROP3 sets the HP-GL/2 merge for everything drawn after it.
  GL2SetMerge(pdev, rop3);
  bool pattern = brush && brush->hasPattern;
  if (pattern) {
    PatternBrush pb = PatternOf(brush);
    DitherCell cell = PatternCell(pdev);
    DownloadBrushPattern(pdev, &pb, FALSE, &cell);
    GL2SetFillType(pdev, 22, kBrushPatternId);
  } else {
    // A realized brush's own solid colour takes precedence over solidRgb.
    SolidFillType(pdev, brush ? brush->solidColor : solidRgb);
  }
  // Thin rectangles stay visible at 1200 dpi printed 600 across.
  if (HalfAcross1200(pdev)) {
    if (!pattern && r.right - r.left == 1) {
      // A 1-pixel-wide solid rectangle grows one pixel to the left, or to the right at the page's
      // left edge. For example, left 0, right 1 becomes right 2.
      if (r.left > 0) --r.left; else ++r.right;
    } else if (r.bottom - r.top == 1) {
      // A 1-pixel-high rectangle grows upward; it grows downward at the top edge or for a pattern.
      if (!pattern && r.top > 0) --r.top; else ++r.bottom;
    }
  }
  LONG H = pdev->vector.pageHeight;
  // HP-GL/2 y runs upward, so the top row maps to H - top - 1. With H 6600 and top 10, the start
  // is y 6589.
  GL2MoveTo(pdev, r.left, H - r.top - 1);
  // The negative height top - bottom fills downward from that corner. For example, rows 10..19
  // give -10.
  return GL2FillRectRel(pdev, r.right - r.left, r.top - r.bottom);
}

BOOL DeviceImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* pxlo, POINTL srcPt, const RealizedBrush* brush, ULONG solidRgb,
                 BYTE rop3, RECTL r) {
  // Anything other than a mapped 1 to 32 bpp source is refused before any output is sent.
  if (!src || !src->pvScan0 || src->iBitmapFormat < BMF_1BPP || src->iBitmapFormat > BMF_32BPP) return FALSE;
  GL2SetMerge(pdev, rop3);
  DitherCell cell = PatternCell(pdev);
  // A patterned brush or any solid colour is downloaded and selected as pattern 4. With neither,
  // pattern 0 is selected.
  if (brush && brush->hasPattern) {
    PatternBrush pb = PatternOf(brush);
    DownloadBrushPattern(pdev, &pb, FALSE, &cell);
    PclSelectPattern(pdev, 4);
  } else if (brush || solidRgb != BR_NOSOLID) {
    DownloadGreyPattern(pdev, brush ? brush->solidColor : solidRgb, &cell);
    PclSelectPattern(pdev, 4);
  } else {
    PclSelectPattern(pdev, 0);
  }
  const HalftoneMatrix& m = pdev->imaging.render;
  bool rotated = pdev->layout.rotated;
  // The 600x2400 submode at 1200 dpi doubles the device rows along one axis.
  bool x2400 = pdev->vector.dpi == 1200 && (pdev->subMode & SUBMODE_600X2400);
  bool half = HalfAcross1200(pdev) && !x2400;
  LONG w = r.right - r.left, h = r.bottom - r.top;
  // Device rows: doubled on the 2400 axis, combined in pairs across at 1200.
  LONG outW = w, outH = h, top = r.top, left = r.left;
  if (x2400) {
    if (rotated) outW = 2 * w; else outH = 2 * h;
  } else if (half) {
    if (rotated) {
      top &= ~1;
      // In half mode the start is rounded down to even, and each device dot covers two pixels. For
      // example, rows 5..9 give top 4 and outH (10-4+1)/2 = 3.
      outH = (r.bottom - top + 1) / 2;
    } else {
      left &= ~1;
      // The same rounding applies across. For example, left 5, right 10 gives left 4 and 3 dots
      // for the pairs (4,5), (6,7) and (8,9).
      outW = (r.right - left + 1) / 2;
    }
  }
  // Bit rows are rounded up to whole bytes.
  DWORD rowBytes = DWORD(outW + 7) / 8;
  DWORD work = AdaptiveWorkSize(rowBytes), blockSize = AdaptiveImageBlockSize(rowBytes);
  std::vector<BYTE> row(rowBytes), seed(rowBytes), w0(work), w1(work), block(blockSize), pair(rowBytes);
  // All compressor buffers live in the vectors above, so the image must be finished before this
  // function returns.
  AdaptiveBuffers buffers{block.data(), blockSize, seed.data(), rowBytes, {w0.data(), w1.data()}, work};
  AdaptiveImage image;
  ImageOutput output{pdev, false, {}};
  AdaptiveImageInit(&image, &buffers, RasterSink{SendImageBlock, &output});
  // The position is doubled on the 2400 axis so that it matches the device grid.
  PclMoveToPage(pdev, x2400 && rotated ? 2 * left : left, x2400 && !rotated ? 2 * top : top);
  PclRasterBegin(pdev, outH, outW);
  // The raster graphic has already been started when this early return happens.
  if (!AdaptiveImageStart(&image, rowBytes)) return FALSE;
  // One device row: source row `sy`, device row `dy` for the matrix.
  auto build = [&](LONG sy, LONG dy, BYTE* out) {
    // Each call clears the row, so only black dots need setting.
    std::memset(out, 0, rowBytes);
    for (LONG ox = 0; ox < outW; ++ox) {
      LONG sx, mx;
      if (x2400 && rotated) {
        // Each source pixel fills two device dots across, while the matrix is read at the device
        // position.
        sx = ox / 2;
        mx = 2 * left + ox;
      } else if (half && !rotated) {
        // A combined dot is black when either of its two dots is.
        LONG a = left + 2 * ox, b = a + 1;
        bool black = false;
        for (LONG x : {a, b}) {
          // The pair's pixel outside the rectangle, produced by the even rounding, is skipped.
          if (x < r.left || x >= r.right) continue;
          BYTE g = SourceGrey(src, pxlo, srcPt.x + x - r.left, sy);
          // Each pixel of a pair is tested against the matrix at its own page x.
          black |= g < MatrixAt(m, x, dy);
        }
        if (black) out[ox >> 3] |= BYTE(0x80 >> (ox & 7));
        continue;
      } else {
        sx = ox;
        mx = left + ox;
      }
      BYTE g = SourceGrey(src, pxlo, srcPt.x + sx, sy);
      if (g < MatrixAt(m, mx, dy)) out[ox >> 3] |= BYTE(0x80 >> (ox & 7));
    }
  };
  BOOL ok = TRUE;
  // The loop stops at the first row the compressor rejects.
  for (LONG oy = 0; ok && oy < outH; ++oy) {
    if (x2400 && !rotated) {
      // Each source row is used twice, while the matrix row follows the device row.
      build(srcPt.y + oy / 2, 2 * top + oy, row.data());
    } else if (half && rotated) {
      std::memset(row.data(), 0, rowBytes);
      // Two source rows are built separately and ORed, so a dot is black if either row's dot is.
      // Rows outside the rectangle are skipped.
      for (LONG k = 0; k < 2; ++k) {
        LONG y = top + 2 * oy + k;
        if (y < r.top || y >= r.bottom) continue;
        build(srcPt.y + y - r.top, y, pair.data());
        for (DWORD i = 0; i < rowBytes; ++i) row[i] |= pair[i];
      }
    } else {
      build(srcPt.y + oy, top + oy, row.data());
    }
    ok = AdaptiveImageRow(&image, row.data());
  }
  // Set before the flush so that the final block lands in tail.
  output.last = true;
  if (ok) ok = AdaptiveImageFlush(&image);
  // PclRasterEnd writes the tail as the last row data.
  PclSetRowBuffer(pdev, output.tail.data(), DWORD(output.tail.size()));
  pdev->pcl.rowLength = DWORD(output.tail.size());
  PclRasterEnd(pdev);
  // The row buffer is cleared because tail is freed when this function returns.
  PclSetRowBuffer(pdev, nullptr, 0);
  // A stream write error also counts as failure, even when every call above succeeded.
  return ok && !pdev->stream.writeError;
}

}  // namespace kadu::render
