// The own band rasteriser: its ROP table against the three-operand truth
// table, every source format, masks, brushes, halftone positions, doubling,
// the split engine blit, read-back and stretching through the engine.
#include <gtest/gtest.h>

#include <vector>

#include "render/imaging/band_rop.h"
#include "render/imaging/blt_clip.h"
#include "render/imaging/grey.h"
#include "tests/imaging/band_fixture_img.h"

namespace kadu::render {
namespace {

using testing::BandFixture;

// The code evaluated on black and white operands (band sense: 1 black).
int EvalCode(BYTE code, int p, int s, int d) {
  // Bit kBandPattern of the code chooses whether the first operand is the pattern or the source;
  // the destination is always the third operand.
  int x = code & kBandPattern ? p : s;
  // A black operand (grey 0) is below every threshold, a white one (255)
  // below none; the grey inversion swaps them.
  int o = code & kBandInvertGrey ? !x : x;
  // Each operand is spread to a whole byte of 0xFF or 0x00, and only bit 0 of the byte that comes
  // back is read.
  return ApplyBandCode(code, BYTE(o ? 0xFF : 0), BYTE(d ? 0xFF : 0)) & 1;
}

// Walks all 256 ROP3 values and skips any that BandRopCode maps to 0. Every code that is kept must
// match GDI on all eight combinations of pattern, source and destination.
TEST(BandRop, EveryCodeGivesTheGdiResultOnBlackDots) {
  int codes = 0;
  for (int rop3 = 0; rop3 < 256; ++rop3) {
    BYTE code = BandRopCode(BYTE(rop3));
    if (!code) continue;
    ++codes;
    for (int P = 0; P < 2; ++P)
      for (int S = 0; S < 2; ++S)
        for (int D = 0; D < 2; ++D) {
          // The GDI result is bit 4P+2S+D of the ROP3. For example, 0xCC with P=0, S=1, D=0 reads
          // bit 2: (0xCC >> 2) & 1 = 1, so a white source stays white.
          int gdi = (rop3 >> (4 * P + 2 * S + D)) & 1;  // GDI sense: 1 white
          // Each operand is negated before the call and the result is compared against the negated
          // GDI bit, because the band treats 1 as black where GDI treats 1 as white.
          EXPECT_EQ(EvalCode(code, !P, !S, !D), !gdi) << std::hex << rop3 << " P" << P << " S" << S << " D" << D;
        }
  }
  // Exactly 28 of the 256 ROP3s get a band code.
  EXPECT_EQ(codes, 28);
  // BandCodePair takes a ROP4. For 0xCCCC its two bytes are equal, 0xAACC differs from it in only
  // one byte, and passing TRUE changes the codes chosen for the same ROP4.
  EXPECT_EQ(BandCodePair(0xCCCC, FALSE), 0x0404);
  EXPECT_EQ(BandCodePair(0xAACC, FALSE), 0x040A);
  EXPECT_EQ(BandCodePair(0xCCCC, TRUE), 0xA0A0);
}

// One row of eight pixels in a given bitmap format, listed together with the grey level each pixel
// is expected to take.
struct SourceCase {
  const char* what;
  ULONG format;
  std::vector<BYTE> row;    // eight pixels
  std::vector<BYTE> greys;  // their grey levels
};

TEST_F(BandFixture, CopiesEverySourceFormatHalftonedAtPagePositions) {
  const SourceCase cases[] = {
      {"1 bit", BMF_1BPP, {0xA5}, {255, 0, 255, 0, 0, 255, 0, 255}},
      {"4 bits", BMF_4BPP, {0x0F, 0x8F, 0x00, 0xF8}, {0, 255, 136, 255, 0, 0, 255, 136}},
      {"8 bits", BMF_8BPP, {0, 32, 64, 96, 128, 160, 192, 255}, {0, 32, 64, 96, 128, 160, 192, 255}},
      {"16 bits", BMF_16BPP, {0, 0, 0xFF, 0x7F, 0x10, 0x42, 0, 0x7C, 0xE0, 0x03, 0x1F, 0, 0, 0, 0xFF, 0x7F},
       {0, 255, 131, 76, 150, 27, 0, 255}},
      {"24 bits", BMF_24BPP, {0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 10, 10, 200, 200, 200},
       {0, 255, 128, 27, 150, 76, 10, 200}},  // bytes B, G, R: the BGR palette
      {"32 bits", BMF_32BPP, {0, 0, 0, 0, 255, 255, 255, 0, 128, 128, 128, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0,
                              10, 10, 10, 0, 200, 200, 200, 0},
       {0, 255, 128, 27, 150, 76, 10, 200}},
  };
  // The band origin is (1, 2), so each pixel is thresholded at its page position rather than its
  // band position. Expected adds the same origin.
  pdev()->bandState.origin = POINTL{1, 2};
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The band is cleared for each case, so pixels outside the target rectangle must read 0.
    ClearBand();
    HBITMAP hb = EngCreateBitmap(SIZEL{8, 1}, 0, c.format, BMF_TOPDOWN, nullptr);
    SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hb));
    std::memcpy(src->pvScan0, c.row.data(), c.row.size());
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    ULONG srcFormat = c.format;
    // Only the 24- and 32-bit sources are given the BGR palette. The lower depths pass a null
    // palette. The destination is 24-bit RGB.
    XLATEOBJ* x = kw::EngineXlateCreate({c.format >= BMF_24BPP ? bgr : nullptr, srcFormat}, {rgb_, BMF_24BPP});
    // This rectangle covers exactly eight pixels, x 3 to 10 on row 5.
    RECTL r{3, 5, 11, 6};
    POINTL from{0, 0};
    ASSERT_TRUE(ImplCopyBits(dev_, src, nullptr, x, &r, &from));
    for (LONG i = 0; i < 8; ++i) EXPECT_EQ(BandBit(3 + i, 5), Expected(c.greys[size_t(i)], 3 + i, 5)) << i;
    // The pixels just outside the rectangle on either side, at x 2 and 11, must stay white.
    EXPECT_EQ(BandBit(2, 5), 0);
    EXPECT_EQ(BandBit(11, 5), 0);
    kw::EngineXlateDelete(x);
    EngDeletePalette(bgr);
    EngUnlockSurface(src);
    EngDeleteSurface(reinterpret_cast<HSURF>(hb));
  }
}

