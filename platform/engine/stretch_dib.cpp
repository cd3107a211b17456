// StretchDIBits as it reaches a printer driver: the picture becomes a 24-bit
// engine bitmap, the band a rectangular clip, and the driver's stretch hook
// gets page coordinates made relative to the band.
#include "engine_objects.h"
#include "kw/engine_device.h"
#include "kw/engine_dib.h"
#include "kw/engine_drawing.h"

namespace kw {

// Returns false without drawing when the band has no surface, or the picture is empty or has rows
// shorter than three bytes per pixel.
bool EngineStretchDib(const EngineBand& band, const EngineDib& dib, const RECTL& page) {
  SURFOBJ* target = band.surface;
  if (!target || !dib.bits || dib.width <= 0 || dib.height <= 0 || dib.stride < 3 * dib.width) return false;
  // The bitmap is top-down, so row 0 of dib.bits is the top row of the picture.
  HBITMAP hb = EngCreateBitmap(SIZEL{dib.width, dib.height}, dib.stride, BMF_24BPP, BMF_TOPDOWN,
                               const_cast<BYTE*>(dib.bits));
  SURFOBJ* src = hb ? EngLockSurface(reinterpret_cast<HSURF>(hb)) : nullptr;
  if (!src) return false;
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  // Translates the picture's blue-low pixels into red-low RGB values for the target.
  XLATEOBJ* xlo = EngineXlateCreate({bgr, BMF_24BPP}, {rgb, BMF_24BPP});
  CLIPOBJ* clip = EngCreateClip();
  // The clip covers the whole band in band coordinates, so drawing outside the band is dropped.
  RECTL bandRect{0, 0, band.rect.right - band.rect.left, band.rect.bottom - band.rect.top};
  EngineClipSetRegion(clip, &bandRect, 1);
  // Converts page coordinates to band coordinates: with the band at top 1000, a page rectangle
  // from top 1200 to 1400 lands at 200 to 400.
  RECTL dest{page.left - band.rect.left, page.top - band.rect.top, page.right - band.rect.left,
             page.bottom - band.rect.top};
  RECTL srcRect{0, 0, dib.width, dib.height};
  POINTL htOrg{0, 0};
  FLONG hooks = 0;
  engine::SurfaceQuery(target->hsurf, &hooks, nullptr);
  PFN_DrvStretchBlt stretch = nullptr;
  // The driver's hook is used only when the surface hooks stretching and the device supplies the
  // function; otherwise the engine stretches.
  if ((hooks & HOOK_STRETCHBLT) && target->hdev)
    stretch = reinterpret_cast<PFN_DrvStretchBlt>(
        reinterpret_cast<void (*)()>(EngineDeviceFunction(target->hdev, INDEX_DrvStretchBlt)));
  BOOL ok = stretch ? stretch(target, src, nullptr, clip, xlo, nullptr, &htOrg, &dest, &srcRect, nullptr, HALFTONE)
                    : EngStretchBlt(target, src, nullptr, clip, xlo, nullptr, &htOrg, &dest, &srcRect, nullptr, HALFTONE);
  // Objects that refer to src are released before the surface is unlocked and deleted.
  EngDeleteClip(clip);
  EngineXlateDelete(xlo);
  EngDeletePalette(bgr);
  EngDeletePalette(rgb);
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hb));
  return ok != FALSE;
}

}  // namespace kw
