#include "render/imaging/band_raster.h"

#include <cstring>
#include <optional>
#include <vector>

#include "render/imaging/band_rop.h"
#include "render/imaging/grey.h"

namespace kadu::render {
namespace {

const BYTE* RowOf(const SURFOBJ* so, LONG y) {
  return static_cast<const BYTE*>(so->pvScan0) + intptr_t(y) * so->lDelta;
}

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
  enum Kind { kTable, kRgb, kBgr, kXlate } kind;
  ULONG lastValue = 0xFFFFFFFF;
  BYTE lastGrey = 255;

  GreySource(const SURFOBJ* s, XLATEOBJ* x) : so(s), xlo(x) {
    ULONG f = s->iBitmapFormat;
    if (f == BMF_1BPP || f == BMF_4BPP || f == BMF_8BPP) {
      ULONG n = f == BMF_1BPP ? 2 : f == BMF_4BPP ? 16 : 256;
      for (ULONG i = 0; i < n; ++i) table[i] = GreyOf(XLATEOBJ_iXlate(x, i));
      kind = kTable;
    } else if (f == BMF_24BPP && XLATEOBJ_iXlate(x, 0x123456) == 0x123456) {
      kind = kRgb;
    } else if (f == BMF_24BPP && XLATEOBJ_iXlate(x, 0x123456) == 0x563412) {
      kind = kBgr;
    } else {
      kind = kXlate;
    }
  }

  BYTE At(const BYTE* row, LONG x) {
    switch (so->iBitmapFormat) {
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
  const BYTE* row = BrushBytes(rb, rb->patternOffset) + size_t(y) * rb->rowBytes;
  ULONG v;
  switch (rb->format) {
    case kBrush1Bpp: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
    case kBrush4Bpp: v = x & 1 ? row[x >> 1] & 0xF : row[x >> 1] >> 4; break;
    case kBrush8Bpp: v = row[x]; break;
    default: {
      const BYTE* p = row + 3 * size_t(x);
      return GreyOf(ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16));
    }
  }
  if (v < rb->colorCount) return GreyOf(reinterpret_cast<const ULONG*>(BrushBytes(rb, rb->colorOffset))[v]);
  // Without a colour table a one-bit pattern's 1 is white, 0 black.
  if (rb->format == kBrush1Bpp) return v ? 255 : 0;
  return GreyOf(v);
}

void PutBits(BYTE* row, LONG x, LONG count, const BYTE* bits) {
  for (LONG i = 0; i < count;) {
    LONG bx = x + i;
    if ((bx & 7) == 0 && (i & 7) == 0 && count - i >= 8) {
      row[bx >> 3] = bits[i >> 3];
      i += 8;
      continue;
    }
    BYTE m = BYTE(0x80 >> (bx & 7));
    if ((bits[i >> 3] >> (7 - (i & 7))) & 1)
      row[bx >> 3] |= m;
    else
      row[bx >> 3] &= BYTE(~m);
    ++i;
  }
}

void GetBits(const BYTE* row, LONG x, LONG count, BYTE* out) {
  std::memset(out, 0, size_t(count + 7) / 8);
  for (LONG i = 0; i < count; ++i)
    if ((row[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1) out[i >> 3] |= BYTE(0x80 >> (i & 7));
}

}  // namespace

BandTarget BandTargetOf(PDEV* pdev) {
  BandTarget t{};
  t.band = pdev->band.locked;
  t.origin = pdev->bandState.origin;
  if (t.origin.x < 0) t.origin.x = 0;
  if (t.origin.y < 0) t.origin.y = 0;
  t.matrix = &pdev->imaging.render;
  bool doubled = pdev->devmode.dm.dmYResolution == 1200 && (pdev->subMode & SUBMODE_600X2400);
  t.doubleX = doubled && pdev->layout.rotated;
  t.doubleY = doubled && !pdev->layout.rotated;
  return t;
}

bool BandAcceptsSource(const BandTarget& t, ULONG srcFormat, WORD codes, bool hasMask) {
  BYTE hi = BYTE(codes >> 8), lo = BYTE(codes);
  if (srcFormat < BMF_1BPP || srcFormat > BMF_32BPP) return false;
  if (!hi || !lo || ((hi | lo) & kBandPattern)) return false;
  if (!t.band || t.band->iBitmapFormat != BMF_1BPP) return false;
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
  bool useMask = b.mask && fore != back;
  bool solid = !b.src && b.brush && !b.brush->hasPattern;
  const HalftoneMatrix& m = *t.matrix;
  std::optional<GreySource> grey;
  if (b.src) grey.emplace(b.src, b.xlo);
  std::vector<BYTE> sFore(size_t(width + 7) / 8), sBack(sFore.size()), d(sFore.size()), mk(sFore.size());
  std::vector<BYTE> greys(static_cast<size_t>(width));
  for (LONG by = top; by < bottom; ++by) {
    LONG y = by / sy;  // surface row
    LONG dy = y - rect.top;
    const BYTE* mrow = m.level + Wrap(t.origin.y + by, m.height) * m.width;
    LONG mx0 = Wrap(t.origin.x + left, m.width);
    // Operand greys of the row.
    if (b.src) {
      const BYTE* srow = RowOf(b.src, b.srcPt.y + dy);
      LONG last = -1;
      BYTE g = 255;
      for (LONG i = 0; i < width; ++i) {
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
      LONG py = Wrap(y + b.brushOrg.y, b.brush->height);
      for (LONG i = 0; i < width; ++i)
        greys[size_t(i)] = BrushGrey(b.brush, Wrap((left + i) / sx + b.brushOrg.x, b.brush->width), py);
    }
    // Thresholded operand bits for each code (inverted grey for 0x40).
    auto threshold = [&](BYTE code, std::vector<BYTE>& out) {
      std::memset(out.data(), 0, out.size());
      bool inv = code & kBandInvertGrey;
      LONG mx = mx0;
      for (LONG i = 0; i < width; ++i) {
        BYTE g = inv ? BYTE(255 - greys[size_t(i)]) : greys[size_t(i)];
        if (g < mrow[mx]) out[size_t(i) >> 3] |= BYTE(0x80 >> (i & 7));
        if (++mx == m.width) mx = 0;
      }
    };
    threshold(fore, sFore);
    if (useMask) threshold(back, sBack);
    BYTE* drow = const_cast<BYTE*>(RowOf(t.band, by));
    GetBits(drow, left, width, d.data());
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
      if (useMask) r = BYTE((r & mk[k]) | (ApplyBandCode(back, sBack[k], d[k]) & ~mk[k]));
      d[k] = r;
    }
    PutBits(drow, left, width, d.data());
  }
}

}  // namespace kadu::render