TEST_F(BandFixture, GreyRampHalftonesToTheMatrix) {
  HBITMAP hb = EngCreateBitmap(SIZEL{64, 16}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hb));
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 64; ++x) static_cast<BYTE*>(src->pvScan0)[y * src->lDelta + x] = BYTE(x * 4);
  XLATEOBJ* x = kw::EngineXlateCreate({nullptr, BMF_8BPP}, {rgb_, BMF_24BPP});
  RECTL r{0, 0, 64, 16};
  POINTL from{0, 0};
  ASSERT_TRUE(ImplCopyBits(dev_, src, nullptr, x, &r, &from));
  // Starts above the largest possible count, which is 16 rows by 4 columns = 64 pixels per cell.
  int previous = 1000;
  for (LONG cell = 0; cell < 16; ++cell) {
    int black = 0;
    for (LONG y = 0; y < 16; ++y)
      for (LONG xx = cell * 4; xx < cell * 4 + 4; ++xx) {
        EXPECT_EQ(BandBit(xx, y), Expected(BYTE(xx * 4), xx, y));
        black += BandBit(xx, y);
      }
    EXPECT_LE(black, previous) << cell;  // density falls as the ramp lightens
    previous = black;
  }
  kw::EngineXlateDelete(x);
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hb));
}

TEST_F(BandFixture, MaskChoosesBetweenTheTwoCodes) {
  HBITMAP hs = EngCreateBitmap(SIZEL{8, 1}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  HBITMAP hm = EngCreateBitmap(SIZEL{8, 1}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hs));
  SURFOBJ* mask = EngLockSurface(reinterpret_cast<HSURF>(hm));
  std::memset(src->pvScan0, 0, 8);                // black source
  // The most significant bit is the leftmost pixel, as BandBit reads it.
  static_cast<BYTE*>(mask->pvScan0)[0] = 0xF0;    // left half: foreground
  static_cast<BYTE*>(band_->pvScan0)[0] = 0x3C;   // destination
  XLATEOBJ* x = kw::EngineXlateCreate({nullptr, BMF_8BPP}, {rgb_, BMF_24BPP});
  RECTL r{0, 0, 8, 1};
  POINTL zero{0, 0};
  // 0x55CC: SRCCOPY where the mask is 1, DSTINVERT where 0.
  ASSERT_TRUE(ImplBitBlt(dev_, src, mask, nullptr, x, &r, &zero, &zero, nullptr, nullptr, 0x55CC));
  // The mask's left nibble takes SRCCOPY of the black source, giving 0xF. The right nibble inverts
  // the destination's 0xC to 0x3. Together that is 0xF3.
  EXPECT_EQ(static_cast<BYTE*>(band_->pvScan0)[0], 0xF3);
  kw::EngineXlateDelete(x);
  EngUnlockSurface(src);
  EngUnlockSurface(mask);
  EngDeleteSurface(reinterpret_cast<HSURF>(hs));
  EngDeleteSurface(reinterpret_cast<HSURF>(hm));
}

