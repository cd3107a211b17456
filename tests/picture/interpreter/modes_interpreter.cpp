// The same picture printed in raster graphics mode and in device mode gives
// the same page, as the public PCL interpreter renders both jobs; a grey ramp
// is a monotone halftone in both. Skipped, saying so, without gpcl6 on PATH.
#include <gtest/gtest.h>

#include <regex>

#include "tests/picture/picture_job.h"

namespace kadu_test {
namespace {

struct Bitmap {
  long width = 0, height = 0;
  std::string bits;  // P4 rows
  int At(long x, long y) const {
    long stride = (width + 7) / 8;
    return (uint8_t(bits[size_t(y * stride + x / 8)]) >> (7 - x % 8)) & 1;
  }
};

bool Rendered(const std::string& pbm, Bitmap* out) {
  std::ifstream in(pbm, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (!std::regex_search(d, m, std::regex("^P4\\s+(?:#[^\\n]*\\n\\s*)*(\\d+)\\s+(\\d+)\\s"))) return false;
  out->width = std::stol(m[1]);
  out->height = std::stol(m[2]);
  out->bits = d.substr(size_t(m.length(0)));
  return out->bits.size() >= size_t((out->width + 7) / 8 * out->height);
}

class Interpreter : public PictureJob {
 protected:
  void SetUp() override {
    if (std::system("command -v gpcl6 >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "gpcl6 is not on PATH: the interpreter check is skipped";
    PictureJob::SetUp();
  }
  Bitmap Render(const std::string& job) {
    std::string pbm = job + ".pbm";
    std::string cmd = "gpcl6 -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r600 -sOutputFile='" + pbm + "' '" + job +
                      "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    Bitmap b;
    EXPECT_TRUE(Rendered(pbm, &b));
    return b;
  }
};

TEST_F(Interpreter, BothModesGiveTheSamePageAndAMonotoneRamp) {
  Write("ramp.png", EncodePng(GreyRamp(300, 200)));
  std::string err;
  for (const char* mode : {"0", "1"})
    ASSERT_EQ(Print(std::string("--model J3100 --set wPrintMode=") + mode + " --image '" + Path("ramp.png") + "' -o '" +
                        Path(std::string("m") + mode + ".prn") + "'",
                    &err),
              0)
        << err;
  Bitmap device = Render(Path("m0.prn")), raster = Render(Path("m1.prn"));
  ASSERT_EQ(device.width, raster.width);
  ASSERT_EQ(device.height, raster.height);
  size_t differ = 0, total = size_t(device.width) * size_t(device.height);
  for (size_t i = 0; i < device.bits.size() && i < raster.bits.size(); ++i)
    differ += size_t(__builtin_popcount(uint8_t(device.bits[i]) ^ uint8_t(raster.bits[i])));
  EXPECT_LT(double(differ), 0.01 * double(total)) << differ << " of " << total;
  // Density across the ramp falls from black to white in both.
  for (const Bitmap* b : {&device, &raster}) {
    long top = -1, bottom = -1, left = b->width, right = 0;
    for (long y = 0; y < b->height; y += 4)
      for (long x = 0; x < b->width; x += 4)
        if (b->At(x, y)) {
          if (top < 0) top = y;
          bottom = y;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(top, 0);
    // The picture's right end is white: take its width from the aspect.
    long width = (bottom - top) * 3 / 2;
    double previous = 1.1;
    for (int band = 0; band < 12; ++band) {
      long x0 = left + width * band / 12, x1 = left + width * (band + 1) / 12;
      double black = 0, n = 0;
      for (long y = top; y < bottom; ++y)
        for (long x = x0; x < x1; ++x, ++n) black += b->At(x, y);
      double density = black / n;
      EXPECT_LE(density, previous + 0.01) << band;
      previous = density;
    }
  }
}

}  // namespace
}  // namespace kadu_test
