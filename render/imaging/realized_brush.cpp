/*
 * Converts a brush's pattern surface, optional one-bit mask and solid colour into one contiguous
 * realization block. RealizeBrush first sizes every part in 64-bit arithmetic and gets the whole
 * block from the caller's allocator. It then records each part's offset in the RealizedBrush
 * header and fills the pattern rows (through ConvertRow), the colour table, the mask rows and the
 * dithered solid cell in that order. The dithered cell is taken from the PDEV's solid cache or
 * generated and added to it. OwnSolidBrush keeps one driver-made solid brush per PDEV on the
 * process heap, and PatternOf turns any realization into the view the PCL pattern code reads.
 */
#include "render/imaging/realized_brush.h"

#include <cstring>

#include "render/imaging/grey.h"

namespace kadu::render {
namespace {

// Bits per pixel of the converted pattern. 16, 24 and 32 bits all give 24 because ConvertRow
// writes them as 3-byte RGB. A result of 0 marks a format RealizeBrush treats as having no
// pattern.
ULONG PixelBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return 24;
    default: return 0;
  }
}

// Steps by lDelta, so a negative stride (bottom-up surface) also works; the product is formed in
// pointer-sized arithmetic.
const BYTE* SourceRow(const SURFOBJ* so, LONG y) {
  return static_cast<const BYTE*>(so->pvScan0) + intptr_t(y) * so->lDelta;
}

// One source row converted and scaled by s across.
void ConvertRow(const SURFOBJ* so, LONG y, ULONG s, XLATEOBJ* pxlo, BYTE* out) {
  // `out` must be zeroed first, because the 1 and 4 bpp cases only OR bits in. Each source pixel
  // is repeated s times across. For example, at 1 bpp with s=2, source pixel 10 sets output bits
  // 20 and 21, which are masks 0x08 and 0x04 of out[2].
  const BYTE* in = SourceRow(so, y);
  LONG w = so->sizlBitmap.cx;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      LONG o = 0;
      for (LONG x = 0; x < w; ++x)
        for (ULONG k = 0; k < s; ++k, ++o)
          if ((in[x >> 3] >> (7 - (x & 7))) & 1) out[o >> 3] |= BYTE(0x80 >> (o & 7));
      return;
    }
    case BMF_4BPP: {
      LONG o = 0;
      for (LONG x = 0; x < w; ++x) {
        // The high nibble holds the even (left) pixel and the low nibble holds the odd one.
        BYTE v = x & 1 ? in[x >> 1] & 0xF : in[x >> 1] >> 4;
        // Output pixel o goes to byte o/2; for example, o=3 lands in the low nibble of out[1].
        for (ULONG k = 0; k < s; ++k, ++o) out[o >> 1] |= o & 1 ? v : BYTE(v << 4);
      }
      return;
    }
    case BMF_8BPP:
      // Palette indices are copied as they are; the colour table copied in RealizeBrush keeps them
      // meaningful.
      for (LONG x = 0; x < w; ++x) std::memset(out + size_t(x) * s, in[x], s);
      return;
    case BMF_24BPP:
      for (LONG x = 0; x < w; ++x)
        for (ULONG k = 0; k < s; ++k) std::memcpy(out + (size_t(x) * s + k) * 3, in + size_t(x) * 3, 3);
      return;
    // The pixel is assembled little-endian from 2 or 4 bytes, mapped to RGB by the translation
    // object, and written red byte first, matching the low-byte-first order of the result.
    default: {  // 16 and 32 bits: through the translation to RGB
      ULONG bytes = so->iBitmapFormat == BMF_16BPP ? 2 : 4;
      for (LONG x = 0; x < w; ++x) {
        ULONG v = 0;
        for (ULONG b = 0; b < bytes; ++b) v |= ULONG(in[size_t(x) * bytes + b]) << (8 * b);
        ULONG rgb = XLATEOBJ_iXlate(pxlo, v);
        for (ULONG k = 0; k < s; ++k) {
          BYTE* p = out + (size_t(x) * s + k) * 3;
          p[0] = BYTE(rgb);
          p[1] = BYTE(rgb >> 8);
          p[2] = BYTE(rgb >> 16);
        }
      }
    }
  }
}

// Every format except 1, 4 and 8 bpp is realized as 24 bpp, in line with PixelBits and ConvertRow.
ULONG RealizedFormat(ULONG sourceFormat) {
  switch (sourceFormat) {
    case BMF_1BPP: return kBrush1Bpp;
    case BMF_4BPP: return kBrush4Bpp;
    case BMF_8BPP: return kBrush8Bpp;
    default: return kBrush24Bpp;
  }
}