TEST_F(BandFixture, PatternBrushRepeatsFromItsOriginAndIgnoresTheClip) {
  HBITMAP hp = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* pat = EngLockSurface(reinterpret_cast<HSURF>(hp));
  // Rows 0 to 3 are 0x81, 0x40, 0x20 and 0x10, and rows 4 to 7 repeat them. Palette index 0 is
  // black and 1 is white.
  for (LONG y = 0; y < 8; ++y) static_cast<BYTE*>(pat->pvScan0)[y * pat->lDelta] = BYTE(0x81 >> (y % 4));
  ULONG bw[] = {0x000000, 0xFFFFFF};
  HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
  XLATEOBJ* x = kw::EngineXlateCreate({pal, BMF_1BPP}, {rgb_, BMF_24BPP});
  BRUSHOBJ* brush = kw::EngineBrushCreatePattern(dev_, reinterpret_cast<HSURF>(hp), nullptr, x, HS_DDI_MAX);
  RECTL r{0, 0, 32, 16};
  POINTL org{-3, -9};
  // 0xF0F0 copies the pattern into the whole rectangle with no clip.
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush, &org, 0xF0F0));
  std::vector<int> whole;
  for (LONG y = 0; y < 16; ++y)
    for (LONG xx = 0; xx < 32; ++xx) {
      // Pattern pixel (x + org) with a non-negative modulo; palette 0 is black.
      LONG px = ((xx - 3) % 8 + 8) % 8, py = ((y - 9) % 8 + 8) % 8;
      int white = (static_cast<BYTE*>(pat->pvScan0)[py * pat->lDelta] >> (7 - px)) & 1;
      EXPECT_EQ(BandBit(xx, y), !white) << xx << "," << y;
      // The unclipped result is kept so the clipped run below can be compared against it pixel by
      // pixel.
      whole.push_back(BandBit(xx, y));
    }
  // Under a complex clip each visible pixel is the same.
  ClearBand();
  CLIPOBJ* pco = EngCreateClip();
  RECTL rects[] = {{5, 1, 9, 7}, {20, 3, 31, 15}};
  // Two rectangles with exclusive right and bottom edges, matching the inside test below.
  kw::EngineClipSetRegion(pco, rects, 2);
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, pco, nullptr, &r, nullptr, nullptr, brush, &org, 0xF0F0));
  for (LONG y = 0; y < 16; ++y)
    for (LONG xx = 0; xx < 32; ++xx) {
      bool inside = (xx >= 5 && xx < 9 && y >= 1 && y < 7) || (xx >= 20 && xx < 31 && y >= 3 && y < 15);
      // Inside the clip each pixel equals the unclipped run, so the pattern's phase follows the
      // brush origin and not the clip rectangles. Outside the clip the cleared band stays 0.
      EXPECT_EQ(BandBit(xx, y), inside ? whole[size_t(y * 32 + xx)] : 0);
    }
  EngDeleteClip(pco);
  kw::EngineBrushDelete(brush);
  kw::EngineXlateDelete(x);
  EngDeletePalette(pal);
  EngUnlockSurface(pat);
  EngDeleteSurface(reinterpret_cast<HSURF>(hp));
}

TEST_F(BandFixture, SolidBrushFillsWithItsDitherAndDoublesIn600x2400) {
  // A solid 0x808080 brush is dithered as grey 128 against the matrix.
  BRUSHOBJ* grey = kw::EngineBrushCreateSolid(0x808080, 0x808080);
  RECTL r{0, 0, 16, 4};
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, grey, nullptr, 0xF0F0));
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 16; ++x) EXPECT_EQ(BandBit(x, y), Expected(128, x, y));
  // 600 x 2400: rows are doubled, each of the two thresholded on its own row.
  ClearBand();
  // Y resolution 1200 with SUBMODE_600X2400 makes the blit double every row.
  pdev()->devmode.dm.dmYResolution = 1200;
  pdev()->subMode = SUBMODE_600X2400;
  RECTL thin{0, 3, 8, 5};
  ASSERT_TRUE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &thin, nullptr, nullptr, grey, nullptr, 0xF0F0));
  for (LONG y = 0; y < 12; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(BandBit(x, y), y >= 6 && y < 10 ? Expected(128, x, y) : 0) << x << "," << y;
  kw::EngineBrushDelete(grey);
}

