// The engine's drawing objects and blits: clip enumeration, colour
// translation, brushes realized through the driver, every ROP4 on bitmaps,
// stretching, and the long way through DrvCopyBits for device surfaces.
#include <gtest/gtest.h>

#include <vector>

#include "kw/engine_device.h"
#include "kw/engine_drawing.h"
#include "kw/rop.h"
#include "windows.h"

namespace {

// A bitmap the test owns for the duration of a test.
struct Bitmap {
  // A top-down bitmap kept locked for the object's lifetime. Row steps by lDelta, and Bit and
  // SetBit address one-bit pixels with the most significant bit first.
  HSURF h = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(LONG cx, LONG cy, ULONG format) {
    h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
    so = EngLockSurface(h);
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(h);
  }
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(so->pvScan0) + intptr_t(y) * so->lDelta; }
  int Bit(LONG x, LONG y) const { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }
  void SetBit(LONG x, LONG y, int v) {
    BYTE m = BYTE(0x80 >> (x % 8));
    Row(y)[x / 8] = v ? BYTE(Row(y)[x / 8] | m) : BYTE(Row(y)[x / 8] & ~m);
  }
};

TEST(Rop, NamedOperationsFollowTheirDefinitions) {
  // The pattern, source and destination are the truth-table vectors for a ROP3, so each code's
  // result repeats the code itself; 0x88 gives s & d = 0x8888. Only the low 16 bits are compared.
  const uint64_t p = 0xF0F0, s = 0xCCCC, d = 0xAAAA;
  struct Case {
    uint8_t rop;
    uint64_t want;
  } cases[] = {{0xCC, s},           {0x33, ~s},      {0x88, s & d},          {0xEE, s | d},   {0x66, s ^ d},
               {0xBB, ~s | d},      {0x44, s & ~d},  {0x11, ~(s | d)},      {0xF0, p},       {0x5A, p ^ d},
               {0xB8, (p & ~s) | (s & d)}, {0x00, 0}, {0xFF, ~uint64_t(0)}, {0x55, ~d},      {0xA0, p & d}};
  for (const Case& c : cases) EXPECT_EQ(kw::Rop3Bits(c.rop, p, s, d) & 0xFFFF, c.want & 0xFFFF) << int(c.rop);
  // A mask picks the foreground (low byte) where it is 1.
  EXPECT_EQ(kw::Rop4Bits(0xAACC, 0xFF00, p, s, d) & 0xFFFF, (s & 0xFF00) | (d & 0x00FF));
  EXPECT_TRUE(kw::Rop3UsesSource(0xCC));
  EXPECT_FALSE(kw::Rop3UsesSource(0xF0));
  EXPECT_TRUE(kw::Rop3UsesPattern(0x5A));
  EXPECT_FALSE(kw::Rop3UsesDestination(0xCC));
  EXPECT_TRUE(kw::Rop3UsesDestination(0x88));
}

TEST(Clip, ComplexRegionIsEnumeratedInBatchesInsideWritableBounds) {
  CLIPOBJ* pco = EngCreateClip();
  EXPECT_EQ(pco->iDComplexity, DC_TRIVIAL);
  std::vector<RECTL> rects;
  for (LONG i = 0; i < 120; ++i) rects.push_back(RECTL{0, 2 * i, 10 + i % 2, 2 * i + 1});
  ASSERT_TRUE(kw::EngineClipSetRegion(pco, rects.data(), rects.size()));
  EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
  // The last of the 120 rectangles spans rows 238 to 239.
  EXPECT_EQ(pco->rclBounds.bottom, 239);
  // With a limit of 50 the start returns 0xFFFFFFFF rather than a count, and enumeration then
  // delivers batches of 50, 50 and 20.
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 50), 0xFFFFFFFFu);
  struct {
    ULONG c;
    RECTL arcl[50];
  } batch;
  std::vector<ULONG> counts;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    counts.push_back(batch.c);
  } while (more);
  EXPECT_EQ(counts, (std::vector<ULONG>{50, 50, 20}));
  // The caller narrows the bounds: enumeration follows them; CD_LEFTUP reverses.
  pco->rclBounds.top = 200;
  // Only the rectangles with tops 200, 202, …, 238 lie inside the narrowed bounds, 20 of them. One
  // batch takes them all, and bottom-up order puts 238 first.
  EXPECT_EQ(CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_LEFTUP, 0), 20u);
  EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch)));
  EXPECT_EQ(batch.arcl[0].top, 238);
  RECTL one{3, 4, 5, 6};
  kw::EngineClipSetRegion(pco, &one, 1);
  EXPECT_EQ(pco->iDComplexity, DC_RECT);
  EngDeleteClip(pco);
}