// Allocator for the driver's own brushes. It ignores the brush argument, so a null BRUSHOBJ is
// accepted, and its blocks are released with HeapFree in OwnSolidBrush.
void* HeapBlock(BRUSHOBJ*, ULONG cj) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cj); }

}  // namespace

// Raster mode and hatch brushes (iHatch below HS_DDI_MAX) are never enlarged. Otherwise wHbrMode
// is clamped to 1..16, so 0 gives 1 and 20 gives 16.
ULONG BrushScale(const PDEV* pdev, ULONG iHatch) {
  if (pdev->rasterMode || iHatch < HS_DDI_MAX) return 1;
  ULONG s = pdev->devmode.priv.wHbrMode;
  return s ? (s > 16 ? 16 : s) : 1;
}

RealizedBrush* RealizeBrush(PDEV* pdev, BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                            XLATEOBJ* pxlo, ULONG iHatch, ULONG solidRgb, void* (*alloc)(BRUSHOBJ*, ULONG)) {
  const HalftoneMatrix& m = pdev->imaging.render;
  // A pattern counts only with bits, a format PixelBits knows and a positive size. Without one,
  // width, height and the pattern, colour and mask parts all stay zero.
  bool hasPattern = pattern && pattern->pvScan0 && PixelBits(pattern->iBitmapFormat) && pattern->sizlBitmap.cx > 0 &&
                    pattern->sizlBitmap.cy > 0;
  ULONG s = BrushScale(pdev, iHatch);
  // 64-bit sizes keep the product of size and scale from wrapping before the limit check. Rows are
  // padded to 4 bytes: an 8-pixel 1 bpp pattern at s=2 gives w=16 and rowBytes=((16+31)/32)*4=4.
  uint64_t w = hasPattern ? uint64_t(pattern->sizlBitmap.cx) * s : 0, h = hasPattern ? uint64_t(pattern->sizlBitmap.cy) * s : 0;
  uint64_t rowBytes = hasPattern ? ((w * PixelBits(pattern->iBitmapFormat) + 31) / 32) * 4 : 0;
  // The colour table is carried only for a table-based translation that has a table.
  ULONG colors = hasPattern && pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate ? pxlo->cEntries : 0;
  // The mask needs one bit per pixel and a pattern, because it is scaled to the pattern's scaled
  // width and height.
  bool hasMask = mask && mask->pvScan0 && mask->iBitmapFormat == BMF_1BPP && hasPattern;
  uint64_t maskRow = hasMask ? ((w + 31) / 32) * 4 : 0;
  DWORD ditherBytes = m.width && m.height ? DitherBytes(m) : 0;
  // The block holds, in order, the header, the pattern rows, 4 bytes per colour, the mask rows and
  // the dither cell. Sizes above 0x7FFFFFFF are refused, so the ULONG size passed to the allocator
  // and every ULONG offset stay representable.
  uint64_t size = sizeof(RealizedBrush) + rowBytes * h + 4ull * colors + maskRow * h + ditherBytes;
  if (size > 0x7FFFFFFF) return nullptr;
  auto* rb = static_cast<RealizedBrush*>(alloc(pbo, ULONG(size)));
  if (!rb) return nullptr;
  // Zeroed whatever the allocator returns, because the pattern and mask writers only OR bits into
  // the block.
  std::memset(rb, 0, size_t(size));
  rb->brush = pbo;
  rb->target = target;
  rb->pattern = pattern;
  rb->solidColor = solidRgb;
  rb->hatch = LONG(iHatch);
  rb->width = LONG(w);
  rb->height = LONG(h);
  rb->rowBytes = ULONG(rowBytes);
  rb->colorCount = colors;
  // Offsets are relative to the record's start; BrushBytes turns them back into addresses.
  rb->patternOffset = sizeof(RealizedBrush);
  rb->colorOffset = ULONG(rb->patternOffset + rowBytes * h);
  rb->maskOffset = rb->colorOffset + 4 * colors;
  rb->ditherOffset = ULONG(rb->maskOffset + maskRow * h);
  rb->maskRowBytes = ULONG(maskRow);
  rb->hasPattern = hasPattern;
  rb->hasMask = hasMask;
  BYTE* base = reinterpret_cast<BYTE*>(rb);
  if (colors) std::memcpy(base + rb->colorOffset, pxlo->pulXlate, 4 * size_t(colors));
  if (hasPattern) {
    rb->format = RealizedFormat(pattern->iBitmapFormat);
    // Rows are stored first row first, hence top-down regardless of the source surface.
    rb->fjBitmap = USHORT(pattern->fjBitmap | BMF_TOPDOWN);
    // Each source row is converted once into the first of its s output rows and then copied s-1
    // times to scale vertically. For example, with s=2, source row 3 fills rows 6 and 7.
    for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y) {
      BYTE* first = base + rb->patternOffset + size_t(y) * s * rowBytes;
      ConvertRow(pattern, y, s, pxlo, first);
      for (ULONG k = 1; k < s; ++k) std::memcpy(first + k * rowBytes, first, size_t(rowBytes));
    }
  }
  if (hasMask) {
    // The mask scaled like the pattern, one bit a pixel, top-down rows.
    for (LONG y = 0; y < LONG(h); ++y) {
      // Source row and column are found by dividing by s and wrapping modulo the mask's own size,
      // so a mask whose size differs from the pattern repeats across it. For example, s=2 and a
      // 4-row mask map output row 9 to mask row 0.
      const BYTE* in = SourceRow(mask, (y / LONG(s)) % mask->sizlBitmap.cy);
      BYTE* out = base + rb->maskOffset + size_t(y) * maskRow;
      for (LONG x = 0; x < LONG(w); ++x) {
        LONG sx = (x / LONG(s)) % mask->sizlBitmap.cx;
        if ((in[sx >> 3] >> (7 - (sx & 7))) & 1) out[x >> 3] |= BYTE(0x80 >> (x & 7));
      }
    }
    // Keeps the caller's mask description but points it at the record's rows, with the scaled size
    // and a positive stride.
    rb->maskDesc = *mask;
    rb->maskDesc.sizlBitmap = SIZEL{LONG(w), LONG(h)};
    rb->maskDesc.pvBits = base + rb->maskOffset;
    rb->maskDesc.pvScan0 = base + rb->maskOffset;
    rb->maskDesc.lDelta = LONG(maskRow);
    rb->maskDesc.cjBits = ULONG(maskRow * h);
    rb->maskDesc.fjBitmap = USHORT(mask->fjBitmap | BMF_TOPDOWN);
  }
  // The solid colour's dithered cell, from the cache when it was seen before.
  rb->grey = GreyOf(solidRgb);
  // A dither cell exists only when the render matrix has both dimensions.
  if (ditherBytes) {
    rb->ditherRowBytes = DitherRowBytes(m);
    rb->ditherHeight = m.height;
    BYTE* cell = base + rb->ditherOffset;
    // The cache is looked up by colour and cell size; a newly built cell is inserted so later
    // brushes of that colour copy it.
    if (const BYTE* cached = SolidCacheLookup(pdev, solidRgb, ditherBytes)) {
      std::memcpy(cell, cached, ditherBytes);
    } else {
      DitherCellBits(m, rb->grey, cell);
      SolidCacheInsert(pdev, solidRgb, cell, ditherBytes);
    }
  }
  return rb;
}

