/*
 * Rasterises one blit straight into the one-bit band. BandTargetOf captures the locked band, its
 * page origin, the rendering matrix and the doubled axis. BandAcceptsSource and BandAcceptsBrush
 * decide from the band code pair whether BandDraw can draw the blit at all. BandDraw then works
 * row by row: it turns the source or brush into grey levels through GreySource or BrushGrey and
 * thresholds them against the matrix into operand bits. Those bits are combined with the band bits
 * through ApplyBandCode, chosen per bit by the mask, and written back with PutBits.
 */
#include "render/imaging/band_raster.h"

#include <cstring>
#include <optional>
#include <vector>

#include "render/imaging/band_rop.h"
#include "render/imaging/grey.h"

namespace kadu::render {
namespace {

// lDelta is signed (negative for bottom-up surfaces), so the row offset is computed as a signed
// pointer offset.
const BYTE* RowOf(const SURFOBJ* so, LONG y) {
  return static_cast<const BYTE*>(so->pvScan0) + intptr_t(y) * so->lDelta;
}

// A remainder that is never negative for positive m: Wrap(-3, 16) = 13. This keeps matrix and
// pattern indices in range for positions left of or above zero.
LONG Wrap(LONG v, LONG m) {
  LONG r = v % m;
  return r < 0 ? r + m : r;
}

// How source pixels become grey levels: a table for indexed sources, the
// bytes themselves for 24-bit RGB (either byte order), else the translation.
struct GreySource {
  const SURFOBJ* so;
  XLATEOBJ* xlo;
  BYTE table[256];
  // Chooses At's path for formats that are not indexed. kTable is set only for 1, 4 and 8 bpp.
  enum Kind { kTable, kRgb, kBgr, kXlate } kind;
  // A one-entry cache for At's translated path, so a run of equal pixel values calls
  // XLATEOBJ_iXlate once.
  ULONG lastValue = 0xFFFFFFFF;
  BYTE lastGrey = 255;

  GreySource(const SURFOBJ* s, XLATEOBJ* x) : so(s), xlo(x) {
    ULONG f = s->iBitmapFormat;
    if (f == BMF_1BPP || f == BMF_4BPP || f == BMF_8BPP) {
      // Indexed sources are translated once per palette entry into a 2-, 16- or 256-entry grey
      // table.
      ULONG n = f == BMF_1BPP ? 2 : f == BMF_4BPP ? 16 : 256;
      for (ULONG i = 0; i < n; ++i) table[i] = GreyOf(XLATEOBJ_iXlate(x, i));
      kind = kTable;
    } else if (f == BMF_24BPP && XLATEOBJ_iXlate(x, 0x123456) == 0x123456) {
      kind = kRgb;
    } else if (f == BMF_24BPP && XLATEOBJ_iXlate(x, 0x123456) == 0x563412) {
      kind = kBgr;
    } else {
      // Any other format or translation goes through XLATEOBJ_iXlate for each new pixel value.
      kind = kXlate;
    }
  }

  BYTE At(const BYTE* row, LONG x) {
    switch (so->iBitmapFormat) {
      // One-bit pixels are stored most significant bit first: pixel x is bit 7 - (x & 7) of byte x
      // / 8. In four-bit rows the even pixel is the high nibble.
      case BMF_1BPP: return table[(row[x >> 3] >> (7 - (x & 7))) & 1];
      case BMF_4BPP: return table[x & 1 ? row[x >> 1] & 0xF : row[x >> 1] >> 4];
      case BMF_8BPP: return table[row[x]];
      default: break;
    }
    ULONG v;
    if (so->iBitmapFormat == BMF_24BPP) {
      const BYTE* p = row + 3 * size_t(x);
      if (kind == kRgb) return GreyOf(ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16));
      if (kind == kBgr) return GreyOf(ULONG(p[2]) | (ULONG(p[1]) << 8) | (ULONG(p[0]) << 16));
      v = ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16);
    } else if (so->iBitmapFormat == BMF_16BPP) {
      v = ULONG(row[2 * x]) | (ULONG(row[2 * x + 1]) << 8);
    } else {
      // Every format not handled above is read as 4 little-endian bytes per pixel.
      const BYTE* p = row + 4 * size_t(x);
      v = ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16) | (ULONG(p[3]) << 24);
    }
    if (v != lastValue) {
      lastValue = v;
      lastGrey = GreyOf(XLATEOBJ_iXlate(xlo, v));
    }
    return lastGrey;
  }
};