TEST(Xlate, TranslatesIndexedBitFieldsAndBothByteOrders) {
  // The entries are 0x00BBGGRR, so 0x0000FF is red.
  ULONG entries[] = {0x0000FF, 0x00FF00};  // red, green (red in the low byte)
  HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  HPALETTE f565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  XLATEOBJ* x = kw::EngineXlateCreate({indexed, BMF_1BPP}, {rgb, BMF_24BPP});
  ASSERT_TRUE(x);
  EXPECT_TRUE(x->flXlate & XO_TABLE);
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0), 0x0000FFu);
  EXPECT_EQ(XLATEOBJ_iXlate(x, 1), 0x00FF00u);
  kw::EngineXlateDelete(x);
  x = kw::EngineXlateCreate({bgr, BMF_24BPP}, {rgb, BMF_24BPP});
  // BGR to RGB swaps the outer bytes: 0x123456 becomes 0x563412.
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0x123456), 0x563412u);
  kw::EngineXlateDelete(x);
  x = kw::EngineXlateCreate({rgb, BMF_32BPP}, {rgb, BMF_24BPP});
  EXPECT_TRUE(x->flXlate & XO_TRIVIAL);
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0x123456), 0x123456u);
  kw::EngineXlateDelete(x);
  x = kw::EngineXlateCreate({f565, BMF_16BPP}, {rgb, BMF_24BPP});
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0xF800), 0x0000FFu);  // full red
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0x07E0), 0x00FF00u);
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0x001F), 0xFF0000u);
  kw::EngineXlateDelete(x);
  // A null palette at 16 bpp is read as 5-5-5, where 0x7C00 is full red.
  x = kw::EngineXlateCreate({nullptr, BMF_16BPP}, {rgb, BMF_24BPP});  // default 5-5-5
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0x7C00), 0x0000FFu);
  kw::EngineXlateDelete(x);
  x = kw::EngineXlateCreate({rgb, BMF_24BPP}, {indexed, BMF_1BPP});
  // 0x0020F0 has red F0 and green 20, so it is closer to entry 0, red.
  EXPECT_EQ(XLATEOBJ_iXlate(x, 0x0020F0), 0u);  // nearer red
  kw::EngineXlateDelete(x);
  for (HPALETTE h : {indexed, rgb, bgr, f565}) EngDeletePalette(h);
}

struct RopCase {
  ROP4 rop4;
  bool mask;
};

