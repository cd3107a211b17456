/*
 * Converts colours to grey levels with integer weights 77, 151 and 28, which sum to 256.
 * Per-channel products come from tables built once at startup, so GreyOf is three lookups and a
 * shift. FirstInkGrey scans a bitmap row by row, translating each pixel through the XLATEOBJ, and
 * returns the first grey below white.
 */
#include "render/imaging/grey.h"

namespace kadu::render {
namespace {

struct GreyTables {
  // The largest entry, 151 × 255 = 38505, fits a WORD. The sum is added as int.
  WORD r[256], g[256], b[256];
  GreyTables() {
    for (int i = 0; i < 256; ++i) {
      r[i] = WORD(77 * i);
      g[i] = WORD(151 * i);
      b[i] = WORD(28 * i);
    }
  }
};
const GreyTables kTables;

ULONG PixelAt(const SURFOBJ* so, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + intptr_t(y) * so->lDelta;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return x & 1 ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return ULONG(row[2 * x]) | (ULONG(row[2 * x + 1]) << 8);
    case BMF_24BPP: return ULONG(row[3 * x]) | (ULONG(row[3 * x + 1]) << 8) | (ULONG(row[3 * x + 2]) << 16);
    default: return ULONG(row[4 * x]) | (ULONG(row[4 * x + 1]) << 8) | (ULONG(row[4 * x + 2]) << 16);
  }
}

}  // namespace

BYTE GreyOf(ULONG rgb) {
  // White gives (19635 + 38505 + 7140) >> 8 = 255. Pure red (0x0000FF) gives 19635 >> 8 = 76.
  return BYTE((kTables.r[rgb & 0xFF] + kTables.g[(rgb >> 8) & 0xFF] + kTables.b[(rgb >> 16) & 0xFF]) >> 8);
}

BYTE FirstInkGrey(const SURFOBJ* so, XLATEOBJ* pxlo) {
  // Unusable or unsupported bitmaps report 255, the same as an all-white one.
  if (!so || !so->pvScan0 || so->iBitmapFormat < BMF_1BPP || so->iBitmapFormat > BMF_32BPP) return 255;
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < so->sizlBitmap.cx; ++x) {
      BYTE g = GreyOf(XLATEOBJ_iXlate(pxlo, PixelAt(so, x, y)));
      // The scan returns as soon as any pixel's grey falls below 255.
      if (g < 255) return g;
    }
  return 255;
}

}  // namespace kadu::render
