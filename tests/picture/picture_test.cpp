// kadu-print --image: PNG reading (every colour type, alpha over white, the
// resolution), placement on the page, and whole jobs in both modes checked
// by the independent raster decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/picture/picture_job.h"
#include "tests/support/pcl_raster_decoder.h"
#include "tools/kadu-print/picture_pages.h"

namespace kadu_test {
namespace {

using kadu_print::DecodePng;
using kadu_print::PngPicture;

// A failed decode is recorded as a test failure with its reason, and the empty picture is still
// returned.
PngPicture Decode(const PngSpec& s) {
  std::vector<uint8_t> bytes = EncodePng(s);
  PngPicture p;
  std::string error;
  EXPECT_TRUE(DecodePng(bytes.data(), bytes.size(), &p, &error)) << error;
  return p;
}
// Bytes come back in memory order, blue, green, red, from row y at the picture's own stride.
std::vector<int> Pixel(const PngPicture& p, long x, long y) {
  const uint8_t* q = p.bgr.data() + y * p.stride + 3 * x;
  return {q[0], q[1], q[2]};
}

TEST(PngRead, EveryColourTypeBecomesBlueGreenRed) {
  PngSpec grey{2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200}, {}, 0};
  EXPECT_EQ(Pixel(Decode(grey), 1, 0), (std::vector<int>{200, 200, 200}));
  // Palette index 1 is the first pixel, RGB (0,0,255), so in BGR order it reads 255,0,0.
  PngSpec pal{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{255, 0, 0}, {0, 0, 255}}, 0};
  EXPECT_EQ(Pixel(Decode(pal), 0, 0), (std::vector<int>{255, 0, 0}));  // blue first
  PngSpec rgb{1, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30}, {}, 0};
  EXPECT_EQ(Pixel(Decode(rgb), 0, 0), (std::vector<int>{30, 20, 10}));
  // The second pixel is black with alpha 128. Over white it becomes 255·(255−128)/255 = 127 in
  // each channel.
  PngSpec rgba{2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 0, 0, 0, 0, 128}, {}, 0};
  PngPicture p = Decode(rgba);
  EXPECT_EQ(Pixel(p, 0, 0), (std::vector<int>{255, 255, 255}));  // transparent: white
  EXPECT_EQ(Pixel(p, 1, 0), (std::vector<int>{127, 127, 127}));  // half over white
  // The 16-bit sample 0x8000 keeps its high byte, 128. 11811 pixels per metre × 0.0254 gives about
  // 300 dpi.
  PngSpec deep{1, 1, PNG_COLOR_TYPE_GRAY, 16, {0x80, 0x00}, {}, 11811};
  p = Decode(deep);
  EXPECT_EQ(Pixel(p, 0, 0), (std::vector<int>{128, 128, 128}));
  EXPECT_NEAR(p.dpiX, 300.0, 0.1);
  EXPECT_EQ(p.stride % 4, 0);
}

TEST(PngRead, BadFilesGiveOneLineReasons) {
  std::vector<uint8_t> good = EncodePng(GreyRamp(16, 4));
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"not a PNG", {'P', '4', '\n', '1', ' ', '1', '\n', 0}},
               {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))}};
  for (auto& c : cases) {
    PngPicture p;
    std::string error;
    EXPECT_FALSE(DecodePng(c.bytes.data(), c.bytes.size(), &p, &error)) << c.what;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(PicturePlacement, FitsKeepingTheAspectOrKeepsItsOwnSize) {
  PngPicture p;
  p.width = 200;
  p.height = 100;
  // With no resolution the picture is fitted keeping its aspect: 200 × 100 scales by 24 to 4800 ×
  // 2400, inside the 4800 × 6000 area.
  RECTL r = kadu_print::PicturePlacement(p, 4800, 6000, 600, 600);
  EXPECT_EQ(r.right - r.left, 4800);
  EXPECT_EQ(r.bottom - r.top, 2400);
  p.dpiX = p.dpiY = 300;  // 2/3 inch by 1/3: 400 x 200 device pixels
  r = kadu_print::PicturePlacement(p, 4800, 6000, 600, 600);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 200);
  p.dpiX = p.dpiY = 10;  // 20 inches across: fitted
  r = kadu_print::PicturePlacement(p, 4800, 6000, 600, 600);
  EXPECT_EQ(r.right - r.left, 4800);
}

class PicturePrint : public PictureJob {};

