// Grey levels, halftone matrices, the dither callback, brush realization and
// the solid-colour cache.
#include <gtest/gtest.h>

#include <algorithm>

#include "kw/engine_drawing.h"
#include "render/ddi/ddi_hooks.h"
#include "render/ddi/hook_impl.h"
#include "render/imaging/grey.h"
#include "render/imaging/realized_brush.h"
#include "tests/imaging/imaging_fixture.h"

namespace kadu::render {
namespace {

using testing::PdevHolder;

// Red sits in the low byte, as the FirstInkGrey test shows, so red alone gives 76, green 150 and
// blue 27, while three channels of 0x80 give 128.
TEST(Grey, PrimariesAndExtremes) {
  struct {
    ULONG rgb;
    BYTE grey;
  } cases[] = {{0xFFFFFF, 255}, {0x000000, 0}, {0x0000FF, 76}, {0x00FF00, 150}, {0xFF0000, 27}, {0x808080, 128}};
  for (auto& c : cases) EXPECT_EQ(GreyOf(c.rgb), c.grey) << std::hex << c.rgb;
}

TEST(Halftone, CurveIsNearIdentityAtNeutralAndPinnedAtTheExtremes) {
  // Levels are scaled by 255, from 0 to 65025; at darkness and contrast 128 each result stays
  // within 255, one grey step, of its input.
  for (LONG k = 1; k < 255; ++k) EXPECT_NEAR(AdjustLevel(255 * k, 128, 128), 255 * k, 255) << k;
  // Contrast 255: the second segment gives 0, the third 65025.
  EXPECT_EQ(AdjustLevel(255 * 100, 128, 255), 0);
  EXPECT_EQ(AdjustLevel(255 * 200, 128, 255), 65025);
  // Darkness 0 and contrast 255 (the colour setting bit 0x2): every level
  // below white maps to 0.
  EXPECT_EQ(AdjustLevel(255 * 254, 0, 255), 0);
}

// Builds a table with an identity curve and a scrambled threshold order: position p takes (p * 37)
// mod (w * h), stretched onto 0..255. For 4 x 2 the positions get 0, 182, 72, 255, 145, 36, 218,
// 109; for example, p = 1 gives 37 mod 8 = 5, and 5 * 255 / 7 = 182. w * h must be above 1, or the
// stretch divides by zero.
kadu::DitherTable StraightTable(WORD w, WORD h) {
  kadu::DitherTable t{};
  t.cellWidth = w;
  t.cellHeight = h;
  for (int i = 0; i < 256; ++i) t.curve[i] = BYTE(i);
  for (int p = 0; p < w * h; ++p) t.thresholds[p] = BYTE((p * 37) % (w * h) * 255 / (w * h - 1));
  return t;
}

// The arguments after the table are darkness and contrast; the first flag doubles the width and
// the second swaps width and height.
TEST(Halftone, NeutralMatrixKeepsTheThresholdOrderWidensAndTurns) {
  kadu::DitherTable t = StraightTable(4, 2);
  HalftoneMatrix m{};
  BuildHalftoneMatrix(t, 128, 128, false, false, false, &m);
  ASSERT_EQ(m.width, 4);
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b)
      if (t.thresholds[a] < t.thresholds[b]) {
        EXPECT_LE(m.level[a], m.level[b]);
      }
  HalftoneMatrix wide{}, turned{};
  BuildHalftoneMatrix(t, 128, 128, true, false, false, &wide);
  EXPECT_EQ(wide.width, 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(wide.level[y * 8 + x], m.level[y * 4 + x / 2]);
  BuildHalftoneMatrix(t, 128, 128, false, true, false, &turned);
  EXPECT_EQ(turned.width, 2);
  EXPECT_EQ(turned.height, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(turned.level[x * 2 + y], m.level[y * 4 + x]);
  // A larger darkness value lifts the curve: every position stops being
  // black at the same or a lower level than at neutral.
  HalftoneMatrix lifted{};
  BuildHalftoneMatrix(t, 200, 128, false, false, false, &lifted);
  for (int p = 0; p < 8; ++p) EXPECT_LE(lifted.level[p], m.level[p]);
}

// Each row must be whole bytes that also hold whole repeats of the cell, so width 3 needs a byte
// count that is a multiple of 3. Set bits are black: grey 0 lies below level 128 everywhere and
// sets every bit, while grey 255 sets none.
TEST(Halftone, DitheredCellIsWholeBytesForEveryWidth) {
  for (WORD w : {3, 4, 6, 8, 12, 16}) {
    HalftoneMatrix m{};
    m.width = w;
    m.height = 2;
    std::fill(m.level, m.level + w * 2, BYTE(128));
    std::vector<BYTE> cell(DitherBytes(m));
    EXPECT_EQ(DitherRowBytes(m) * 8 % w, 0u) << w;
    DitherCellBits(m, 0, cell.data());
    EXPECT_TRUE(std::all_of(cell.begin(), cell.end(), [](BYTE b) { return b == 0xFF; })) << w;
    DitherCellBits(m, 255, cell.data());
    EXPECT_TRUE(std::all_of(cell.begin(), cell.end(), [](BYTE b) { return b == 0; })) << w;
  }
}

// With the 4 x 4 cell both -1 and -5 wrap to 3, so the read stays inside the level array.
TEST(Halftone, NegativePositionsWrap) {
  PdevHolder h;
  h.SetBayer4();
  const HalftoneMatrix& m = h.pdev->imaging.render;
  EXPECT_EQ(MatrixAt(m, -1, -5), MatrixAt(m, 3, 3));
}

// In raster mode DrvDitherColor writes the cell into the buffer and returns DCR_DRIVER, with each
// of the four rows 4 bytes after the last. With raster mode off it only answers DCR_SOLID.
TEST(DitherColor, RasterModeFillsTheCellDeviceModeAnswersSolid) {
  PdevHolder h;
  h.SetBayer4();
  ULONG buf[64] = {};
  EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(h.pdev.get()), DM_MONOCHROME, 0x808080, buf), ULONG(DCR_DRIVER));
  auto* bytes = reinterpret_cast<BYTE*>(buf);
  // Row size (4 + 31) / 8 = 4; grey 128 is below levels 136 ... 248: 8 of 16 black.
  int black = 0;
  for (int y = 0; y < 4; ++y) {
    // The cell is four pixels wide, so only the high nibble of each row's first byte carries
    // pixels.
    EXPECT_EQ(bytes[y * 4] & 0x0F, 0);
    black += __builtin_popcount(bytes[y * 4]);
  }
  EXPECT_EQ(black, 8);
  EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(h.pdev.get()), DM_MONOCHROME, 0xFFFFFF, buf), ULONG(DCR_DRIVER));
  EXPECT_EQ(bytes[0] | bytes[4] | bytes[8] | bytes[12], 0);
  h.pdev->rasterMode = FALSE;
  EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(h.pdev.get()), DM_MONOCHROME, 0, buf), ULONG(DCR_SOLID));
}

