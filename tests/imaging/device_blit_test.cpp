// Device mode blits: fills as HP-GL/2 rectangles with fill types and grey
// patterns, sources as PCL raster images decoded by the independent decoder.
#include <gtest/gtest.h>

#include "render/ddi/hook_impl.h"
#include "render/imaging/device_blit.h"
#include "render/imaging/grey.h"
#include "tests/support/pcl_raster_decoder.h"
#include "kw/engine_drawing.h"
#include "tests/vector/vector_fixture.h"

namespace kadu_test {
namespace {

class DeviceBlit : public VectorFixture {
 protected:
  void SetUp() override {
    VectorFixture::SetUp();
    // Each level is order * 16 + 8, so the sixteen thresholds run from 8 to 248. The same matrix
    // serves for both rendering and patterns.
    static const BYTE order[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    HalftoneMatrix& m = pdev_.imaging.render;
    m.width = m.height = 4;
    for (int i = 0; i < 16; ++i) m.level[i] = BYTE(order[i] * 16 + 8);
    pdev_.imaging.pattern = m;
    pdev_.imaging.ready = TRUE;
    pdev_.pageSize = SIZEL{4960, kPageHeight};
    // A 24-bit device surface the size of the page, with the PDEV as its device handle.
    surface_ = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&pdev_), SIZEL{4960, kPageHeight}, BMF_24BPP);
    dev_ = EngLockSurface(surface_);
  }
  void TearDown() override {
    EngUnlockSurface(dev_);
    EngDeleteSurface(surface_);
    ReleaseHalftone(&pdev_);
    VectorFixture::TearDown();
  }
  HSURF surface_ = nullptr;
  SURFOBJ* dev_ = nullptr;
};

TEST_F(DeviceBlit, BlacknessWithoutBrushFillsBlack) {
  RECTL r{10, 20, 110, 70};
  Out();
  // ROP 0 with no brush must still give a black fill.
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0));
  std::string out = Out();
  EXPECT_NE(out.find("FT10,100"), std::string::npos) << out;
  // The y axis is flipped, so top 20 becomes kPageHeight - 21. The rectangle 100 wide and 50 high
  // is drawn relative from that point with a negative height.
  EXPECT_NE(out.find("PU10," + std::to_string(kPageHeight - 21)), std::string::npos) << out;
  EXPECT_NE(out.find("RR100,-50"), std::string::npos) << out;
}

TEST_F(DeviceBlit, SolidColoursChooseTheirFill) {
  RECTL r{0, 0, 8, 8};
  BRUSHOBJ* white = kw::EngineBrushCreateSolid(0xFFFFFF, 0xFFFFFF);
  BRUSHOBJ* grey = kw::EngineBrushCreateSolid(0x808080, 0x808080);
  Out();
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, white, nullptr, 0xF0F0));
  EXPECT_NE(Out().find("FT10,0"), std::string::npos);
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, grey, nullptr, 0xF0F0));
  std::string out = Out();
  // Grey 0x80 becomes pattern ID 128 and fill type 22. White takes fill type 10 with no pattern.
  EXPECT_NE(out.find("\x1B*c128G"), std::string::npos) << out;  // the grey level is the pattern ID
  EXPECT_NE(out.find("FT22,128"), std::string::npos) << out;
  kw::EngineBrushDelete(white);
  kw::EngineBrushDelete(grey);
}

TEST_F(DeviceBlit, OnePixelHighRectangleAt1200IsDrawnTwoHigh) {
  VectorSetDevice(&pdev_, 1200, FALSE, FALSE);
  BRUSHOBJ* black = kw::EngineBrushCreateSolid(0, 0);
  RECTL r{0, 0, 50, 1};
  Out();
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, black, nullptr, 0xF0F0));
  std::string out = Out();
  // At 1200 a rectangle one pixel high is drawn two units high, starting at kPageHeight - 1.
  EXPECT_NE(out.find("RR50,-2"), std::string::npos) << out;
  EXPECT_NE(out.find("PU0," + std::to_string(kPageHeight - 1)), std::string::npos) << out;
  kw::EngineBrushDelete(black);
}

TEST_F(DeviceBlit, SourceBecomesAHalftonedRasterImage) {
  HBITMAP hb = EngCreateBitmap(SIZEL{40, 6}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hb));
  for (LONG y = 0; y < 6; ++y)
    for (LONG x = 0; x < 40; ++x) static_cast<BYTE*>(src->pvScan0)[y * src->lDelta + x] = BYTE(x * 6 + y * 3);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  XLATEOBJ* x = kw::EngineXlateCreate({nullptr, BMF_8BPP}, {rgb, BMF_24BPP});
  RECTL r{5, 7, 45, 13};
  POINTL from{0, 0};
  Out();
  ASSERT_TRUE(ImplCopyBits(dev_, src, nullptr, x, &r, &from));
  std::string out = Out();
  PclRasterDecode d = DecodePclRaster(reinterpret_cast<const uint8_t*>(out.data()), out.size(), {});
  ASSERT_EQ(d.images.size(), 1u);
  EXPECT_TRUE(d.diag.problems.empty()) << d.diag.problems.front();
  const PclRasterImage& img = d.images[0];
  ASSERT_EQ(img.rows.size(), 6u);
  for (LONG y = 0; y < 6; ++y)
    for (LONG xx = 0; xx < 40; ++xx) {
      BYTE g = BYTE(xx * 6 + y * 3);
      // Thresholds are taken at the page position (5 + x, 7 + y), which is why the output must
      // also place the image at 5, 7.
      int want = g < MatrixAt(pdev_.imaging.render, 5 + xx, 7 + y);
      // A decoded row may be shorter than 40 pixels, and missing bytes count as white. For
      // example, g = 249 at (39, 5) is above every threshold, so it expects 0.
      int got = xx / 8 < LONG(img.rows[size_t(y)].size()) ? (img.rows[size_t(y)][size_t(xx / 8)] >> (7 - xx % 8)) & 1 : 0;
      EXPECT_EQ(got, want) << xx << "," << y;
    }
  EXPECT_NE(out.find("\x1B*p5x7Y"), std::string::npos);
  kw::EngineXlateDelete(x);
  EngDeletePalette(rgb);
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hb));
}

TEST_F(DeviceBlit, StretchWithColourOutputIsLeftToTheEngine) {
  VectorSetDevice(&pdev_, 600, FALSE, TRUE);
  HBITMAP hb = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hb));
  RECTL d{0, 0, 4, 4}, s{0, 0, 2, 2};
  // With the colour flag set, ImplStretchBlt returns FALSE.
  EXPECT_FALSE(ImplStretchBlt(dev_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hb));
}

}  // namespace
}  // namespace kadu_test