// Black fraction of each of `bands` column bands of the rows.
std::vector<double> BandDensity(const std::vector<RasterRow>& rows, size_t widthPixels, int bands) {
  std::vector<double> black(size_t(bands), 0), total(size_t(bands), 0);
  for (const RasterRow& r : rows)
    for (size_t x = 0; x < widthPixels; ++x) {
      size_t b = x * size_t(bands) / widthPixels;
      total[b] += 1;
      if (x / 8 < r.size() && ((r[x / 8] >> (7 - x % 8)) & 1)) black[b] += 1;
    }
  for (int i = 0; i < bands; ++i) black[size_t(i)] /= total[size_t(i)] ? total[size_t(i)] : 1;
  return black;
}

TEST_F(PicturePrint, RasterModeRampIsAMonotoneHalftone) {
  Write("ramp.png", EncodePng(GreyRamp(256, 64)));
  std::string err;
  ASSERT_EQ(Print("--model J3100 --set wPrintMode=1 --image '" + Path("ramp.png") + "' -o '" + Path("r.prn") + "'", &err), 0)
      << err;
  std::string job = Read(Path("r.prn"));
  // Raster pages set no source width: rows as wide as the page allows.
  PclDecodeOptions options;
  // 1024 bytes are 8192 pixels, enough for the 4600-pixel-wide picture.
  options.defaultWidthBytes = 1024;
  PclRasterDecode d = DecodePclRaster(reinterpret_cast<const uint8_t*>(job.data()), job.size(), options);
  ASSERT_FALSE(d.images.empty());
  // The picture's rows: from the first row with black, as many as it is
  // high (4600 / 4 pixels), and its columns from the first black one.
  std::vector<RasterRow> all;
  for (const PclRasterImage& img : d.images) all.insert(all.end(), img.rows.begin(), img.rows.end());
  size_t first = 0, firstByte = SIZE_MAX;
  while (first < all.size() && std::all_of(all[first].begin(), all[first].end(), [](uint8_t b) { return b == 0; }))
    ++first;
  // 1100 rows stay inside the picture's 4600 / 4 = 1150 rows, starting at the first row with
  // black.
  ASSERT_LT(first + 1100, all.size());
  // firstByte becomes the leftmost byte holding black in any of these rows, and every row is cut
  // from there.
  for (size_t y = first; y < first + 1100; ++y)
    for (size_t i = 0; i < all[y].size(); ++i)
      if (all[y][i]) {
        firstByte = std::min(firstByte, i);
        break;
      }
  std::vector<RasterRow> rows;
  for (size_t y = first; y < first + 1100; ++y) rows.emplace_back(all[y].begin() + long(firstByte), all[y].end());
  std::vector<double> density = BandDensity(rows, 4600, 16);
  // The ramp runs from black at the left to white at the right, and no band may be denser than the
  // one before it by more than 0.01.
  EXPECT_GT(density.front(), 0.9);
  EXPECT_LT(density.back(), 0.1);
  for (size_t i = 1; i < density.size(); ++i) EXPECT_LE(density[i], density[i - 1] + 0.01) << i;
}

TEST_F(PicturePrint, DeviceModePrintsRasterImagesOfThePicture) {
  Write("ramp.png", EncodePng(GreyRamp(256, 64)));
  std::string err;
  ASSERT_EQ(Print("--model J3100 --set wPrintMode=0 --image '" + Path("ramp.png") + "' -o '" + Path("d.prn") + "'", &err), 0)
      << err;
  std::string job = Read(Path("d.prn"));
  PclRasterDecode d = DecodePclRaster(reinterpret_cast<const uint8_t*>(job.data()), job.size(), {});
  ASSERT_FALSE(d.images.empty());
  // gtest evaluates the streamed message only when the expectation fails, so front() is read only
  // when problems is non-empty.
  EXPECT_TRUE(d.diag.problems.empty()) << d.diag.problems.front();
  size_t rows = 0, bits = 0;
  for (const PclRasterImage& img : d.images) {
    rows += img.rows.size();
    for (const RasterRow& r : img.rows)
      for (uint8_t b : r) bits += size_t(__builtin_popcount(b));
  }
  EXPECT_GT(rows, 1000u);
  EXPECT_GT(bits, 0u);
}

TEST_F(PicturePrint, AnUnreadablePictureIsOneLineAndNoOutput) {
  // The file is the PNG signature followed by three zero bytes, with no chunks.
  Write("bad.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0});
  std::string err;
  EXPECT_EQ(Print("--image '" + Path("bad.png") + "' -o '" + Path("x.prn") + "'", &err), 1);
  EXPECT_NE(err.find("is not a usable PNG file"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("x.prn")));
  // --image with no argument exits with 2, apart from the 1 given for an unreadable picture.
  EXPECT_EQ(Print("--image", &err), 2);
}

}  // namespace
}  // namespace kadu_test