// Colours 0 to kSolidCacheSize - 1 fill the cache. The lookup of colour 0 leaves colour 1 as the
// oldest, so inserting 1000 evicts colour 1 and the entry count stays at the limit. Of the four
// lookups, three hit and one misses; inserts count toward neither.
TEST(SolidCache, TheEntryAfterTheLastReplacesTheLeastRecentlyUsed) {
  PdevHolder h;
  BYTE data[2] = {1, 2};
  for (DWORD c = 0; c < kSolidCacheSize; ++c) ASSERT_TRUE(SolidCacheInsert(h.pdev.get(), c, data, 2));
  ASSERT_TRUE(SolidCacheLookup(h.pdev.get(), 0, 2));  // colour 0 becomes the most recent
  ASSERT_TRUE(SolidCacheInsert(h.pdev.get(), 1000, data, 2));
  EXPECT_TRUE(SolidCacheLookup(h.pdev.get(), 0, 2));
  EXPECT_FALSE(SolidCacheLookup(h.pdev.get(), 1, 2));  // the oldest went
  EXPECT_TRUE(SolidCacheLookup(h.pdev.get(), 1000, 2));
  const SolidCache& c = h.pdev->imaging.cache;
  EXPECT_EQ(c.entries, kSolidCacheSize);
  EXPECT_EQ(c.hits, 3u);
  EXPECT_EQ(c.misses, 1u);
}

