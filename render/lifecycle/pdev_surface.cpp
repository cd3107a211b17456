// DrvEnableSurface and DrvDisableSurface for both rendering modes.
#include "render/raster/band_bitmap.h"
#include "render/ddi/hook_impl.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

namespace {

constexpr FLONG kDeviceHooks = 0x24FB;
constexpr FLONG kRasterHooks = 0x243B;

// Example: pageSize 4960x7016 with scaleFactor 500 gives 4960*1000/500+1 = 9921 and
// 7016*1000/500+1 = 14033. A factor of 0 is treated like 1000.
SIZEL DeviceSurfaceSize(const PDEV* pdev) {
  SIZEL size = pdev->pageSize;
  if (pdev->scaleFactor != 1000 && pdev->scaleFactor) {
    size.cx = LONG(int64_t(size.cx) * 1000 / pdev->scaleFactor + 1);
    size.cy = LONG(int64_t(size.cy) * 1000 / pdev->scaleFactor + 1);
  }
  return size;
}

HSURF EnableDeviceSurface(PDEV* pdev) {
  HSURF surf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), DeviceSurfaceSize(pdev), BMF_24BPP);
  if (!surf) return nullptr;
  // A surface that cannot be associated is deleted here, so no half-made surface is left behind.
  if (!EngAssociateSurface(surf, pdev->hdev, kDeviceHooks)) {
    EngDeleteSurface(surf);
    return nullptr;
  }
  pdev->surface = surf;
  return surf;
}

void DisableRasterSurface(PDEV* pdev) {
  BandBitmap& band = pdev->band;
  // The lock is released before the bitmap it belongs to is deleted.
  if (band.locked) EngUnlockSurface(band.locked);
  if (band.bitmap) EngDeleteSurface(band.bitmap);
  if (pdev->rasterDevice) EngDeleteSurface(pdev->rasterDevice);
  band.locked = nullptr;
  band.bitmap = nullptr;
  pdev->rasterDevice = nullptr;
  pdev->surface = nullptr;
  // Memory handed to the next PDEV by a reset is no longer this one's.
  if (!(pdev->flags & PDEV_BAND_MEMORY_HANDED_OVER)) FreeBandMemory(&band);
  // The pointers are cleared even when the memory was handed over, so this PDEV no longer refers
  // to memory it does not own.
  band.bits = nullptr;
  band.bytes = 0;
}

HSURF EnableRasterSurface(PDEV* pdev) {
  BandBitmap& band = pdev->band;
  SIZEL page = pdev->pageSize;
  // Doubled height applies only at a DEVMODE Y resolution of 1200 with the 600x2400 sub-mode.
  bool doubled = pdev->devmode.dm.dmYResolution == 1200 && (pdev->subMode & SUBMODE_600X2400);
  // Memory that is already present, such as band bits handed over by a reset, is reused and not
  // allocated again.
  if (!band.bits &&
      !AllocateBandBitmap(&band, page, doubled, pdev->devmode.priv.wWatermarkFlags != 0, pdev->layout.rotated != FALSE))
    return nullptr;
  // A 1 bpp top-down bitmap over band.bits with a stride of cx/8 bytes.
  band.bitmap = reinterpret_cast<HSURF>(EngCreateBitmap(band.size, band.size.cx / 8, BMF_1BPP, BMF_TOPDOWN, band.bits));
  // Each step runs only if the one before it succeeded: locking needs a created and associated
  // bitmap, and the device surface needs the lock.
  if (band.bitmap && EngAssociateSurface(band.bitmap, pdev->hdev, kRasterHooks)) band.locked = EngLockSurface(band.bitmap);
  if (band.locked) {
    band.locked->dhpdev = reinterpret_cast<DHPDEV>(pdev);
    pdev->rasterDevice = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), band.size, BMF_24BPP);
  }
  // Any failure in the chain goes through DisableRasterSurface, which removes whatever parts were
  // already created.
  if (!pdev->rasterDevice || !EngAssociateSurface(pdev->rasterDevice, pdev->hdev, kRasterHooks)) {
    DisableRasterSurface(pdev);
    return nullptr;
  }
  pdev->surface = pdev->rasterDevice;
  return pdev->surface;
}

}  // namespace

HSURF ImplEnableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (!PdevIsValid(pdev)) return nullptr;
  // The mode chosen in EnablePDEV decides which surface is made; the matching disable path below
  // tests the same flag.
  return pdev->rasterMode ? EnableRasterSurface(pdev) : EnableDeviceSurface(pdev);
}

VOID ImplDisableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (!PdevIsValid(pdev)) return;
  if (pdev->rasterMode) {
    DisableRasterSurface(pdev);
  } else if (pdev->surface) {
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
  }
}

}  // namespace kadu::render
