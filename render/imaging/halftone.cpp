/*
 * Builds the halftone state of a PDEV. SetupHalftone takes darkness and contrast from the devmode
 * and picks a dither table for the resolution. It builds the render matrix, widened for 1200 dpi
 * at 600 across and transposed when the page is rotated. It also builds an unwidened, unturned
 * pattern matrix, then marks imaging ready. BuildHalftoneMatrix maps levels 1 to 254 through
 * AdjustLevel and the table's transfer curve, and gives each cell the first level whose value
 * reaches its threshold. Solid-colour cells are kept in a small cache in most-recently-used order,
 * which ReleaseHalftone frees along with the driver's own brush.
 */
#include "render/imaging/halftone.h"

#include <cstring>
#include <numeric>

#include "common/model/halftone_choice.h"

namespace kadu::render {
namespace {

LONG Lerp(LONG x, LONG x0, LONG y0, LONG x1, LONG y1) {
  // Equal x ends return y1 instead of dividing by zero.
  if (x1 == x0) return y1;
  // The product is taken in 64 bits because it can reach 65025².
  return y0 + LONG(int64_t(x - x0) * (y1 - y0) / (x1 - x0));
}

// The transfer curve at y (0..65025), interpolated between entries.
LONG CurveAt(const BYTE* curve, LONG y) {
  // y is split into an entry index and a fraction of 255. For example, y 300 gives entry 1 plus
  // 45/255 of the step to entry 2, rounded.
  LONG i = y / 255, f = y % 255;
  // y 65025 gives index 255, which has no next entry, so the last entry is returned as is.
  if (i >= 255) return curve[255];
  return curve[i] + ((LONG(curve[i + 1]) - LONG(curve[i])) * f + 127) / 255;
}

}  // namespace

LONG AdjustLevel(LONG level, int d, int c) {
  // There are five breakpoints of a piecewise-linear curve. At d = c = 128, xs is {0, 16256,
  // 32385, 48641, 65025} and ys is {0, 16256, 32640, 48896, 65025}, close to identity.
  const LONG xs[5] = {0, LONG((255 - d) * c), LONG(255 * (255 - d)), LONG(65025 - d * c), 65025};
  const LONG ys[5] = {0, LONG((255 - c) * d), LONG(255 * d), LONG(255 * (d + c) - d * c), 65025};
  for (int s = 0; s < 4; ++s)
    if (level <= xs[s + 1]) return Lerp(level, xs[s], ys[s], xs[s + 1], ys[s + 1]);
  // Levels above 65025 clamp to the top.
  return 65025;
}

void BuildHalftoneMatrix(const kadu::DitherTable& table, int d, int c, bool widen, bool transpose, bool invert,
                         HalftoneMatrix* out) {
  LONG w = table.cellWidth, h = table.cellHeight;
  // Precondition: ww × h must not exceed kMaxHalftoneCells, the size of the local arrays.
  LONG ww = widen ? 2 * w : w;
  // The thresholds of the (widened) cell and the levels found for them.
  BYTE levels[kMaxHalftoneCells];
  bool set[kMaxHalftoneCells] = {};
  for (LONG k = 1; k <= 254; ++k) {
    LONG y = AdjustLevel(255 * k, d, c);
    // With invert, the curve is read mirrored: its top value minus the curve at 65025 - y.
    LONG value = invert ? LONG(table.curve[255]) - CurveAt(table.curve, 65025 - y) : CurveAt(table.curve, y);
    for (LONG p = 0; p < ww * h; ++p) {
      LONG px = p % ww, py = p / ww;
      // When widened, each threshold is used by two neighbouring columns.
      BYTE t = table.thresholds[py * w + (widen ? px / 2 : px)];
      // Levels rise with k, so each cell keeps the lowest level that reaches its threshold.
      if (!set[p] && t <= value) {
        set[p] = true;
        levels[p] = BYTE(k);
      }
    }
  }
  for (LONG p = 0; p < ww * h; ++p)
    if (!set[p]) levels[p] = 255;
  if (!transpose) {
    out->width = WORD(ww);
    out->height = WORD(h);
    std::memcpy(out->level, levels, size_t(ww * h));
    return;
  }
  out->width = WORD(h);
  out->height = WORD(ww);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < ww; ++x) out->level[x * h + y] = levels[y * ww + x];
}

// Rows hold a whole number of cells and bytes. For example, width 6 gives LCM 24, so 3 bytes with
// the cell repeated four times.
DWORD DitherRowBytes(const HalftoneMatrix& m) { return DWORD(std::lcm(DWORD(m.width), DWORD(8)) / 8); }
DWORD DitherBytes(const HalftoneMatrix& m) { return DitherRowBytes(m) * m.height; }

