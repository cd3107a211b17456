// A raster graphics mode PDEV with a one-bit band bitmap and the 24-bit
// device surface the engine draws on; the engine's device reaches the
// driver's DrvCopyBits, as the long way of the engine's blits needs.
#pragma once
#include <gtest/gtest.h>

#include "kw/engine_device.h"
#include "kw/engine_drawing.h"
#include "render/ddi/hook_impl.h"
#include "tests/imaging/imaging_fixture.h"

namespace kadu::render::testing {

inline BOOL APIENTRY CopyBitsHook(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
  return ImplCopyBits(d, s, c, x, r, p);
}
inline BOOL APIENTRY RealizeHook(BRUSHOBJ* b, SURFOBJ* t, SURFOBJ* p, SURFOBJ* m, XLATEOBJ* x, ULONG h) {
  return ImplRealizeBrush(b, t, p, m, x, h);
}

class BandFixture : public ::testing::Test {
 protected:
  static constexpr LONG kW = 64, kH = 32;
  void SetUp() override {
    h_.SetBayer4();
    PDEV* p = h_.pdev.get();
    p->pageSize = SIZEL{kW, kH};
    p->devmode.dm.dmYResolution = 600;
    bandHandle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kW, kH}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    p->band.locked = band_ = EngLockSurface(bandHandle_);
    p->band.size = SIZEL{kW, kH};
    static DRVFN fns[] = {{INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&CopyBitsHook))},
                          {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&RealizeHook))}};
    DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 2, fns};
    hdev_ = kw::EngineDeviceCreate(&ded);
    devHandle_ = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), SIZEL{kW, kH}, BMF_24BPP);
    EngAssociateSurface(devHandle_, hdev_, HOOK_BITBLT | HOOK_COPYBITS | HOOK_STRETCHBLT);
    dev_ = EngLockSurface(devHandle_);
    rgb_ = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  }
  void TearDown() override {
    EngUnlockSurface(dev_);
    EngDeleteSurface(devHandle_);
    EngUnlockSurface(band_);
    EngDeleteSurface(bandHandle_);
    kw::EngineDeviceDelete(hdev_);
    EngDeletePalette(rgb_);
  }
  PDEV* pdev() { return h_.pdev.get(); }
  int BandBit(LONG x, LONG y) const {
    const BYTE* row = static_cast<const BYTE*>(band_->pvScan0) + intptr_t(y) * band_->lDelta;
    return (row[x / 8] >> (7 - x % 8)) & 1;
  }
  void ClearBand() { std::memset(band_->pvBits, 0, band_->cjBits); }
  // Black where grey g is below the matrix at the pixel's page position.
  int Expected(BYTE g, LONG x, LONG y) const {
    return g < MatrixAt(h_.pdev->imaging.render, x + h_.pdev->bandState.origin.x, y + h_.pdev->bandState.origin.y);
  }

  PdevHolder h_;
  HSURF bandHandle_ = nullptr, devHandle_ = nullptr;
  SURFOBJ* band_ = nullptr;
  SURFOBJ* dev_ = nullptr;
  HDEV hdev_ = nullptr;
  HPALETTE rgb_ = nullptr;
};

}  // namespace kadu::render::testing
