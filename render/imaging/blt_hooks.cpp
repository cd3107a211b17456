// DrvBitBlt, DrvCopyBits, DrvStretchBlt and DrvStretchBltROP. Raster
// graphics mode draws into the band with the own band rasteriser and hands
// the rest to the engine in pieces; device mode writes printer commands.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/ddi/hook_impl.h"
#include "render/imaging/band_raster.h"
#include "render/imaging/band_rop.h"
#include "render/imaging/blt_clip.h"
#include "render/imaging/device_blit.h"
#include "render/vector/gl2_commands.h"

namespace kadu::render {
namespace {

// Only a device surface whose dhsurf passes PdevIsValid gets the driver's handling. Engine bitmaps
// and other surfaces yield null and are passed to the engine.
PDEV* DevicePdev(SURFOBJ* pso) {
  if (!pso || pso->iType == STYPE_BITMAP || !pso->dhsurf) return nullptr;
  auto* p = reinterpret_cast<PDEV*>(pso->dhsurf);
  return PdevIsValid(p) ? p : nullptr;
}

// A division of 0 means the same 0x80000 default SplitCounts uses.
DWORD Division(const PDEV* pdev) { return pdev->page.division ? pdev->page.division : 0x80000; }

// A missing point gives (0, 0) rather than an offset.
POINTL Offset(const POINTL* p, LONG dx, LONG dy) { return p ? POINTL{p->x + dx, p->y + dy} : POINTL{0, 0}; }

// The realization a blit draws with: the PDEV's own solid brush for a solid
// colour, the engine's realization (made now) for a pattern.
const RealizedBrush* BrushOf(PDEV* pdev, BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  if (pbo->iSolidColor != BR_NOSOLID) return OwnSolidBrush(pdev, pbo->iSolidColor);
  return static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
}

// Raster graphics mode: the band rasteriser over every clip piece.
BOOL BandBlitPieces(PDEV* pdev, const BandTarget& t, BandBlit b, CLIPOBJ* pco, const RECTL& dest) {
  // Each piece moves the source and mask points by its offset from dest's top left corner, because
  // a BandBlit's points belong to the rectangle it draws.
  return ForEachClipPiece(pco, dest, [&](const RECTL& piece) {
    BandBlit p = b;
    p.srcPt.x += piece.left - dest.left;
    p.srcPt.y += piece.top - dest.top;
    p.maskPt.x += piece.left - dest.left;
    p.maskPt.y += piece.top - dest.top;
    // The brush origin stays: patterns are anchored on the page, so a clip
    // gives the same pixels as no clip.
    BandDraw(t, p, piece);
    (void)pdev;
    return TRUE;
  });
}

// The split engine blit: pieces of at most "Division" pixels.
BOOL SplitEngineBlit(PDEV* pdev, SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
                     const RECTL& dest, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                     ROP4 rop4) {
  RECTL area = dest;
  // An area outside the clip bounds draws nothing and succeeds.
  if (pco && pco->iDComplexity != DC_TRIVIAL && !IntersectRect(&area, pco->rclBounds)) return TRUE;
  LONG w = area.right - area.left, h = area.bottom - area.top, c, r;
  SplitCounts(w, h, Division(pdev), &c, &r);
  const HalftoneMatrix& m = pdev->imaging.render;
  POINTL origin = pdev->bandState.origin;
  for (LONG j = 0; j < r; ++j)
    for (LONG i = 0; i < c; ++i) {
      // Pieces split the area by integer proportion, so their edges meet exactly: w 10 over 3
      // columns gives 0..3, 3..6 and 6..10.
      RECTL piece{area.left + LONG(int64_t(w) * i / c), area.top + LONG(int64_t(h) * j / r),
                  area.left + LONG(int64_t(w) * (i + 1) / c), area.top + LONG(int64_t(h) * (j + 1) / r)};
      if (piece.left >= piece.right || piece.top >= piece.bottom) continue;
      POINTL s = Offset(pptlSrc, piece.left - dest.left, piece.top - dest.top);
      POINTL mk = Offset(pptlMask, piece.left - dest.left, piece.top - dest.top);
      POINTL brush = pptlBrush ? *pptlBrush : POINTL{0, 0};
      // For a solid brush, each piece's brush origin is set to its page position modulo the
      // rendering matrix.
      if (pbo && pbo->iSolidColor != BR_NOSOLID && m.width)
        brush = POINTL{(origin.x + piece.left) % m.width, (origin.y + piece.top) % m.height};
      if (!EngBitBlt(trg, src, mask, pco, xlo, &piece, pptlSrc ? &s : nullptr, pptlMask ? &mk : nullptr, pbo, &brush,
                     rop4))
        return FALSE;
    }
  return TRUE;
}

BOOL RasterBitBlt(PDEV* pdev, SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL dest,
                  POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  BandTarget t = BandTargetOf(pdev);
  // The code pair decides what the band rasteriser can draw. The merge override replaces every
  // pair.
  WORD codes = BandCodePair(rop4, pdev->vector.mergeOverride);
  BandBlit b{src, xlo, Offset(pptlSrc, 0, 0), mask, Offset(pptlMask, 0, 0), nullptr,
             pptlBrush ? *pptlBrush : POINTL{0, 0}, codes};
  bool accept;
  if (src) {
    // A source blit is accepted only with a source point.
    accept = pptlSrc && BandAcceptsSource(t, src->iBitmapFormat, codes, mask != nullptr);
  } else {
    b.brush = BrushOf(pdev, pbo);
    accept = BandAcceptsBrush(t, b.brush, codes, mask != nullptr);
    // Thin solid rectangles stay visible at 1200 dpi printed 600 across.
    bool x2400 = pdev->devmode.dm.dmYResolution == 1200 && (pdev->subMode & SUBMODE_600X2400);
    // At 1200 dpi outside both sub-modes, a solid fill one pixel thin is made two thick: across
    // columns on a rotated page, across rows otherwise. It grows toward 0 unless already at the
    // edge.
    if (accept && b.brush && !b.brush->hasPattern && pdev->devmode.dm.dmYResolution == 1200 && !x2400 &&
        !(pdev->subMode & SUBMODE_TRUE1200)) {
      if (pdev->layout.rotated && dest.right - dest.left == 1) {
        if (dest.left > 0) --dest.left; else ++dest.right;
      } else if (!pdev->layout.rotated && dest.bottom - dest.top == 1) {
        if (dest.top > 0) --dest.top; else ++dest.bottom;
      }
    }
  }
  if (accept) return BandBlitPieces(pdev, t, b, pco, dest);
  // Anything the band rasteriser refuses goes to the engine in split pieces.
  return SplitEngineBlit(pdev, trg, src, mask, pco, xlo, dest, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

bool DeviceAccepts(ROP4 rop4) {
  rop4 &= 0xFFFF;
  // Accepted are ROP4s with equal foreground and background ROP3s, plus three pairs with an 0xAA
  // background: foreground F0, A0 or FA.
  return (rop4 & 0xFF) == (rop4 >> 8) || rop4 == 0xAAF0 || rop4 == 0xAAA0 || rop4 == 0xAAFA;
}

BOOL DeviceBitBlt(PDEV* pdev, SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
                  const RECTL& dest, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                  ROP4 rop4) {
  BYTE rop3 = BYTE(rop4 & 0xFF);
  if (!DeviceAccepts(rop4)) return EngBitBlt(trg, src, mask, pco, xlo, const_cast<RECTL*>(&dest), pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  // With neither source nor brush and a non-zero ROP, the merge mode is set from the ROP3 and the
  // engine draws the blit.
  if (!src && !pbo && (rop4 & 0xFFFF) != 0) {
    GL2SetMerge(pdev, rop3);
    return EngBitBlt(trg, nullptr, mask, pco, xlo, const_cast<RECTL*>(&dest), nullptr, pptlMask, nullptr, pptlBrush, rop4);
  }
  // After a write error on the output stream the blit fails without sending more.
  if (pdev->stream.writeError) return FALSE;
  const RealizedBrush* brush = nullptr;
  ULONG solid = 0;  // rop4 0 without a brush: black, brush origin (0, 0)
  if (pbo) {
    solid = pbo->iSolidColor;
    if (solid == BR_NOSOLID) {
      brush = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
      if (!brush && !src) return TRUE;  // nothing realized: nothing drawn
    }
  }
  // Without a brush object the brush origin is (0, 0).
  POINTL org = pptlBrush && pbo ? *pptlBrush : POINTL{0, 0};
  return ForEachClipPiece(pco, dest, [&](const RECTL& piece) {
    if (src) {
      POINTL s = Offset(pptlSrc, piece.left - dest.left, piece.top - dest.top);
      // A source blit passes the brush colour only when a brush object exists, else BR_NOSOLID.
      return DeviceImage(pdev, src, xlo, s, brush, pbo ? solid : BR_NOSOLID, rop3, piece);
    }
    return DeviceFill(pdev, brush, solid, org, rop3, piece);
  });
}

// Raster graphics mode DrvCopyBits from the band onto an engine bitmap.
BOOL ReadBack(PDEV* pdev, SURFOBJ* dst, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* prcl, POINTL* pptl) {
  SURFOBJ* band = pdev->band.locked;
  if (!band || !pptl) return FALSE;
  bool trivial = !xlo || (xlo->flXlate & XO_TRIVIAL);
  // Only a one-bit band copied to a 24-bit bitmap with trivial translation is converted here.
  // Every other case goes to EngCopyBits.
  if (dst->iBitmapFormat != BMF_24BPP || band->iBitmapFormat != BMF_1BPP || !trivial)
    return EngCopyBits(dst, band, pco, xlo, prcl, pptl);
  RECTL r = Ordered(*prcl);
  LONG w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return TRUE;
  // A top-down 24-bit temporary of the rectangle's size is filled from the band, then copied with
  // EngCopyBits, which applies the clip.
  HBITMAP hb = EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* tmp = hb ? EngLockSurface(reinterpret_cast<HSURF>(hb)) : nullptr;
  if (!tmp) {
    // A bitmap that cannot be locked is deleted before failing.
    if (hb) EngDeleteSurface(reinterpret_cast<HSURF>(hb));
    return FALSE;
  }
  BandTarget t = BandTargetOf(pdev);
  // On a doubled x axis each surface pixel reads every second band pixel.
  LONG step = t.doubleX ? 2 : 1;
  for (LONG y = 0; y < h; ++y) {
    LONG by = pptl->y + y;
    BYTE* out = static_cast<BYTE*>(tmp->pvScan0) + intptr_t(y) * tmp->lDelta;
    const BYTE* in = static_cast<const BYTE*>(band->pvScan0) + intptr_t(by) * band->lDelta;
    for (LONG x = 0; x < w; ++x) {
      LONG bx = (pptl->x + x) * step;
      bool inside = by >= 0 && by < band->sizlBitmap.cy && bx >= 0 && bx < band->sizlBitmap.cx;
      // Band pixels outside the bitmap read as white. A 1 bit becomes black (all bytes 0) and a 0
      // bit white (all 255).
      bool black = inside && ((in[bx >> 3] >> (7 - (bx & 7))) & 1);
      std::memset(out + 3 * size_t(x), black ? 0 : 255, 3);
    }
  }
  POINTL zero{0, 0};
  // The temporary already holds final colours, so no translation is passed, and it is read from
  // its own origin.
  BOOL ok = EngCopyBits(dst, tmp, pco, nullptr, &r, &zero);
  EngUnlockSurface(tmp);
  EngDeleteSurface(reinterpret_cast<HSURF>(hb));
  return ok;
}

// The own stretch: pieces of at most "Division" pixels, each one engine
// stretch with COLORONCOLOR onto the device surface.
BOOL OwnStretch(PDEV* pdev, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
                COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                BRUSHOBJ* pbo, const DWORD* rop4) {
  auto stretch = [&](RECTL* d, RECTL* s, POINTL* org) {
    return rop4 ? EngStretchBltROP(dst, src, mask, pco, xlo, pca, org, d, s, pptlMask, COLORONCOLOR, pbo, *rop4)
                : EngStretchBlt(dst, src, mask, pco, xlo, pca, org, d, s, pptlMask, COLORONCOLOR);
  };
  RECTL d = *prclDest, s = *prclSrc;
  LONG w = std::abs(d.right - d.left), h = std::abs(d.bottom - d.top);
  LONG sw = std::abs(s.right - s.left), sh = std::abs(s.bottom - s.top);
  LONG c, r;
  SplitCounts(w, h, Division(pdev), &c, &r);
  // A grid finer than the source on an axis would give empty source pieces, so that axis stays
  // whole.
  if (c > sw) c = 1;
  if (r > sh) r = 1;
  bool mirrored = d.right < d.left || d.bottom < d.top || s.right < s.left || s.bottom < s.top;
  // Mirrored rectangles, masked stretches and single pieces are drawn in one call.
  if ((c == 1 && r == 1) || mirrored || mask) return stretch(&d, &s, pptlHTOrg);
  // Cut along the destination; the source follows by rounded proportion.
  for (LONG j = 0; j < r; ++j)
    for (LONG i = 0; i < c; ++i) {
      RECTL pd{d.left + LONG(int64_t(w) * i / c), d.top + LONG(int64_t(h) * j / r),
               d.left + LONG(int64_t(w) * (i + 1) / c), d.top + LONG(int64_t(h) * (j + 1) / r)};
      auto map = [](LONG v, LONG o, LONG ext, LONG so, LONG sext) {
        // Destination edges map to source edges rounded to the nearest pixel. w 100 onto sw 30
        // maps edge 50 to (50 * 30 + 50) / 100 = 15.
        return so + LONG((int64_t(v - o) * sext + ext / 2) / ext);
      };
      RECTL ps{map(pd.left, d.left, w, s.left, sw), map(pd.top, d.top, h, s.top, sh),
               map(pd.right, d.left, w, s.left, sw), map(pd.bottom, d.top, h, s.top, sh)};
      if (ps.right <= ps.left || ps.bottom <= ps.top || pd.right <= pd.left || pd.bottom <= pd.top) continue;
      POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
      // The halftone origin moves back by the piece's offset within the source.
      org.x -= ps.left - s.left;
      org.y -= ps.top - s.top;
      if (!stretch(&pd, &ps, &org)) return FALSE;
    }
  return TRUE;
}

}  // namespace

BOOL ImplBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  PDEV* pdev = DevicePdev(psoTrg);
  // Surfaces that are not the driver's go to the engine unchanged.
  if (!pdev) return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  if (!prclTrg) return FALSE;
  LayoutClip layout(pdev, pco, prclTrg);
  // An area entirely outside the page makes the hook return FALSE.
  if (!layout.visible) return FALSE;
  RECTL dest = Ordered(*prclTrg);
  if (pdev->rasterMode)
    return RasterBitBlt(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, dest, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  return DeviceBitBlt(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, dest, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL ImplCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  PDEV* dstPdev = DevicePdev(psoDest);
  PDEV* srcPdev = DevicePdev(psoSrc);
  if (!dstPdev && !srcPdev) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  if (!prclDest || !psoSrc) return FALSE;
  // Either side may be the device. A copy from the device onto a bitmap reads back the band, and
  // only in raster mode.
  PDEV* pdev = dstPdev ? dstPdev : srcPdev;
  LayoutClip layout(pdev, pco, prclDest);
  if (!layout.visible) return FALSE;
  RECTL dest = Ordered(*prclDest);
  if (!dstPdev) {
    if (!pdev->rasterMode) return FALSE;
    return ReadBack(pdev, psoDest, pco, pxlo, prclDest, pptlSrc);
  }
  if (!pptlSrc || psoSrc->iType != STYPE_BITMAP) return FALSE;
  // Device mode sends a copy as a BitBlt with the source-copy ROP4 0xCCCC.
  if (!pdev->rasterMode) return DeviceBitBlt(pdev, psoDest, psoSrc, nullptr, pco, pxlo, dest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
  BandTarget t = BandTargetOf(pdev);
  WORD codes = pdev->vector.mergeOverride ? kMergeOverridePair : kCopyBitsPair;
  if (codes == kMergeOverridePair) return TRUE;  // only a brush's black dots are added, and a copy has none
  if (!BandAcceptsSource(t, psoSrc->iBitmapFormat, codes, false)) return FALSE;
  // DrvCopyBits has no mask or brush, and its source point belongs to dest's top left corner.
  BandBlit b{psoSrc, pxlo, *pptlSrc, nullptr, {0, 0}, nullptr, {0, 0}, codes};
  return BandBlitPieces(pdev, t, b, pco, dest);
}

BOOL ImplStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode) {
  PDEV* pdev = DevicePdev(psoDest);
  if (!pdev)
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  if (!prclDest || !prclSrc) return FALSE;
  // Device mode with colour output refuses stretches.
  if (!pdev->rasterMode && pdev->vector.colorOutput) return FALSE;
  LayoutClip layout(pdev, pco, prclDest);
  if (!layout.visible) return FALSE;
  return OwnStretch(pdev, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, nullptr,
                    nullptr);
}

BOOL ImplStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PDEV* pdev = DevicePdev(psoDest);
  // The engine's ROP stretch is tried first, with COLORONCOLOR on device surfaces. The split
  // stretch runs only when that fails.
  if (EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                       pdev ? COLORONCOLOR : iMode, pbo, rop4))
    return TRUE;
  if (!pdev || !prclDest || !prclSrc) return FALSE;
  if (!pdev->rasterMode && pdev->vector.colorOutput) return FALSE;
  LayoutClip layout(pdev, pco, prclDest);
  if (!layout.visible) return FALSE;
  return OwnStretch(pdev, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, pbo,
                    &rop4);
}

}  // namespace kadu::render