TEST_F(BandFixture, DeclinedBlitGoesToTheEngineAndComesBackThroughCopyBits) {
  // Source and pattern together (0xB8) are not the band rasteriser's.
  HBITMAP hs = EngCreateBitmap(SIZEL{8, 2}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hs));
  std::memset(src->pvScan0, 0, src->cjBits);  // black
  BRUSHOBJ* white = kw::EngineBrushCreateSolid(0xFFFFFF, 0xFFFFFF);
  // The band starts with its right four pixels black.
  static_cast<BYTE*>(band_->pvScan0)[0] = 0x0F;
  RECTL r{0, 0, 8, 1};
  POINTL zero{0, 0};
  // 0xB8: the destination where the source is white, the pattern where it is
  // black: a black source takes the white brush and clears the band.
  ASSERT_TRUE(ImplBitBlt(dev_, src, nullptr, nullptr, nullptr, &r, &zero, nullptr, white, nullptr, 0xB8B8));
  EXPECT_EQ(static_cast<BYTE*>(band_->pvScan0)[0], 0x00);
  // A white source keeps what the band holds (read back through DrvCopyBits).
  static_cast<BYTE*>(band_->pvScan0)[0] = 0x0F;
  std::memset(src->pvScan0, 0xFF, src->cjBits);
  // With a white source the destination is kept. The engine reads the band back through the
  // DrvCopyBits hook installed by the fixture, so 0x0F survives.
  ASSERT_TRUE(ImplBitBlt(dev_, src, nullptr, nullptr, nullptr, &r, &zero, nullptr, white, nullptr, 0xB8B8));
  EXPECT_EQ(static_cast<BYTE*>(band_->pvScan0)[0], 0x0F);
  kw::EngineBrushDelete(white);
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hs));
}

TEST(SplitCounts, GrowsRowsThenColumnsUntilAPieceFits) {
  LONG c, r;
  // A 2000 by 2000 area under the 0x80000 limit splits into 3 columns by 3 rows. A 100 by 100 area
  // stays in one piece.
  SplitCounts(2000, 2000, 0x80000, &c, &r);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(r, 3);
  SplitCounts(100, 100, 0x80000, &c, &r);
  EXPECT_EQ(c * r, 1);
}

TEST_F(BandFixture, StretchDoublesThroughTheEngine) {
  HBITMAP hs = EngCreateBitmap(SIZEL{2, 1}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hs));
  // Source pixel 0 is black (bytes 0, 0, 0) and pixel 1 is white (bytes 255).
  std::memset(src->pvScan0, 0, 3);  // black, then white
  std::memset(static_cast<BYTE*>(src->pvScan0) + 3, 255, 3);
  RECTL d{0, 0, 8, 2}, s{0, 0, 2, 1};
  ASSERT_TRUE(ImplStretchBlt(dev_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, HALFTONE));
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 8; ++x) EXPECT_EQ(BandBit(x, y), x < 4) << x;
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hs));
}

TEST_F(BandFixture, ReadBackTurnsBandBitsIntoBlackAndWhite) {
  // 0xA0 is 1010 0000, so the first four band pixels are black, white, black and white.
  static_cast<BYTE*>(band_->pvScan0)[0] = 0xA0;
  HBITMAP hd = EngCreateBitmap(SIZEL{4, 1}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* dst = EngLockSurface(reinterpret_cast<HSURF>(hd));
  RECTL r{0, 0, 4, 1};
  POINTL from{0, 0};
  ASSERT_TRUE(ImplCopyBits(dst, dev_, nullptr, nullptr, &r, &from));
  const BYTE* p = static_cast<const BYTE*>(dst->pvScan0);
  // A band bit of 1 reads back as 0, 0, 0 (black) and a bit of 0 reads back as 255, 255, 255
  // (white).
  EXPECT_EQ(std::vector<int>(p, p + 12), (std::vector<int>{0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}));
  EngUnlockSurface(dst);
  EngDeleteSurface(reinterpret_cast<HSURF>(hd));
}

TEST_F(BandFixture, AreaOutsideThePrintableAreaFails) {
  BRUSHOBJ* black = kw::EngineBrushCreateSolid(0, 0);
  // This rectangle starts 10 pixels past the band width kW, so the fill must fail.
  RECTL r{kW + 10, 0, kW + 20, 4};
  EXPECT_FALSE(ImplBitBlt(dev_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, black, nullptr, 0xF0F0));
  kw::EngineBrushDelete(black);
}

}  // namespace
}  // namespace kadu::render