// Every ROP4 of a grid of cases on one-bit bitmaps against the per-pixel
// definition: mask 1 selects the low byte.
TEST(EngBitBlt, EveryRopOnOneBitBitmapsWithPatternAndMask) {
  Bitmap dst(16, 4, BMF_1BPP), src(16, 4, BMF_1BPP), mask(16, 4, BMF_1BPP), pat(8, 8, BMF_1BPP);
  // The pattern rows alternate 0x96 and 0x96 >> 1 = 0x4B.
  for (LONG y = 0; y < 8; ++y) static_cast<BYTE*>(pat.so->pvScan0)[y * pat.so->lDelta] = BYTE(0x96 >> (y & 1));
  BRUSHOBJ* brush = kw::EngineBrushCreatePattern(nullptr, pat.h, nullptr, nullptr, HS_DDI_MAX);
  // The last four codes have different high and low bytes, so the mask decides which ROP3 applies
  // at each pixel.
  for (ROP4 rop4 : {0xCCCCu, 0x5A5Au, 0xB8B8u, 0xAACCu, 0x0FF0u, 0x6699u, 0x1234u}) {
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 16; ++x) {
        // The destination is refilled for each code because every blit overwrites it.
        dst.SetBit(x, y, (x * 7 + y) % 3 == 0);
        src.SetBit(x, y, (x + y) % 2);
        mask.SetBit(x, y, x < 8);
      }
    std::vector<int> before(64);
    for (LONG i = 0; i < 64; ++i) before[size_t(i)] = dst.Bit(i % 16, i / 16);
    RECTL r{0, 0, 16, 4};
    POINTL zero{0, 0}, org{-3, -1};
    ASSERT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &r, &zero, &zero, brush, &org, rop4));
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 16; ++x) {
        // Brush origin (−3, −1) means pixel (x, y) reads pattern pixel (x+3, y+1) mod 8, so (0, 0)
        // reads (3, 1). The +8 keeps the remainder non-negative.
        int p = pat.Bit(((x + 3) % 8 + 8) % 8, (y + 1) % 8), s = src.Bit(x, y), d = before[size_t(y * 16 + x)];
        int rop3 = mask.Bit(x, y) ? rop4 & 0xFF : (rop4 >> 8) & 0xFF;
        // The ROP3 bit index is p·4 + s·2 + d. For p=1, s=0, d=1 that is bit 5, which is 0 in
        // 0xCC, as a source copy of 0 requires.
        EXPECT_EQ(dst.Bit(x, y), (rop3 >> (p * 4 + s * 2 + d)) & 1) << std::hex << rop4 << " " << x << "," << y;
      }
  }
  kw::EngineBrushDelete(brush);
}

TEST(EngBitBlt, TranslatesSourceFormatsAndHonoursComplexClip) {
  Bitmap dst(4, 2, BMF_24BPP), src(4, 2, BMF_8BPP);
  // Row 0 holds greys 0, 85, 170 and 255. The clip below covers pixel 0 and pixels 2 to 3 of row 0
  // only, so pixel 2 lands at bytes 6 to 8 and pixel 3 at bytes 9 to 11.
  for (LONG x = 0; x < 4; ++x) src.Row(0)[x] = BYTE(x * 85), src.Row(1)[x] = 255;
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  XLATEOBJ* x = kw::EngineXlateCreate({nullptr, BMF_8BPP}, {rgb, BMF_24BPP});
  CLIPOBJ* pco = EngCreateClip();
  RECTL rects[] = {{0, 0, 1, 1}, {2, 0, 4, 1}};
  kw::EngineClipSetRegion(pco, rects, 2);
  RECTL r{0, 0, 4, 2};
  POINTL zero{0, 0};
  ASSERT_TRUE(EngCopyBits(dst.so, src.so, pco, x, &r, &zero));
  EXPECT_EQ(dst.Row(0)[0], 0);
  EXPECT_EQ(dst.Row(0)[3], 0);    // clipped away: stays 0
  EXPECT_EQ(dst.Row(0)[6], 170);  // grey 170 in every byte
  EXPECT_EQ(dst.Row(0)[11], 255);
  EXPECT_EQ(dst.Row(1)[0], 0);    // row 1 outside the region
  EngDeleteClip(pco);
  kw::EngineXlateDelete(x);
  EngDeletePalette(rgb);
}

TEST(EngStretchBlt, ScalesAndMirrorsByNearestPixel) {
  Bitmap src(2, 1, BMF_8BPP), dst(4, 2, BMF_8BPP);
  src.Row(0)[0] = 10;
  src.Row(0)[1] = 20;
  // A destination whose left edge lies right of its right edge mirrors the copy. Each source pixel
  // covers two columns and both rows.
  RECTL d{4, 0, 0, 2}, s{0, 0, 2, 1};  // right to left: mirrored
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  for (LONG y = 0; y < 2; ++y)
    EXPECT_EQ(std::vector<int>(dst.Row(y), dst.Row(y) + 4), (std::vector<int>{20, 20, 10, 10}));
}