// Grey of a realized brush's pattern pixel.
BYTE BrushGrey(const RealizedBrush* rb, LONG x, LONG y) {
  // The pattern lies inside the realization at patternOffset, rowBytes per row. The caller must
  // pass x and y already wrapped to the pattern size.
  const BYTE* row = BrushBytes(rb, rb->patternOffset) + size_t(y) * rb->rowBytes;
  ULONG v;
  switch (rb->format) {
    case kBrush1Bpp: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    case kBrush4Bpp: v = x & 1 ? row[x >> 1] & 0xF : row[x >> 1] >> 4; break;
    case kBrush8Bpp: v = row[x]; break;
    // Any other brush format is read as 3 bytes per pixel and passed to GreyOf without a colour
    // table.
    default: {
      const BYTE* p = row + 3 * size_t(x);
      return GreyOf(ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16));
    }
  }
  // Values inside the colour table are looked up there.
  if (v < rb->colorCount) return GreyOf(reinterpret_cast<const ULONG*>(BrushBytes(rb, rb->colorOffset))[v]);
  // Without a colour table a one-bit pattern's 1 is white, 0 black.
  if (rb->format == kBrush1Bpp) return v ? 255 : 0;
  // Other values with no table entry are taken as the colour itself.
  return GreyOf(v);
}

// `count` bits from `bits` (from its first bit) into `row` at bit `x`.
void PutBits(BYTE* row, LONG x, LONG count, const BYTE* bits) {
  if (count <= 0) return;
  unsigned shift = unsigned(x) & 7;
  BYTE* out = row + x / 8;
  LONG whole = count / 8, rest = count & 7;
  // Byte-aligned runs copy whole bytes and mask only the trailing partial byte, keeping the band
  // bits after the run.
  if (shift == 0) {
    std::memcpy(out, bits, size_t(whole));
    if (rest) {
      BYTE m = BYTE(0xFF << (8 - rest));
      out[whole] = BYTE((out[whole] & ~m) | (bits[whole] & m));
    }
    return;
  }
  // Each input byte spans two output bytes.
  LONG n = (count + 7) / 8;
  for (LONG i = 0; i < n; ++i) {
    LONG bitsHere = i == n - 1 && rest ? rest : 8;
    unsigned v = unsigned(bits[i]) & (0xFFu << (8 - bitsHere)) & 0xFF;
    unsigned m = (0xFFu << (8 - bitsHere)) & 0xFF;
    // Each byte and its mask are shifted into a 16-bit window by 8 - shift. The high half goes to
    // out[i] and the low half to out[i + 1]. With shift 3, the input's top 5 bits fill the low 5
    // bits of out[i] and its last 3 bits the top of out[i + 1].
    unsigned wide = v << (8 - shift), wm = m << (8 - shift);
    out[i] = BYTE((out[i] & ~(wm >> 8)) | (wide >> 8));
    // The second byte is touched only when mask bits reach it, so nothing is written past the
    // run's last bit.
    if (wm & 0xFF) out[i + 1] = BYTE((out[i + 1] & ~(wm & 0xFF)) | (wide & 0xFF));
  }
}

// `count` bits of `row` from bit `x` into `out` from its first bit; the
// unused low bits of the last byte are cleared.
void GetBits(const BYTE* row, LONG x, LONG count, BYTE* out) {
  if (count <= 0) return;
  unsigned shift = unsigned(x) & 7;
  const BYTE* in = row + x / 8;
  LONG n = (count + 7) / 8;
  // Reads stop at the last byte holding a wanted bit. With shift 3 and count 5, last is 0 and only
  // in[0] is read.
  LONG last = (shift + count - 1) / 8;  // the last input byte holding a wanted bit
  for (LONG i = 0; i < n; ++i) {
    unsigned v = unsigned(in[i]) << shift;
    if (shift && i + 1 <= last) v |= in[i + 1] >> (8 - shift);
    out[i] = BYTE(v);
  }
  if (count & 7) out[n - 1] &= BYTE(0xFF << (8 - (count & 7)));
}

}  // namespace

BandTarget BandTargetOf(PDEV* pdev) {
  BandTarget t{};
  t.band = pdev->band.locked;
  t.origin = pdev->bandState.origin;
  // A negative band origin is treated as 0.
  if (t.origin.x < 0) t.origin.x = 0;
  if (t.origin.y < 0) t.origin.y = 0;
  t.matrix = &pdev->imaging.render;
  // Only at 1200 dpi in the 600 x 2400 sub-mode is an axis doubled: x on a rotated page, y
  // otherwise. BandDraw scales rectangle coordinates on that axis by 2.
  bool doubled = pdev->devmode.dm.dmYResolution == 1200 && (pdev->subMode & SUBMODE_600X2400);
  t.doubleX = doubled && pdev->layout.rotated;
  t.doubleY = doubled && !pdev->layout.rotated;
  return t;
}