void DitherCellBits(const HalftoneMatrix& m, BYTE g, BYTE* out) {
  DWORD rowBytes = DitherRowBytes(m);
  std::memset(out, 0, rowBytes * m.height);
  for (LONG y = 0; y < m.height; ++y)
    for (LONG x = 0; x < LONG(rowBytes * 8); ++x)
      if (g < m.level[y * m.width + x % m.width]) out[y * rowBytes + x / 8] |= BYTE(0x80 >> (x & 7));
}

BOOL SetupHalftone(PDEV* pdev, DWORD dpi) {
  ImagingState& im = pdev->imaging;
  const auto& priv = pdev->devmode.priv;
  int d = priv.wDarkness, c = priv.wContrast;
  // This bit forces d 0 and c 255. AdjustLevel then maps every level to 0, so each cell gets level
  // 1 if curve[0] reaches its threshold, and 255 otherwise.
  if (priv.wColorBits & 0x2) {
    d = 0;
    c = 255;
  }
  // Out-of-range settings fall back to the neutral 128.
  if (d < 0 || d > 255) d = 128;
  if (c < 0 || c > 255) c = 128;
  bool true1200 = pdev->subMode & SUBMODE_TRUE1200;
  bool x2400 = pdev->subMode & SUBMODE_600X2400;
  bool rotated = pdev->layout.rotated != FALSE;
  bool invert = priv.wBandWalk & 0x4;
  const WCHAR* name = pdev->devmode.priv.szDriverName;
  const kadu::DitherTable& t = kadu::ChooseHalftoneTable(name, int(dpi), int(pdev->subMode), priv.wDizaling);
  bool widen = dpi == 1200 && !true1200;
  // The render matrix is transposed for rotated pages.
  BuildHalftoneMatrix(t, d, c, widen, rotated, invert, &im.render);
  (void)x2400;
  // The pattern matrix: the 600 dpi screen in the 1200 dpi modes that print
  // 600 dots across, neither widened nor turned.
  int patternDpi = dpi == 1200 && !true1200 ? 600 : int(dpi);
  const kadu::DitherTable& pt = kadu::ChooseHalftoneTable(name, patternDpi, int(pdev->subMode), priv.wDizaling);
  BuildHalftoneMatrix(pt, d, c, false, false, invert, &im.pattern);
  im.ready = TRUE;
  // The cell size reported is the render matrix width after widening or transposing.
  pdev->halftoneCell = im.render.width;
  return TRUE;
}

void ReleaseHalftone(PDEV* pdev) {
  ImagingState& im = pdev->imaging;
  // Cached cells are freed, and the memset zeroes the entries, order and counters.
  for (DWORD i = 0; i < im.cache.entries; ++i) HeapFree(GetProcessHeap(), 0, im.cache.entry[i].data);
  std::memset(&im.cache, 0, sizeof im.cache);
  if (im.ownBrush) HeapFree(GetProcessHeap(), 0, im.ownBrush);
  im.ownBrush = nullptr;
}

const BYTE* SolidCacheLookup(PDEV* pdev, DWORD rgb, DWORD size) {
  SolidCache& c = pdev->imaging.cache;
  ++c.lookups;
  for (DWORD i = 0; i < c.entries; ++i) {
    SolidCacheEntry& e = c.entry[c.order[i]];
    // Only the low 24 bits of the colour form the key, and the cell size must match as well.
    if (e.key != (rgb & 0xFFFFFF) || e.size != size) continue;
    WORD idx = c.order[i];
    // On a hit, the i indices ahead of it shift back one place so it can take the front.
    std::memmove(&c.order[1], &c.order[0], i * sizeof(WORD));
    c.order[0] = idx;
    ++c.hits;
    return e.data;
  }
  ++c.misses;
  return nullptr;
}

BOOL SolidCacheInsert(PDEV* pdev, DWORD rgb, const BYTE* data, DWORD size) {
  SolidCache& c = pdev->imaging.cache;
  // The cache owns a heap copy of the cell, freed on eviction or by ReleaseHalftone.
  auto* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size));
  if (!copy) return FALSE;
  std::memcpy(copy, data, size);
  WORD idx;
  if (c.entries < kSolidCacheSize) {
    // While there is room, the new entry takes the next free slot and all current indices shift
    // back.
    idx = WORD(c.entries++);
    std::memmove(&c.order[1], &c.order[0], idx * sizeof(WORD));
  } else {
    // When full, the last index in order (the least recently used) is evicted, and its slot and
    // data are reused.
    idx = c.order[kSolidCacheSize - 1];
    HeapFree(GetProcessHeap(), 0, c.entry[idx].data);
    std::memmove(&c.order[1], &c.order[0], (kSolidCacheSize - 1) * sizeof(WORD));
  }
  c.order[0] = idx;
  c.entry[idx] = SolidCacheEntry{rgb & 0xFFFFFF, copy, size};
  return TRUE;
}

}  // namespace kadu::render