// A pattern surface of the test's own bytes.
struct Pattern {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  Pattern(ULONG format, LONG w, LONG h, LONG stride, std::vector<BYTE> data) : bits(std::move(data)) {
    so.sizlBitmap = {w, h};
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = stride;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
  }
};

// hbrMode is the scale asked for. A hatch of HS_DDI_MAX means a pattern brush, not a hatch.
// wantWidth is two source pixels times the scale the brush should use.
struct RealizeCase {
  const char* what;
  bool raster;
  WORD hbrMode;
  ULONG hatch;
  ULONG format;
  std::vector<BYTE> source;  // two pixels across, two rows (stride 4)
  ULONG wantFormat;
  LONG wantWidth;
  std::vector<BYTE> wantRow0;
};

// The scale is 1 in raster mode, for a hatch and for wHbrMode 0; otherwise it is wHbrMode. At
// scale 2 the 1-bit pixel 0x80 becomes 0xC0, the 4-bit 0x1F becomes 0x11 0xFF, and the 8-bit 7, 9
// becomes 7, 7, 9, 9. 16-bit pixels come out as 24 bits through the xlate.
TEST(RealizeBrush, ConvertsEveryFormatAtItsScale) {
  const RealizeCase cases[] = {
      {"1 bit, device scale 2", false, 2, HS_DDI_MAX, BMF_1BPP, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, kBrush1Bpp, 4, {0xC0}},
      {"1 bit, raster scale 1", true, 2, HS_DDI_MAX, BMF_1BPP, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, kBrush1Bpp, 2, {0x80}},
      {"hatch keeps scale 1", false, 3, 2, BMF_1BPP, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, kBrush1Bpp, 2, {0x80}},
      {"scale 0 counts as 1", false, 0, HS_DDI_MAX, BMF_1BPP, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, kBrush1Bpp, 2, {0x80}},
      {"4 bits", false, 2, HS_DDI_MAX, BMF_4BPP, {0x1F, 0, 0, 0, 0, 0, 0, 0}, kBrush4Bpp, 4, {0x11, 0xFF}},
      {"8 bits", false, 2, HS_DDI_MAX, BMF_8BPP, {7, 9, 0, 0, 0, 0, 0, 0}, kBrush8Bpp, 4, {7, 7, 9, 9}},
      {"24 bits", false, 1, HS_DDI_MAX, BMF_24BPP, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       kBrush24Bpp, 2, {1, 2, 3, 4, 5, 6}},
      {"16 bits through RGB", false, 1, HS_DDI_MAX, BMF_16BPP, {0x00, 0x7C, 0x1F, 0x00, 0, 0, 0, 0}, kBrush24Bpp, 2,
       {0xFF, 0, 0, 0, 0, 0xFF}},
  };
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  // One xlate serves every case; it is deleted after the loop, before the palette it refers to.
  XLATEOBJ* x16 = kw::EngineXlateCreate({nullptr, BMF_16BPP}, {rgb, BMF_24BPP});
  for (const RealizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    PdevHolder h;
    h.SetBayer4();
    h.pdev->rasterMode = c.raster;
    h.pdev->devmode.priv.wHbrMode = c.hbrMode;
    // The source holds two rows, so half its size is the stride: 4 bytes in most cases, 8 for the
    // 24-bit one.
    LONG stride = LONG(c.source.size() / 2);
    Pattern p(c.format, 2, 2, stride, c.source);
    // The brush comes from this zeroed allocation as one block, released below with a single
    // HeapFree.
    auto alloc = [](BRUSHOBJ*, ULONG cj) -> void* { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cj); };
    RealizedBrush* rb = RealizeBrush(h.pdev.get(), nullptr, nullptr, &p.so, nullptr,
                                     c.format == BMF_16BPP ? x16 : nullptr, c.hatch, 0x808080, alloc);
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->format, c.wantFormat);
    EXPECT_EQ(rb->width, c.wantWidth);
    EXPECT_EQ(rb->rowBytes % 4, 0u);
    const BYTE* row0 = BrushBytes(rb, rb->patternOffset);
    EXPECT_EQ(std::vector<BYTE>(row0, row0 + c.wantRow0.size()), c.wantRow0);
    // Every converted row is repeated by the scale: rows 0 and scale-1 match.
    LONG s = c.wantWidth / 2;
    EXPECT_EQ(std::memcmp(row0, row0 + (s - 1) * LONG(rb->rowBytes), rb->rowBytes), 0);
    EXPECT_TRUE(rb->fjBitmap & BMF_TOPDOWN);
    // The solid colour's cell: grey 128 against the 4 x 4 cell, widened to a byte.
    EXPECT_EQ(rb->ditherRowBytes, 1u);
    // Row 0 has levels 8, 136, 40, 168: positions 1 and 3 black, twice across.
    EXPECT_EQ(BrushBytes(rb, rb->ditherOffset)[0], 0x55);
    HeapFree(GetProcessHeap(), 0, rb);
  }
  kw::EngineXlateDelete(x16);
  EngDeletePalette(rgb);
}

