// A PDEV for the imaging tests: valid signatures, raster or device mode, and
// a halftone matrix of the test's choosing.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "render/imaging/halftone.h"
#include "render/pdev/pdev.h"

namespace kadu::render::testing {

struct PdevHolder {
  std::unique_ptr<PDEV> pdev{new PDEV{}};
  PdevHolder() {
    pdev->signature1 = pdev->signature2 = kPdevSignature;
    pdev->rasterMode = TRUE;
    pdev->scaleFactor = 1000;
  }
  ~PdevHolder() { ReleaseHalftone(pdev.get()); }
  // A w x h matrix whose levels are given row by row.
  void SetMatrix(WORD w, WORD h, const std::vector<BYTE>& levels) {
    pdev->imaging.render.width = w;
    pdev->imaging.render.height = h;
    std::memcpy(pdev->imaging.render.level, levels.data(), levels.size());
    pdev->imaging.pattern = pdev->imaging.render;
    pdev->imaging.ready = TRUE;
    pdev->halftoneCell = w;
  }
  // The 4 x 4 ordered cell with levels 8, 24, ... 248.
  void SetBayer4() {
    static const BYTE order[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    std::vector<BYTE> v(16);
    for (int i = 0; i < 16; ++i) v[size_t(i)] = BYTE(order[i] * 16 + 8);
    SetMatrix(4, 4, v);
  }
};

}  // namespace kadu::render::testing