// A driver of the test's own: its device surface keeps one-bit pixels that
// only DrvCopyBits reads and writes.
Bitmap* g_deviceBits;
// g_deviceBits stands in for the device's memory, and the counters are reset by the test before
// use.
int g_copyCalls, g_realizeCalls, g_bltCalls;

BOOL APIENTRY TestCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ*, RECTL* r, POINTL* pt) {
  ++g_copyCalls;
  // The side that is not a bitmap is the device surface, whose pixels live in g_deviceBits.
  SURFOBJ* d = dst->iType == STYPE_BITMAP ? dst : g_deviceBits->so;
  SURFOBJ* s = src->iType == STYPE_BITMAP ? src : g_deviceBits->so;
  // Device pixels are one bit (1 black); bitmaps on the other side 24-bit.
  HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  XLATEOBJ* x = d == g_deviceBits->so ? kw::EngineXlateCreate({rgb, BMF_24BPP}, {nullptr, BMF_1BPP})
                                       : kw::EngineXlateCreate({nullptr, BMF_1BPP}, {rgb, BMF_24BPP});
  BOOL ok = EngCopyBits(d, s, pco, x, r, pt);
  kw::EngineXlateDelete(x);
  EngDeletePalette(rgb);
  return ok;
}
BOOL APIENTRY TestBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                         POINTL*, ROP4) {
  ++g_bltCalls;
  // Returning FALSE would fail any blit routed here, and the test expects no such call.
  return FALSE;
}
BOOL APIENTRY TestRealize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, ULONG hatch) {
  ++g_realizeCalls;
  // The realized brush records the pattern's width and the hatch value, so the test can see what
  // was passed in.
  auto* r = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 8));
  r[0] = ULONG(pattern->sizlBitmap.cx);
  r[1] = hatch;
  return TRUE;
}

TEST(EngBitBlt, DeviceTargetGoesThroughDrvCopyBitsAndBrushesThroughDrvRealizeBrush) {
  DRVFN fns[] = {{INDEX_DrvCopyBits, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestCopyBits))},
                 {INDEX_DrvBitBlt, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestBitBlt))},
                 {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestRealize))}};
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 3, fns};
  HDEV hdev = kw::EngineDeviceCreate(&ded);
  Bitmap bits(16, 2, BMF_1BPP);
  g_deviceBits = &bits;
  g_copyCalls = g_realizeCalls = g_bltCalls = 0;
  HSURF dev = EngCreateDeviceSurface(nullptr, SIZEL{16, 2}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(dev, hdev, HOOK_BITBLT | HOOK_COPYBITS));
  SURFOBJ* so = EngLockSurface(dev);
  bits.Row(0)[0] = 0xF0;
  // DSTINVERT reads the device back, inverts, writes it again.
  RECTL r{0, 0, 8, 1};
  // With no source, DSTINVERT reads the device through DrvCopyBits, inverts the bits and writes
  // them back with a second call, turning 0xF0 into 0x0F.
  ASSERT_TRUE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x5555));
  EXPECT_EQ(bits.Row(0)[0], 0x0F);
  EXPECT_EQ(g_copyCalls, 2);
  EXPECT_EQ(g_bltCalls, 0);
  // A pattern brush is realized once, by the target's driver.
  Bitmap pat(8, 8, BMF_1BPP);
  BRUSHOBJ* brush = kw::EngineBrushCreatePattern(so, pat.h, nullptr, nullptr, 2);
  auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(brush));
  ASSERT_TRUE(rb);
  EXPECT_EQ(rb[0], 8u);
  EXPECT_EQ(rb[1], 2u);
  // A second request returns the same realized memory without calling DrvRealizeBrush again.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), rb);
  EXPECT_EQ(g_realizeCalls, 1);
  kw::EngineBrushDelete(brush);
  EngUnlockSurface(so);
  EngDeleteSurface(dev);
  kw::EngineDeviceDelete(hdev);
}

}  // namespace