// A mask given with the pattern is copied into the brush: row 0 keeps 0xC0, the row one lDelta
// further keeps 0x00, and PatternOf hands out the same mask bits.
TEST(RealizeBrush, KeepsTheMaskAndTheEngineRecord) {
  PdevHolder h;
  h.SetBayer4();
  Pattern p(BMF_1BPP, 2, 2, 4, {0x80, 0, 0, 0, 0x40, 0, 0, 0});
  Pattern mask(BMF_1BPP, 2, 2, 4, {0xC0, 0, 0, 0, 0x00, 0, 0, 0});
  auto alloc = [](BRUSHOBJ*, ULONG cj) -> void* { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cj); };
  RealizedBrush* rb = RealizeBrush(h.pdev.get(), nullptr, nullptr, &p.so, &mask.so, nullptr, HS_DDI_MAX, 0, alloc);
  ASSERT_TRUE(rb && rb->hasMask);
  EXPECT_EQ(static_cast<BYTE*>(rb->maskDesc.pvScan0)[0], 0xC0);
  EXPECT_EQ(static_cast<BYTE*>(rb->maskDesc.pvScan0)[rb->maskDesc.lDelta], 0x00);
  EXPECT_EQ(PatternOf(rb).mask, static_cast<BYTE*>(rb->maskDesc.pvScan0));
  HeapFree(GetProcessHeap(), 0, rb);
}

TEST(GreyTest, FirstPixelThatIsNotWhite) {
  Pattern white(BMF_24BPP, 2, 1, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
  EXPECT_EQ(FirstInkGrey(&white.so, nullptr), 255);
  // The second pixel has 0xFF only in its first byte, the same grey as GreyOf(0x0000FF); the last
  // two bytes pad the 8-byte stride.
  Pattern ink(BMF_24BPP, 2, 1, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0, 0});
  EXPECT_EQ(FirstInkGrey(&ink.so, nullptr), 76);  // red in the low byte
}

}  // namespace
}  // namespace kadu::render