bool BandAcceptsSource(const BandTarget& t, ULONG srcFormat, WORD codes, bool hasMask) {
  BYTE hi = BYTE(codes >> 8), lo = BYTE(codes);
  // Refused are source formats outside BMF_1BPP..BMF_32BPP, a code of 0, codes using the pattern
  // (which needs a brush) and any band that is not one-bit.
  if (srcFormat < BMF_1BPP || srcFormat > BMF_32BPP) return false;
  if (!hi || !lo || ((hi | lo) & kBandPattern)) return false;
  if (!t.band || t.band->iBitmapFormat != BMF_1BPP) return false;
  // Differing foreground and background codes are drawable only with a mask to choose between
  // them.
  return hi == lo || hasMask;
}

bool BandAcceptsBrush(const BandTarget& t, const RealizedBrush* brush, WORD codes, bool hasMask) {
  if (!brush || !t.band || t.band->iBitmapFormat != BMF_1BPP) return false;
  if (!brush->hasPattern) return true;  // the solid fill, whatever the codes
  BYTE hi = BYTE(codes >> 8), lo = BYTE(codes);
  if (!hi || !lo) return false;
  for (BYTE c : {hi, lo})
    if (!(c & (kBandPattern | kBandNoOperand))) return false;
  return hi == lo || hasMask;
}

