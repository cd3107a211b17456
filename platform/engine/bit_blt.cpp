// EngBitBlt, EngCopyBits, EngStretchBlt and EngStretchBltROP on engine
// bitmaps, with every ROP4: pattern, source and destination pixels combine
// bitwise (kw/rop.h) after the source is translated into the target's
// pixel values. A device surface (bits only its driver knows) is reached the
// long way: the engine reads the area through the driver's DrvCopyBits into
// a bitmap of its own, draws there, and writes it back with DrvCopyBits; it
// never calls the driver's blit hooks from inside.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bit_rows.h"
#include "engine_objects.h"
#include "kw/engine_device.h"
#include "kw/engine_drawing.h"
#include "kw/rop.h"

namespace kw::engine {
namespace {

// A surface is drawn on directly only when it is an engine bitmap with bits and a format whose
// pixel width FormatBits knows.
bool IsBitmap(const SURFOBJ* so) {
  return so && so->iType == STYPE_BITMAP && so->pvScan0 && FormatBits(so->iBitmapFormat) != 0;
}
// Any non-bitmap type counts as a device; a null surface does not.
bool IsDevice(const SURFOBJ* so) { return so && so->iType != STYPE_BITMAP; }

// Clips r to c in place and tells whether anything is left: {0,0,10,10} with {5,5,20,20} leaves
// {5,5,10,10}.
bool Intersect(RECTL* r, const RECTL& c) {
  r->left = std::max(r->left, c.left);
  r->top = std::max(r->top, c.top);
  r->right = std::min(r->right, c.right);
  r->bottom = std::min(r->bottom, c.bottom);
  return r->left < r->right && r->top < r->bottom;
}

// Bytes are little-endian and 1bpp pixels are most-significant-bit first: x = 10 reads byte 1,
// shifted right by 5. The default branch reads four bytes.
ULONG GetPixel(const SURFOBJ* so, LONG x, LONG y) {
  const BYTE* row = RowAt(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP:
      return Nibble(row, x);
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return ULONG(row[2 * x]) | (ULONG(row[2 * x + 1]) << 8);
    case BMF_24BPP:
      return ULONG(row[3 * x]) | (ULONG(row[3 * x + 1]) << 8) | (ULONG(row[3 * x + 2]) << 16);
    default: {
      const BYTE* p = row + 4 * size_t(x);
      return ULONG(p[0]) | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16) | (ULONG(p[3]) << 24);
    }
  }
}

// 1bpp is read-modify-write, so the other seven pixels of the byte stay. The default branch writes
// the low FormatBits/8 bytes of v.
void PutPixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
  BYTE* row = RowAt(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP: {
      BYTE bit = BYTE(0x80 >> (x & 7));
      row[x >> 3] = v & 1 ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
      return;
    }
    case BMF_4BPP:
      SetNibble(row, x, BYTE(v));
      return;
    default: {
      ULONG bytes = FormatBits(so->iBitmapFormat) / 8;
      BYTE* p = row + size_t(x) * bytes;
      for (ULONG b = 0; b < bytes; ++b) p[b] = BYTE(v >> (8 * b));
    }
  }
}

