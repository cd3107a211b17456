/*
 * Tests PCL pattern output. It covers caching of the select, transparency and ID commands, the
 * download header, and grey patterns dithered against a halftone cell with the grey level as
 * pattern ID. Brush tests cover hatches held as pattern 256, other brushes dithered over a common
 * period, mask transparency, pixel formats, large downloads split in pieces, allocation failures
 * and the size limit. Downloads parses the output back into header fields and data, so each test
 * checks what the printer would read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/dither_table.h"
#include "render/vector/gl2_commands.h"
#include "render/pcl/pattern_download.h"
#include "render/pcl/pcl_pattern.h"
#include "tests/vector/vector_fixture.h"

using namespace kadu::render;

namespace {

using kadu_test::E;
using kadu_test::JobParse;
using kadu_test::JobToken;
using kadu_test::JobTokenKind;

// A downloaded pattern as the printer reads it from "\e*c#W" commands.
struct Download {
  // -1 marks a header field that no command filled in.
  int format = -1, continuation = -1, bitsPerPixel = -1;
  int height = 0, width = 0, xres = 0, yres = 0;
  std::string data;
};

// Reads the big-endian 16-bit value at offset i.
int Word(const std::string& d, size_t i) { return (uint8_t(d[i]) << 8) | uint8_t(d[i + 1]); }

// Only "*cW" parameter tokens count. Their first 12 bytes are taken as the header, with format,
// continuation and bits per pixel in bytes 0 to 2 and height, width and the two resolutions as
// words from byte 4. A shorter payload is flagged as a failure and skipped.
std::vector<Download> Downloads(const std::string& stream) {
  JobParse parse = kadu_test::ParseJob(stream);
  EXPECT_TRUE(parse.Clean()) << parse.ProblemText();
  std::vector<Download> out;
  for (const JobToken& t : parse.tokens) {
    if (t.kind != JobTokenKind::PclParam || t.Command() != "*cW") continue;
    Download d;
    EXPECT_GE(t.data.size(), 12u);
    if (t.data.size() < 12) continue;
    d.format = uint8_t(t.data[0]);
    d.continuation = uint8_t(t.data[1]);
    d.bitsPerPixel = uint8_t(t.data[2]);
    d.height = Word(t.data, 4);
    d.width = Word(t.data, 6);
    d.xres = Word(t.data, 8);
    d.yres = Word(t.data, 10);
    d.data = t.data.substr(12);
    out.push_back(d);
  }
  return out;
}

// Luminance of a red-in-low-byte colour. The weights sum to 256, so the shift keeps the result in
// 0..255; 0x808080 gives 128.
int Grey(uint32_t rgb) { return (77 * (rgb & 0xFF) + 151 * ((rgb >> 8) & 0xFF) + 28 * ((rgb >> 16) & 0xFF)) >> 8; }

// Reads pixel x of row y, most significant bit first.
bool Bit(const std::string& rows, int rowBytes, int x, int y) {
  return (uint8_t(rows[size_t(y * rowBytes + x / 8)]) >> (7 - x % 8)) & 1;
}

class Patterns : public kadu_test::VectorFixture {
 protected:
  // A 4 x 2 cell: thresholds 32 apart.
  const BYTE cellBits_[8] = {32, 96, 160, 224, 64, 128, 192, 255};
  // A 4 x 2 cell built from cellBits_.
  DitherCell cell_{4, 2, cellBits_};
};

// Selection and source transparency repeat nothing. Source mode 1 writes "0N" and mode 0 writes
// "1N". The pattern transparency cache holds the mode, not the command: modes 2 and 0 both write
// "1O" and each is sent. After PclForgetTransparency, mode 0 is sent again. The pattern ID is
// written every time.
TEST_F(Patterns, SelectionAndTransparencyAreCached) {
  PclSelectPattern(&pdev_, 4);
  PclSelectPattern(&pdev_, 4);
  PclSelectPattern(&pdev_, 0);
  EXPECT_EQ(Out(), E("\\e*v4T\\e*v0T"));
  PclSourceTransparency(&pdev_, 1);
  PclSourceTransparency(&pdev_, 1);
  PclSourceTransparency(&pdev_, 0);
  PclPatternTransparency(&pdev_, 1);
  PclPatternTransparency(&pdev_, 2);
  PclPatternTransparency(&pdev_, 0);  // another mode, the same command: sent
  EXPECT_EQ(Out(), E("\\e*v0N\\e*v1N\\e*v0O\\e*v1O\\e*v1O"));
  PclForgetTransparency(&pdev_);
  PclPatternTransparency(&pdev_, 0);
  EXPECT_EQ(Out(), E("\\e*v1O"));
  PclSetPatternId(&pdev_, 5);
  PclSetPatternId(&pdev_, 5);
  EXPECT_EQ(Out(), E("\\e*c5G\\e*c5G"));
}

// A 1200 dpi device states 600 unless true1200 is set. "\e*c14W" counts the 12 header bytes plus
// the 2 data bytes.
TEST_F(Patterns, HeaderStatesThePatternResolution) {
  struct Case {
    DWORD dpi;
    BOOL true1200;
    int stated;
  };
  const Case cases[] = {{300, FALSE, 300}, {600, FALSE, 600}, {1200, FALSE, 600}, {1200, TRUE, 1200}};
  const BYTE bits[2] = {0xF0, 0x0F};
  for (const Case& c : cases) {
    VectorSetDevice(&pdev_, c.dpi, c.true1200, FALSE);
    PclDownloadPattern(&pdev_, bits, 8, 2, 2, FALSE);
    std::string out = Out();
    EXPECT_EQ(out.substr(0, 6), E("\\e*c14W"));
    std::vector<Download> d = Downloads(out);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].format, 20);
    EXPECT_EQ(d[0].continuation, 0);
    EXPECT_EQ(d[0].bitsPerPixel, 1);
    EXPECT_EQ(uint8_t(out[6 + 3]), 0);  // reserved
    EXPECT_EQ(d[0].height, 2);
    EXPECT_EQ(d[0].width, 8);
    EXPECT_EQ(d[0].xres, c.stated) << c.dpi;
    EXPECT_EQ(d[0].yres, c.stated) << c.dpi;
    EXPECT_EQ(d[0].data, "\xF0\x0F");
  }
}

// The ID is the grey level: 0x808080 gives 128 and 0x818181 gives 129. Asking for the current one
// again writes nothing. The 4-pixel cell is repeated to 8 pixels, one byte a row, and a pixel is
// inked where the level lies below its threshold.
TEST_F(Patterns, GreyPatternIdIsTheGreyLevel) {
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x808080, &cell_));
  std::string first = Out();
  EXPECT_EQ(first.substr(0, 7), E("\\e*c128G"));
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x818181, &cell_));
  std::string second = Out();
  EXPECT_EQ(second.substr(0, 7), E("\\e*c129G"));
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x818181, &cell_));
  EXPECT_EQ(Out(), "");  // already the current pattern
  std::vector<Download> d = Downloads(first);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].width, 8);  // LCM(8, 4)
  EXPECT_EQ(d[0].height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Bit(d[0].data, 1, x, y), 128 < cellBits_[y * 4 + x % 4]) << x << "," << y;
    }
  }
}

// A value with its high byte set is no solid colour and is given mid-grey ID 127.
TEST_F(Patterns, NoSolidColourIsMidGrey) {
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0xFFFFFFFF, &cell_));
  EXPECT_EQ(Out().substr(0, 7), E("\\e*c127G"));
}

// The download writes "\e%0A" first because HP-GL/2 was active. It forgets the selected pattern,
// so the same selection of 4 is written again afterwards.
TEST_F(Patterns, GreyPatternLeavesHpgl2AndForgetsTheSelection) {
  PclSelectPattern(&pdev_, 4);
  GL2SetScreen(&pdev_, 0, 0);
  Out();
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x404040, &cell_));
  PclSelectPattern(&pdev_, 4);
  std::string out = Out();
  EXPECT_EQ(out.substr(0, 4), E("\\e%0A"));
  EXPECT_EQ(out.substr(out.size() - 5), E("\\e*v4T"));
}

// Without a halftone cell nothing is divided by zero: the pattern is one byte
// wide and one row high, black or white by the grey level.
TEST_F(Patterns, WithoutAHalftoneCell) {
  // Grey 0x20 inks the byte fully, 0xC0 leaves it clear, and a null cell behaves like the empty
  // one.
  const DitherCell empty{0, 0, nullptr};
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x202020, &empty));
  std::vector<Download> d = Downloads(Out());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].width, 8);
  EXPECT_EQ(d[0].height, 1);
  EXPECT_EQ(d[0].data, "\xFF");
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0xC0C0C0, nullptr));
  d = Downloads(Out());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].data, std::string(1, '\0'));

  const BYTE rows[3] = {0x80, 0x40, 0x20};
  const ULONG colors[2] = {0xFFFFFF, 0x808080};
  // A 3 x 3 brush of white and grey 0x808080, dithered with no cell: each grey pixel stays white.
  PatternBrush grey{3, 3, 1, kBrush1Bpp, rows, 2, colors, 6, nullptr, 0};
  EXPECT_TRUE(PatternFits(&grey, &empty));
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &grey, FALSE, &empty));
  d = Downloads(Out());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].width, 3);
  EXPECT_EQ(d[0].height, 3);
  // Grey 128 is not below the single threshold of 128: white.
  EXPECT_EQ(d[0].data, std::string(3, '\0'));
}

class BrushPatterns : public Patterns {
 protected:
  // The forward-diagonal hatch, 8 x 8, black on white.
  BYTE hatchRows_[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  ULONG blackOnWhite_[2] = {0xFFFFFF, 0x000000};
  PatternBrush Hatch(LONG style) { return PatternBrush{8, 8, 1, kBrush1Bpp, hatchRows_, 2, blackOnWhite_, style, nullptr, 0}; }
};

// A black-and-white hatch is sent under ID 256 with its rows unchanged.
TEST_F(BrushPatterns, BlackAndWhiteHatchIsDownloadedAsPattern256) {
  PatternBrush hatch = Hatch(2);
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  std::string out = Out();
  EXPECT_EQ(out.substr(0, 7), E("\\e*c256G"));
  std::vector<Download> d = Downloads(out);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].width, 8);
  EXPECT_EQ(d[0].height, 8);
  EXPECT_EQ(d[0].data, std::string(reinterpret_cast<const char*>(hatchRows_), 8));
}

// The held hatch is remembered by its style. Style 6 is not a hatch, so such a brush is downloaded
// on every call.
TEST_F(BrushPatterns, HatchHeldAsPattern256IsNotSentAgain) {
  PatternBrush hatch = Hatch(2);
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  Out();
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  EXPECT_EQ(Out(), "");
  // Another hatch style is sent.
  PatternBrush other = Hatch(3);
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &other, FALSE, &cell_));
  EXPECT_EQ(Downloads(Out()).size(), 1u);
  // So is a pattern brush that is no hatch, every time.
  PatternBrush plain = Hatch(6);
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &plain, FALSE, &cell_));
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &plain, FALSE, &cell_));
  EXPECT_EQ(Downloads(Out()).size(), 2u);
}

// A grey pattern in between makes its own ID current: the hatch, still held
// as pattern 256, must be named again before it is selected.
TEST_F(BrushPatterns, HatchIsMadeCurrentAgainAfterAGreyPattern) {
  // The hatch is not downloaded again; only ID 256 is named before the selection. The grey pattern
  // no longer counts as current, so it is downloaded again.
  PatternBrush hatch = Hatch(1);
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x808080, &cell_));
  PclSelectPattern(&pdev_, 4);
  Out();
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  PclSelectPattern(&pdev_, 4);
  EXPECT_EQ(Out(), E("\\e*c256G\\e*v4T"));
  // And the grey level is downloaded again when it is asked for next.
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x808080, &cell_));
  EXPECT_EQ(Downloads(Out()).size(), 1u);
}

// Period: LCM(4, 3) = 12 wide and LCM(2, 3) = 6 high. The 12 bits of a row fill two bytes, and the
// low nibble of the second byte must stay clear.
TEST_F(BrushPatterns, GreyBrushIsDitheredOnTheCommonPeriod) {
  // 3 x 3, 8 bits per pixel, three greys on white.
  const BYTE pixels[3 * 4] = {0, 1, 2, 0, 1, 2, 0, 0, 2, 0, 1, 0};
  const ULONG colors[3] = {0xFFFFFF, 0x606060, 0xA0A0A0};
  PatternBrush brush{3, 3, 4, kBrush8Bpp, pixels, 3, colors, 6, nullptr, 0};
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &brush, FALSE, &cell_));
  std::vector<Download> d = Downloads(Out());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].width, 12);  // LCM(4, 3)
  EXPECT_EQ(d[0].height, 6);  // LCM(2, 3)
  ASSERT_EQ(d[0].data.size(), 12u);  // rows padded to 2 bytes
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 12; ++x) {
      int grey = Grey(colors[pixels[(y % 3) * 4 + x % 3]]);
      EXPECT_EQ(Bit(d[0].data, 2, x, y), grey < cellBits_[(y % 2) * 4 + x % 4]) << x << "," << y;
    }
    EXPECT_EQ(uint8_t(d[0].data[size_t(y * 2 + 1)]) & 0x0F, 0) << "padding of row " << y;
  }
}

// Every format encodes black then white, and black-and-white brushes are repeated to a whole byte
// rather than dithered, giving 0xAA. The 1 bpp row holds indices 0 then 1, white then black, so
// its pattern is 0x55.
TEST_F(BrushPatterns, PixelFormats) {
  struct Case {
    ULONG format;
    std::vector<BYTE> row;  // two pixels: black then white
    ULONG colorCount;
  };
  const ULONG table[16] = {0xFFFFFF, 0x000000};
  const Case cases[] = {
      {kBrush1Bpp, {0x40}, 2},                                       // index 0 (white), 1 (black): reversed
      {kBrush4Bpp, {0x10}, 2},                                       // high nibble first
      {kBrush8Bpp, {1, 0}, 2},
      {kBrush16Bpp, {1, 0, 0, 0}, 2},
      {kBrush24Bpp, {0, 0, 0, 0xFF, 0xFF, 0xFF}, 0},                 // colours, red first
      {kBrush32Bpp, {0, 0, 0, 0x12, 0xFF, 0xFF, 0xFF, 0x34}, 0},     // the fourth byte is not colour
  };
  for (const Case& c : cases) {
    // Both page states are reset so each case is downloaded rather than matched against the
    // previous pattern.
    Gl2StateResetPage(&pdev_);
    PclStateResetPage(&pdev_);
    PatternBrush brush{2, 1, LONG(c.row.size()), c.format, c.row.data(), c.colorCount, table, 6, nullptr, 0};
    EXPECT_TRUE(DownloadBrushPattern(&pdev_, &brush, FALSE, &cell_)) << c.format;
    std::vector<Download> d = Downloads(Out());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].width, 8);  // black-and-white: LCM(8, 2)
    std::string expected = c.format == kBrush1Bpp ? "\x55" : "\xAA";
    EXPECT_EQ(d[0].data, expected) << "format " << c.format;
  }
}

// Where the mask is set the hatch bit is kept (row 1 is 0x40), and where it is clear the row is
// fully inked (row 2 is 0xFF). Without the mask, row 2 returns to the hatch's 0x20.
TEST_F(BrushPatterns, TransparentBrushInksWhereTheMaskIsClear) {
  const BYTE mask[8] = {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  PatternBrush hatch = Hatch(1);
  hatch.mask = mask;
  hatch.maskStride = 1;
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, TRUE, &cell_));
  std::vector<Download> d = Downloads(Out());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(uint8_t(d[0].data[1]), 0x40);
  EXPECT_EQ(uint8_t(d[0].data[2]), 0xFF);
  // The same hatch without the mask is another pattern: sent again.
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  d = Downloads(Out());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(uint8_t(d[0].data[2]), 0x20);
}

// Each piece repeats the 12-byte header, so 32767 carries 32755 data bytes. Two full pieces plus
// 4490 make 70000, and the last parameter is 4490 + 12 = 4502. Only the first piece has
// continuation 0.
TEST_F(BrushPatterns, LargePatternGoesInPieces) {
  // A mask 80 pixels wide and 7000 rows high: 70 000 bytes.
  std::vector<BYTE> mask(70000);
  // Varied byte values make dropped or reordered pieces show in the join.
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = BYTE(i * 7 + (i >> 9));
  PatternBrush brush{80, 7000, 10, kBrush1Bpp, mask.data(), 0, nullptr, 6, mask.data(), 10};
  EXPECT_TRUE(DownloadMonoPattern(&pdev_, &brush));
  std::string out = Out();
  std::vector<Download> d = Downloads(out);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_NE(out.find(E("\\e*c32767W")), std::string::npos);
  EXPECT_NE(out.find(E("\\e*c4502W")), std::string::npos);
  std::string joined;
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(d[i].continuation, i == 0 ? 0 : 1);
    EXPECT_EQ(d[i].width, 80);
    EXPECT_EQ(d[i].height, 7000);
    joined += d[i].data;
  }
  EXPECT_EQ(d[0].data.size(), 32755u);
  EXPECT_EQ(d[2].data.size(), 4490u);
  EXPECT_EQ(joined, std::string(mask.begin(), mask.end()));
}

// The 5-pixel mask is repeated to LCM(8, 5) = 40 pixels, five bytes a row. A mono download also
// clears the held hatch and sets the brush pattern ID.
TEST_F(BrushPatterns, MonoPatternWrapsTheMaskAtTheBrushWidth) {
  const BYTE mask[2] = {0xA0, 0x50};  // 5 wide: 10100, 01010
  PatternBrush brush{5, 2, 1, kBrush1Bpp, mask, 0, nullptr, 6, mask, 1};
  EXPECT_TRUE(DownloadMonoPattern(&pdev_, &brush));
  std::vector<Download> d = Downloads(Out());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].width, 40);
  EXPECT_EQ(d[0].height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 40; ++x) EXPECT_EQ(Bit(d[0].data, 5, x, y), Bit(std::string(mask, mask + 2), 1, x % 5, y));
  }
  EXPECT_EQ(pdev_.pcl.hatchIndex, kNoHatch);
  EXPECT_EQ(pdev_.pcl.patternId, kBrushPatternId);
}

// Width 0, no bits, a stride of one byte for 9 pixels, and a mono download without a mask all fail
// before writing anything.
TEST_F(BrushPatterns, UnusableBrushesWriteNothing) {
  PatternBrush empty = Hatch(1);
  empty.width = 0;
  EXPECT_FALSE(DownloadBrushPattern(&pdev_, &empty, FALSE, &cell_));
  PatternBrush noBits = Hatch(1);
  noBits.bits = nullptr;
  EXPECT_FALSE(DownloadBrushPattern(&pdev_, &noBits, FALSE, &cell_));
  PatternBrush shortRows = Hatch(1);
  shortRows.width = 9;  // needs two bytes a row, has one
  EXPECT_FALSE(DownloadBrushPattern(&pdev_, &shortRows, FALSE, &cell_));
  PatternBrush noMask = Hatch(1);
  EXPECT_FALSE(DownloadMonoPattern(&pdev_, &noMask));
  EXPECT_EQ(Out(), "");
}

// A failed allocation leaves nothing recorded as held, so the same hatch and the same grey are
// fully downloaded on the next try.
TEST_F(BrushPatterns, AllocationFailureLeavesNoClaimOnPattern256) {
  PatternBrush hatch = Hatch(4);
  kw::hooks::MemoryFailAt(1);
  EXPECT_FALSE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  kw::hooks::MemoryFailAt(0);
  Out();
  EXPECT_TRUE(DownloadBrushPattern(&pdev_, &hatch, FALSE, &cell_));
  EXPECT_EQ(Downloads(Out()).size(), 1u);
  kw::hooks::MemoryFailAt(1);
  EXPECT_FALSE(DownloadGreyPattern(&pdev_, 0x404040, &cell_));
  kw::hooks::MemoryFailAt(0);
  EXPECT_TRUE(DownloadGreyPattern(&pdev_, 0x404040, &cell_));
  EXPECT_EQ(Downloads(Out()).size(), 1u);
}

// The limit lies between 511 and 512 rows of 512 bits: 261 632 bits fit and 262 144 do not.
TEST_F(BrushPatterns, FitCheck) {
  PatternBrush hatch = Hatch(1);
  EXPECT_TRUE(PatternFits(&hatch, &cell_));
  // 512 x 512 black and white: 262 144 bits, over the limit.
  std::vector<BYTE> big(64 * 512, 0x0F);
  PatternBrush large{512, 512, 64, kBrush1Bpp, big.data(), 2, blackOnWhite_, 6, nullptr, 0};
  EXPECT_FALSE(PatternFits(&large, &cell_));
  PatternBrush justUnder{512, 511, 64, kBrush1Bpp, big.data(), 2, blackOnWhite_, 6, nullptr, 0};
  EXPECT_TRUE(PatternFits(&justUnder, &cell_));  // 261 632 bits
}

}  // namespace

namespace {

// With the model data's screen: darker greys ink a superset of the positions
// lighter ones do, and each pattern inks exactly the positions whose
// threshold lies above the grey level.
TEST_F(Patterns, GreyLevelsOnTheBuiltinScreen) {
  const kadu::DitherTable& table = kadu::BuiltinDitherTable();
  DitherCell cell{table.cellWidth, table.cellHeight, table.thresholds};
  std::string previous;
  // Steps of 17 run from 255 down to exactly 0, so black is the last level.
  for (int level = 255; level >= 0; level -= 17) {
    DWORD rgb = DWORD(level) * 0x010101;
    ASSERT_TRUE(DownloadGreyPattern(&pdev_, rgb, &cell));
    std::vector<Download> d = Downloads(Out());
    ASSERT_EQ(d.size(), 1u);
    int rowBytes = (d[0].width + 7) / 8;
    EXPECT_EQ(d[0].height, table.cellHeight);
    int inked = 0, expected = 0;
    for (int y = 0; y < d[0].height; ++y) {
      for (int x = 0; x < d[0].width; ++x) {
        bool ink = Bit(d[0].data, rowBytes, x, y);
        inked += ink;
        // Counts the positions whose threshold in the built-in table lies above the level.
        expected += level < table.thresholds[y * table.cellWidth + x % table.cellWidth];
        // Any position inked at the lighter level just before must also be inked now.
        if (!previous.empty() && Bit(previous, rowBytes, x, y)) {
          EXPECT_TRUE(ink) << level << " at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(inked, expected) << level;
    previous = d[0].data;
  }
  EXPECT_EQ(previous.find('\0'), std::string::npos);  // black: every position inked
}

}  // namespace