// Only the low 24 bits of the colour are compared and stored. The returned pointer is owned by the
// PDEV and freed by the next call with another colour. A failed realization leaves ownBrush null,
// so the next call tries again. With no pattern or mask, the brush holds only the solid colour,
// its grey and its dither cell.
const RealizedBrush* OwnSolidBrush(PDEV* pdev, ULONG rgb) {
  ImagingState& im = pdev->imaging;
  if (im.ownBrush && im.ownBrushColor == (rgb & 0xFFFFFF)) return static_cast<const RealizedBrush*>(im.ownBrush);
  if (im.ownBrush) HeapFree(GetProcessHeap(), 0, im.ownBrush);
  im.ownBrush = RealizeBrush(pdev, nullptr, nullptr, nullptr, nullptr, nullptr, HS_DDI_MAX, rgb & 0xFFFFFF, HeapBlock);
  im.ownBrushColor = rgb & 0xFFFFFF;
  return static_cast<const RealizedBrush*>(im.ownBrush);
}

// Pattern and mask pointers are null when absent. The colour pointer is set even when colorCount
// is 0, so readers go by colorCount.
PatternBrush PatternOf(const RealizedBrush* rb) {
  PatternBrush p{};
  p.width = rb->width;
  p.height = rb->height;
  p.stride = LONG(rb->rowBytes);
  p.format = rb->format;
  p.bits = rb->hasPattern ? BrushBytes(rb, rb->patternOffset) : nullptr;
  p.colorCount = rb->colorCount;
  p.colors = reinterpret_cast<const ULONG*>(BrushBytes(rb, rb->colorOffset));
  p.hatch = rb->hatch;
  p.mask = rb->hasMask ? BrushBytes(rb, rb->maskOffset) : nullptr;
  p.maskStride = LONG(rb->maskRowBytes);
  return p;
}

}  // namespace kadu::render