// 4bpp gives 0xF and 24bpp 0xFFFFFF. 32 bits is handled apart because 1u << 32 is undefined.
ULONG PixelMask(ULONG format) {
  ULONG bits = FormatBits(format);
  return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// A non-negative remainder for tiling: Mod(-1, 8) is 7, so pixels left of the brush origin wrap to
// the pattern's last column.
LONG Mod(LONG a, LONG m) {
  LONG r = a % m;
  return r < 0 ? r + m : r;
}

// Everything one blit reads besides the target.
struct BltArgs {
  SURFOBJ* dst;
  SURFOBJ* src;
  SURFOBJ* mask;
  XLATEOBJ* xlo;
  // For target x 10 read from source x 3, the shift is -7.
  POINTL srcShift;   // source pixel = target pixel + shift
  POINTL maskShift;
  BRUSHOBJ* brush;
  POINTL brushOrg;
  USHORT rop4;
};

// The brush's pixel value at a target pixel.
struct BrushPixels {
  // With no brush the pattern value is solid 0.
  bool solid = true;
  ULONG color = 0;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlo = nullptr;
  // The pattern is tiled from org, and each pattern pixel goes through the brush's translation on
  // every call.
  ULONG At(LONG x, LONG y, POINTL org) const {
    if (solid) return color;
    LONG px = Mod(x - org.x, pattern->sizlBitmap.cx), py = Mod(y - org.y, pattern->sizlBitmap.cy);
    return XLATEOBJ_iXlate(xlo, GetPixel(pattern, px, py));
  }
};

// False only when a patterned brush has no usable bitmap. A null brush leaves the solid default.
bool MakeBrush(BRUSHOBJ* pbo, BrushPixels* out) {
  if (!pbo) return true;
  if (pbo->iSolidColor != BR_NOSOLID) {
    out->color = pbo->iSolidColor;
    return true;
  }
  out->pattern = EngineBrushPattern(pbo);
  if (!IsBitmap(out->pattern)) return false;
  out->solid = false;
  out->xlo = EngineBrushXlate(pbo);
  return true;
}

// Same format, translation trivial: the plain copy, a row at a time.
bool FastCopy(const BltArgs& a, const RECTL& r) {
  // Only SRCCOPY between equal formats with no translation, or a trivial one, takes this path.
  if (a.rop4 != 0xCCCC || a.dst->iBitmapFormat != a.src->iBitmapFormat) return false;
  if (a.xlo && !(a.xlo->flXlate & XO_TRIVIAL)) return false;
  LONG width = r.right - r.left;
  // When source and target share bits and the source lies above (shift y < 0), rows are copied
  // bottom-up so that no source row is overwritten before it is read. Overlap within a row is
  // covered by memmove, or by the row buffer for 1 and 4 bpp.
  bool overlap = a.dst->pvScan0 == a.src->pvScan0 && a.srcShift.y < 0;
  LONG y = overlap ? r.bottom - 1 : r.top, step = overlap ? -1 : 1;
  ULONG format = a.dst->iBitmapFormat;
  std::vector<BYTE> row;
  for (LONG n = r.bottom - r.top; n > 0; --n, y += step) {
    const BYTE* s = RowAt(a.src, y + a.srcShift.y);
    BYTE* d = RowAt(a.dst, y);
    if (format == BMF_1BPP) {
      row.resize((size_t(width) + 7) / 8);
      ReadBits(s, r.left + a.srcShift.x, width, row.data());
      WriteBits(d, r.left, width, row.data());
    } else if (format == BMF_4BPP) {
      row.resize(size_t(width));
      for (LONG i = 0; i < width; ++i) row[size_t(i)] = Nibble(s, r.left + a.srcShift.x + i);
      for (LONG i = 0; i < width; ++i) SetNibble(d, r.left + i, row[size_t(i)]);
    } else {
      size_t bpp = FormatBits(format) / 8;
      std::memmove(d + size_t(r.left) * bpp, s + size_t(r.left + a.srcShift.x) * bpp, size_t(width) * bpp);
    }
  }
  return true;
}

// 24-bit to 24-bit copies whose translation only swaps red and blue (the
// byte orders of pictures and devices), a row at a time.
bool SwapCopy(const BltArgs& a, const RECTL& r) {
  // The swap is recognised by two samples: 0x123456 must become 0x563412 and 0xFF00 must stay.
  // Copies within the same bits go the general way.
  if (a.rop4 != 0xCCCC || a.dst->iBitmapFormat != BMF_24BPP || a.src->iBitmapFormat != BMF_24BPP || !a.xlo) return false;
  if (a.dst->pvScan0 == a.src->pvScan0 || XLATEOBJ_iXlate(a.xlo, 0x123456) != 0x563412 ||
      XLATEOBJ_iXlate(a.xlo, 0xFF00) != 0xFF00)
    return false;
  for (LONG y = r.top; y < r.bottom; ++y) {
    const BYTE* s = RowAt(a.src, y + a.srcShift.y) + 3 * size_t(r.left + a.srcShift.x);
    BYTE* d = RowAt(a.dst, y) + 3 * size_t(r.left);
    for (LONG x = r.left; x < r.right; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  return true;
}

bool DrawArea(const BltArgs& a, const RECTL& r, const BrushPixels& brush) {
  if (a.src && (FastCopy(a, r) || SwapCopy(a, r))) return true;
  uint8_t fore = uint8_t(a.rop4 & 0xFF), back = uint8_t(a.rop4 >> 8);
  // The source is read only when the foreground or background ROP3 uses it.
  bool needS = a.src && (Rop3UsesSource(fore) || Rop3UsesSource(back));
  bool needP = Rop3UsesPattern(fore) || Rop3UsesPattern(back);
  ULONG pixelMask = PixelMask(a.dst->iBitmapFormat);
  // Translated source values of a row, once per row for overlapping copies.
  std::vector<ULONG> s(size_t(r.right - r.left));
  // Bottom-up as in FastCopy. A whole source row is translated into s before any pixel of that
  // target row is written.
  bool upward = a.src && a.dst->pvScan0 == a.src->pvScan0 && a.srcShift.y < 0;
  LONG y = upward ? r.bottom - 1 : r.top, step = upward ? -1 : 1;
  for (LONG n = r.bottom - r.top; n > 0; --n, y += step) {
    if (needS)
      for (LONG x = r.left; x < r.right; ++x)
        s[size_t(x - r.left)] = XLATEOBJ_iXlate(a.xlo, GetPixel(a.src, x + a.srcShift.x, y + a.srcShift.y));
    for (LONG x = r.left; x < r.right; ++x) {
      uint64_t m = ~uint64_t(0);
      // The mask is read only when the two ROP3s differ; a non-zero mask pixel selects the
      // foreground code.
      if (a.mask && fore != back)
        m = GetPixel(a.mask, x + a.maskShift.x, y + a.maskShift.y) ? ~uint64_t(0) : 0;
      ULONG p = needP ? brush.At(x, y, a.brushOrg) : 0;
      ULONG sv = needS ? s[size_t(x - r.left)] : 0;
      ULONG d = GetPixel(a.dst, x, y);
      // Complemented operands set all 64 bits, so the result is cut to the pixel width: 0x55 (~D)
      // on 8bpp D = 0x0F stores 0xF0.
      PutPixel(a.dst, x, y, ULONG(Rop4Bits(a.rop4, m, p, sv, d)) & pixelMask);
    }
  }
  return true;
}

// The blit on engine bitmaps. `prcl` is well ordered.
BOOL BltBitmaps(const BltArgs& a, CLIPOBJ* pco, const RECTL& prcl) {
  BrushPixels brush;
  if (!MakeBrush(a.brush, &brush)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL bounds = prcl;
  if (!Intersect(&bounds, RECTL{0, 0, a.dst->sizlBitmap.cx, a.dst->sizlBitmap.cy})) return TRUE;
  if (a.src && !Intersect(&bounds, RECTL{-a.srcShift.x, -a.srcShift.y, a.src->sizlBitmap.cx - a.srcShift.x,
                                         a.src->sizlBitmap.cy - a.srcShift.y}))
    return TRUE;
  if (a.mask && !Intersect(&bounds, RECTL{-a.maskShift.x, -a.maskShift.y, a.mask->sizlBitmap.cx - a.maskShift.x,
                                          a.mask->sizlBitmap.cy - a.maskShift.y}))
    return TRUE;
  bool touched = false;
  // DrawArea returns true for every piece, so the surface is marked touched whenever some clip
  // piece was drawn.
  for (const RECTL& piece : EngineClipPieces(pco, bounds)) touched |= DrawArea(a, piece, brush);
  if (touched) SurfaceTouched(a.dst);
  return TRUE;
}

// Looks up the driver's DrvCopyBits in its device's function table; a surface with no hdev has
// none.
PFN_DrvCopyBits DriverCopyBits(const SURFOBJ* device) {
  if (!device->hdev) return nullptr;
  return reinterpret_cast<PFN_DrvCopyBits>(
      reinterpret_cast<void (*)()>(EngineDeviceFunction(device->hdev, INDEX_DrvCopyBits)));
}

// An engine bitmap of the device's format holding `r` of the device, read
// through the driver when `read`.
struct Staged {
  // Unlocks and deletes the bitmap when it leaves scope, on every return path of its user.
  HBITMAP handle = nullptr;
  SURFOBJ* so = nullptr;
  ~Staged() {
    if (so) EngUnlockSurface(so);
    if (handle) EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
};

bool Stage(SURFOBJ* device, const RECTL& r, bool read, Staged* out) {
  // Uses the device's format when FormatBits knows it, otherwise 24bpp.
  ULONG format = FormatBits(device->iBitmapFormat) ? device->iBitmapFormat : BMF_24BPP;
  out->handle = EngCreateBitmap(SIZEL{r.right - r.left, r.bottom - r.top}, 0, format, BMF_TOPDOWN, nullptr);
  out->so = out->handle ? EngLockSurface(reinterpret_cast<HSURF>(out->handle)) : nullptr;
  if (!out->so) return false;
  if (!read) return true;
  PFN_DrvCopyBits copy = DriverCopyBits(device);
  if (!copy) return false;
  RECTL whole{0, 0, r.right - r.left, r.bottom - r.top};
  POINTL from{r.left, r.top};
  // Reads r of the device into the whole staged bitmap, starting at its (0,0).
  return copy(out->so, device, nullptr, nullptr, &whole, &from) != FALSE;
}

// The source is dropped when neither ROP3 uses it, and the mask when both are equal, so callers
// may pass operands that are not needed. The target rectangle is then put in order.
BOOL Blt(BltArgs a, CLIPOBJ* pco, const RECTL* prclTrg, const POINTL* pptlSrc, const POINTL* pptlMask) {
  uint8_t fore = uint8_t(a.rop4 & 0xFF), back = uint8_t(a.rop4 >> 8);
  bool usesSrc = Rop3UsesSource(fore) || Rop3UsesSource(back);
  if (!usesSrc) a.src = nullptr;
  if (fore == back) a.mask = nullptr;
  if (!a.dst || !prclTrg || (usesSrc && (!a.src || !pptlSrc)) || (a.mask && (!IsBitmap(a.mask) || !pptlMask))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL r = *prclTrg;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (a.src) a.srcShift = {pptlSrc->x - r.left, pptlSrc->y - r.top};
  if (a.mask) a.maskShift = {pptlMask->x - r.left, pptlMask->y - r.top};
  // A device source is read into a bitmap of the engine's first.
  Staged srcStage;
  // After staging, source pixel x + shift lies at x + shift - sr.left in the staged bitmap, so the
  // shift is rebased onto sr's origin.
  if (a.src && IsDevice(a.src)) {
    RECTL sr{r.left + a.srcShift.x, r.top + a.srcShift.y, r.right + a.srcShift.x, r.bottom + a.srcShift.y};
    if (!Intersect(&sr, RECTL{0, 0, a.src->sizlBitmap.cx, a.src->sizlBitmap.cy})) return TRUE;
    if (!Stage(a.src, sr, true, &srcStage)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    a.src = srcStage.so;
    a.srcShift = {a.srcShift.x - sr.left, a.srcShift.y - sr.top};
  }
  if (a.src && !IsBitmap(a.src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsDevice(a.dst)) {
    if (!IsBitmap(a.dst)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return BltBitmaps(a, pco, r);
  }
  // The long way for a device target: its area into an engine bitmap (read
  // only when the operation looks at the destination), drawn there, written
  // back through the driver with the caller's clip.
  SURFOBJ* device = a.dst;
  RECTL dr = r;
  if (!Intersect(&dr, RECTL{0, 0, device->sizlBitmap.cx, device->sizlBitmap.cy})) return TRUE;
  // A non-trivial clip narrows the area to the clip's bounds before anything is staged.
  if (pco && pco->iDComplexity != DC_TRIVIAL && !Intersect(&dr, pco->rclBounds)) return TRUE;
  Staged dstStage;
  // Without these cases the staged bitmap is drawn on without first being read from the device.
  bool read = Rop3UsesDestination(fore) || Rop3UsesDestination(back) || (pco && pco->iDComplexity == DC_COMPLEX);
  PFN_DrvCopyBits copy = DriverCopyBits(device);
  if (!copy || !Stage(device, dr, read, &dstStage)) {
    SetLastError(copy ? ERROR_NOT_ENOUGH_MEMORY : ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  BltArgs local = a;
  local.dst = dstStage.so;
  // Staged pixel (x, y) is device pixel (x + dr.left, y + dr.top), so the source and mask shifts
  // gain dr's corner and the brush origin loses it.
  local.srcShift = {a.srcShift.x + dr.left, a.srcShift.y + dr.top};
  local.maskShift = {a.maskShift.x + dr.left, a.maskShift.y + dr.top};
  local.brushOrg = {a.brushOrg.x - dr.left, a.brushOrg.y - dr.top};
  RECTL lr{0, 0, dr.right - dr.left, dr.bottom - dr.top};
  // Drawn with no clip in staged coordinates; the caller's clip takes effect when the driver
  // writes the area back.
  if (!BltBitmaps(local, nullptr, lr)) return FALSE;
  POINTL from{0, 0};
  return copy(device, dstStage.so, pco, nullptr, &dr, &from);
}

// Nearest-pixel scaling of `r` of `so` (ordered or mirrored) into a new
// bitmap of `w` x `h` in the same format.
bool Scale(SURFOBJ* so, RECTL r, LONG w, LONG h, bool mirrorX, bool mirrorY, Staged* out) {
  out->handle = EngCreateBitmap(SIZEL{w, h}, 0, so->iBitmapFormat, BMF_TOPDOWN, nullptr);
  out->so = out->handle ? EngLockSurface(reinterpret_cast<HSURF>(out->handle)) : nullptr;
  if (!out->so) return false;
  // Samples at pixel centres, using 64-bit products so they cannot overflow: sx = (2x + 1) * sw /
  // (2w). With sw 3 and w 6, x 0 to 5 reads 0, 0, 1, 1, 2, 2.
  LONG sw = r.right - r.left, sh = r.bottom - r.top;
  std::vector<LONG> xs(static_cast<size_t>(w));
  for (LONG x = 0; x < w; ++x) {
    LONG sx = LONG((int64_t(2 * x + 1) * sw) / (int64_t(2) * w));
    // Mirroring reads from the far edge: sx 0 becomes sw - 1.
    xs[size_t(x)] = r.left + (mirrorX ? sw - 1 - sx : sx);
  }
  for (LONG y = 0; y < h; ++y) {
    LONG sy = LONG((int64_t(2 * y + 1) * sh) / (int64_t(2) * h));
    sy = r.top + (mirrorY ? sh - 1 - sy : sy);
    // 24bpp pixels are copied as three bytes, without going through GetPixel and PutPixel.
    if (so->iBitmapFormat == BMF_24BPP) {
      const BYTE* in = RowAt(so, sy);
      BYTE* o = RowAt(out->so, y);
      for (LONG x = 0; x < w; ++x) std::memcpy(o + 3 * size_t(x), in + 3 * size_t(xs[size_t(x)]), 3);
      continue;
    }
    for (LONG x = 0; x < w; ++x) PutPixel(out->so, x, y, GetPixel(so, xs[size_t(x)], sy));
  }
  return true;
}

}  // namespace
}  // namespace kw::engine

using kw::engine::BltArgs;

KW_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                               ROP4 rop4) {
  BltArgs a{psoTrg, psoSrc, psoMask, pxlo, {0, 0}, {0, 0}, pbo, pptlBrush ? *pptlBrush : POINTL{0, 0},
            USHORT(rop4 & 0xFFFF)};
  return kw::engine::Blt(a, pco, prclTrg, pptlSrc, pptlMask);
}

KW_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                 POINTL* pptlSrc) {
  // A plain SRCCOPY with no mask, brush or brush origin.
  BltArgs a{psoDest, psoSrc, nullptr, pxlo, {0, 0}, {0, 0}, nullptr, {0, 0}, 0xCCCC};
  return kw::engine::Blt(a, pco, prclDest, pptlSrc, nullptr);
}

KW_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL* pptlHTOrg, RECTL* prclDest,
                                      RECTL* prclSrc, POINTL* pptlMask, ULONG, BRUSHOBJ* pbo, DWORD rop4) {
  using namespace kw::engine;
  // The source must be an engine bitmap; any other source surface gets ERROR_NOT_SUPPORTED.
  if (!psoDest || !prclDest || !psoSrc || !prclSrc || !IsBitmap(psoSrc)) {
    SetLastError(psoSrc && !IsBitmap(psoSrc) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL d = *prclDest, s = *prclSrc;
  // Mirrored only when exactly one of the two rectangles is flipped on an axis; flipping both
  // cancels out.
  bool mirrorX = (d.right < d.left) != (s.right < s.left);
  bool mirrorY = (d.bottom < d.top) != (s.bottom < s.top);
  if (d.left > d.right) std::swap(d.left, d.right);
  if (d.top > d.bottom) std::swap(d.top, d.bottom);
  if (s.left > s.right) std::swap(s.left, s.right);
  if (s.top > s.bottom) std::swap(s.top, s.bottom);
  LONG w = d.right - d.left, h = d.bottom - d.top;
  // An empty rectangle draws nothing and succeeds.
  if (w == 0 || h == 0 || s.right == s.left || s.bottom == s.top) return TRUE;
  if (s.left < 0 || s.top < 0 || s.right > psoSrc->sizlBitmap.cx || s.bottom > psoSrc->sizlBitmap.cy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the part of the target that can show is scaled.
  RECTL vis = d;
  // A device target is not clipped to its size here; Blt does that after staging.
  if (!IsDevice(psoDest) && !Intersect(&vis, RECTL{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy})) return TRUE;
  if (pco && pco->iDComplexity != DC_TRIVIAL && !Intersect(&vis, pco->rclBounds)) return TRUE;
  Staged src, mask;
  // The scaled bitmaps span the whole target size w x h, not only the visible part.
  if (!Scale(psoSrc, s, w, h, mirrorX, mirrorY, &src)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  POINTL zero{0, 0};
  if (psoMask) {
    if (!pptlMask || !IsBitmap(psoMask)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The mask rectangle has the source's size from pptlMask and is scaled with the same
    // mirroring, so the two stay aligned.
    RECTL mr{pptlMask->x, pptlMask->y, pptlMask->x + (s.right - s.left), pptlMask->y + (s.bottom - s.top)};
    if (!Scale(psoMask, mr, w, h, mirrorX, mirrorY, &mask)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
  }
  // Where the visible part starts inside both scaled bitmaps: d.left -5 with vis.left 0 gives x 5.
  POINTL srcAt{vis.left - d.left, vis.top - d.top};
  // The halftone origin serves as the brush origin.
  BltArgs a{psoDest, src.so, mask.so, pxlo, {0, 0}, {0, 0}, pbo, pptlHTOrg ? *pptlHTOrg : zero, USHORT(rop4 & 0xFFFF)};
  return Blt(a, pco, &vis, &srcAt, &srcAt);
}

KW_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                   POINTL* pptlMask, ULONG iMode) {
  // With a mask, 0xAACC copies the source where the mask is set and keeps the destination (0xAA)
  // elsewhere.
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                          nullptr, psoMask ? 0xAACC : 0xCCCC);
}