void BandDraw(const BandTarget& t, const BandBlit& b, const RECTL& rect) {
  LONG sx = t.doubleX ? 2 : 1, sy = t.doubleY ? 2 : 1;
  // The rectangle on the band, clipped to it.
  LONG left = rect.left * sx, right = rect.right * sx, top = rect.top * sy, bottom = rect.bottom * sy;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > t.band->sizlBitmap.cx) right = t.band->sizlBitmap.cx;
  if (bottom > t.band->sizlBitmap.cy) bottom = t.band->sizlBitmap.cy;
  if (left >= right || top >= bottom) return;
  LONG width = right - left;
  BYTE fore = BYTE(b.codes >> 8), back = BYTE(b.codes);
  // With equal codes the mask cannot change the result, so it is neither read nor applied.
  bool useMask = b.mask && fore != back;
  bool solid = !b.src && b.brush && !b.brush->hasPattern;
  const HalftoneMatrix& m = *t.matrix;
  std::optional<GreySource> grey;
  if (b.src) grey.emplace(b.src, b.xlo);
  // Each buffer holds one bit per band pixel rounded up to whole bytes: foreground and background
  // operands, band bits and mask.
  std::vector<BYTE> sFore(size_t(width + 7) / 8), sBack(sFore.size()), d(sFore.size()), mk(sFore.size());
  std::vector<BYTE> greys(static_cast<size_t>(width));
  for (LONG by = top; by < bottom; ++by) {
    LONG y = by / sy;  // surface row
    LONG dy = y - rect.top;
    // The matrix row and starting column come from the pixel's page position (band origin plus
    // band coordinate), so halftone dots line up across bands and blits.
    const BYTE* mrow = m.level + Wrap(t.origin.y + by, m.height) * m.width;
    LONG mx0 = Wrap(t.origin.x + left, m.width);
    // A one-bit source of pure black and white needs no thresholding: its
    // bits, mapped through the two greys, are the operand.
    bool direct = b.src && sx == 1 && b.src->iBitmapFormat == BMF_1BPP &&
                  (grey->table[0] == 0 || grey->table[0] == 255) && (grey->table[1] == 0 || grey->table[1] == 255);
    if (direct) {
      const BYTE* srow = RowOf(b.src, b.srcPt.y + dy);
      GetBits(srow, b.srcPt.x + left - rect.left, width, sFore.data());
      auto map = [&](BYTE code, std::vector<BYTE>& out) {
        // Bit value v has grey table[v]; black (1) when that grey, inverted for 0x40, is 0.
        bool inv = code & kBandInvertGrey;
        // one says whether a 1 source bit gives black and zero whether a 0 bit does. Each output
        // byte is then v, ~v, all ones or all zeros.
        int one = (grey->table[1] == 0) != inv, zero = (grey->table[0] == 0) != inv;
        for (size_t k = 0; k < out.size(); ++k) {
          BYTE v = sFore[k];
          out[k] = BYTE((one ? v : 0) | (zero ? BYTE(~v) : 0));
        }
      };
      if (useMask) map(back, sBack);
      map(fore, sFore);
    } else if (b.src && sx == 1 && b.src->iBitmapFormat == BMF_24BPP &&
               (grey->kind == GreySource::kRgb || grey->kind == GreySource::kBgr)) {
      const BYTE* p = RowOf(b.src, b.srcPt.y + dy) + 3 * size_t(b.srcPt.x + left - rect.left);
      // The weights 77, 151 and 28 sum to 256, so the shift keeps the grey within 0..255. The byte
      // weighted 77 is the first for kRgb and the third for kBgr.
      int r = grey->kind == GreySource::kRgb ? 0 : 2, bl = 2 - r;
      for (LONG i = 0; i < width; ++i, p += 3)
        greys[size_t(i)] = BYTE((77u * p[r] + 151u * p[1] + 28u * p[bl]) >> 8);
    } else if (b.src) {
      const BYTE* srow = RowOf(b.src, b.srcPt.y + dy);
      LONG last = -1;
      BYTE g = 255;
      for (LONG i = 0; i < width; ++i) {
        // On a doubled axis two band pixels share one surface pixel, so At is called only when the
        // surface x changes.
        LONG x = (left + i) / sx;
        if (x != last) {
          g = grey->At(srow, b.srcPt.x + x - rect.left);
          last = x;
        }
        greys[size_t(i)] = g;
      }
    } else if (solid) {
      std::memset(greys.data(), b.brush->grey, greys.size());
    } else if (b.brush) {
      // The pattern row and column wrap from the surface position plus the brush origin, which
      // anchors the pattern on the page.
      LONG py = Wrap(y + b.brushOrg.y, b.brush->height);
      for (LONG i = 0; i < width; ++i)
        greys[size_t(i)] = BrushGrey(b.brush, Wrap((left + i) / sx + b.brushOrg.x, b.brush->width), py);
    }
    // Thresholded operand bits for each code (inverted grey for 0x40).
    auto threshold = [&](BYTE code, std::vector<BYTE>& out) {
      BYTE flip = code & kBandInvertGrey ? 0xFF : 0x00;
      LONG mx = mx0, mw = m.width;
      const BYTE* g = greys.data();
      for (LONG i = 0; i < width; i += 8) {
        unsigned byte = 0;
        LONG n = width - i < 8 ? width - i : 8;
        for (LONG k = 0; k < n; ++k) {
          // A bit is black when the grey, flipped for kBandInvertGrey, is below the matrix level
          // at that position. mx wraps at the matrix width.
          byte |= unsigned(BYTE(g[i + k] ^ flip) < mrow[mx]) << (7 - k);
          if (++mx == mw) mx = 0;
        }
        out[size_t(i) >> 3] = BYTE(byte);
      }
    };
    // The direct path already produced its operand bits.
    if (!direct) {
      threshold(fore, sFore);
      if (useMask) threshold(back, sBack);
    }
    BYTE* drow = const_cast<BYTE*>(RowOf(t.band, by));
    GetBits(drow, left, width, d.data());
    // The mask is read per surface pixel, from left / sx to (right - 1) / sx inclusive.
    if (useMask)
      GetBits(RowOf(b.mask, b.maskPt.y + dy), b.maskPt.x + left / sx - rect.left, (right - 1) / sx - left / sx + 1,
              mk.data());
    if (useMask && sx == 2) {
      // The mask is read per surface pixel: each bit stands for two band pixels.
      std::vector<BYTE> wide(mk.size());
      for (LONG i = 0; i < width; ++i) {
        LONG x = (left + i) / sx - left / sx;
        if ((mk[size_t(x) >> 3] >> (7 - (x & 7))) & 1) wide[size_t(i) >> 3] |= BYTE(0x80 >> (i & 7));
      }
      mk.swap(wide);
    }
    for (size_t k = 0; k < d.size(); ++k) {
      BYTE r = ApplyBandCode(fore, sFore[k], d[k]);
      // Where the mask bit is 1 the foreground result is kept; where it is 0, the background
      // code's result.
      if (useMask) r = BYTE((r & mk[k]) | (ApplyBandCode(back, sBack[k], d[k]) & ~mk[k]));
      d[k] = r;
    }
    // Exactly width bits are written, so band bits outside [left, right) keep their values.
    PutBits(drow, left, width, d.data());
  }
}

}  // namespace kadu::render
