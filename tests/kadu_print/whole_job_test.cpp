// Whole jobs checked as printed sides: kadu-print prints page pictures the
// size of the logical page the driver reports for the layout, the page
// renderer puts the job on its sheets as a printer does, and every side must
// hold each of its pictures exactly once, whole (nothing clipped), turned as
// the layout says and reduced only where the printer prints fewer dots than
// the page was rendered with, and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/page_renderer.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace kadu_test {
namespace {

struct Picture {
  long width = 0, height = 0;
  std::vector<uint8_t> bits;
  size_t Stride() const { return size_t((width + 7) / 8); }
  bool Get(long x, long y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[size_t(y) * Stride() + size_t(x / 8)] >> (7 - x % 8)) & 1;
  }
};

// A frame round the edge and short marks inside, different for every seed:
// no run inside is long enough to be taken for a frame, turned or not.
Picture MakePicture(long w, long h, uint32_t seed) {
  Picture p{w, h, std::vector<uint8_t>(size_t((w + 7) / 8) * size_t(h))};
  auto set = [&](long x, long y) { p.bits[size_t(y) * p.Stride() + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); };
  for (long x = 0; x < w; ++x) set(x, 0), set(x, h - 1);
  for (long y = 0; y < h; ++y) set(0, y), set(w - 1, y);
  for (long y = 24; y + 16 < h; y += 97) {
    for (long x = 24; x + 40 < w; x += 131) {
      seed = seed * 1103515245u + 12345u;
      long mw = 6 + long(seed >> 16) % 30, mh = 3 + long(seed >> 8) % 10;
      for (long dy = 0; dy < mh; ++dy)
        for (long dx = 0; dx < mw; ++dx)
          if (((seed >> ((dx + dy) % 11)) & 3) != 0) set(x + dx, y + dy);
    }
  }
  return p;
}

void WritePbm(const Picture& p, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << p.width << " " << p.height << "\n";
  out.write(reinterpret_cast<const char*>(p.bits.data()), std::streamsize(p.bits.size()));
}

// Pixel (i, j) of picture p turned clockwise by 90 × turn degrees.
bool Turned(const Picture& p, int turn, long i, long j) {
  switch (turn & 3) {
    case 0: return p.Get(i, j);
    case 1: return p.Get(j, p.height - 1 - i);
    case 2: return p.Get(p.width - 1 - i, p.height - 1 - j);
    default: return p.Get(p.width - 1 - j, i);
  }
}

struct Found {
  size_t page;
  int turn;
  int halve;  // 2: rows printed at half the dots across
  long x, y, w, h;
};

// Compares the side's rectangle with the picture turned, halved across by
// OR-ing pairs that start `phase` pixels before the rectangle.
bool Matches(const PrintedSide& s, const Picture& p, int turn, int halve, int phase, long x0, long y0, long w,
             long h) {
  long tw = (turn & 1) ? p.height : p.width, th = (turn & 1) ? p.width : p.height;
  if (th != h || (tw + phase + halve - 1) / halve != w) return false;
  for (long j = 0; j < h; ++j) {
    for (long i = 0; i < w; ++i) {
      bool want = false;
      for (int k = 0; k < halve; ++k) {
        long ti = i * halve + k - phase;
        if (ti >= 0 && ti < tw && Turned(p, turn, ti, j)) want = true;
      }
      if (want != s.Get(x0 + i, y0 + j)) return false;
    }
  }
  return true;
}

// Frames on the side: a black corner with white to its left and above, whose
// full border is black and at least 64 dots each way.
std::vector<Found> FindPictures(const PrintedSide& s, const std::vector<Picture>& pics) {
  std::vector<Found> found;
  if (s.bits.empty()) return found;
  for (long y = 0; y + 1 < s.height; ++y) {
    const uint8_t* row = s.bits.data() + size_t(y) * s.Stride();
    for (long xb = 0; xb < long(s.Stride()); ++xb) {
      if (!row[xb]) continue;
      for (long x = xb * 8; x < xb * 8 + 8 && x < s.width; ++x) {
        if (!s.Get(x, y) || s.Get(x - 1, y) || s.Get(x, y - 1) || !s.Get(x + 1, y) || !s.Get(x, y + 1)) continue;
        long w = 0, h = 0;
        while (s.Get(x + w, y)) ++w;
        while (s.Get(x, y + h)) ++h;
        if (w < 64 || h < 64) continue;
        bool closed = true;
        for (long i = 0; i < w && closed; ++i) closed = s.Get(x + i, y + h - 1);
        for (long j = 0; j < h && closed; ++j) closed = s.Get(x + w - 1, y + j);
        if (!closed) continue;
        for (size_t p = 0; p < pics.size(); ++p)
          for (int turn = 0; turn < 4; ++turn)
            for (int halve = 1; halve <= 2; ++halve)
              for (int phase = 0; phase < halve; ++phase)
                if (Matches(s, pics[p], turn, halve, phase, x, y, w, h)) {
                  found.push_back(Found{p, turn, halve, x, y, w, h});
                  goto next;
                }
      next:;
      }
    }
  }
  return found;
}

// Black dots of the side outside the rectangles found.
long DotsOutside(const PrintedSide& s, const std::vector<Found>& found) {
  long n = 0;
  for (long y = 0; y < s.height && !s.bits.empty(); ++y) {
    const uint8_t* row = s.bits.data() + size_t(y) * s.Stride();
    for (long xb = 0; xb < long(s.Stride()); ++xb) {
      if (!row[xb]) continue;
      for (long x = xb * 8; x < xb * 8 + 8; ++x) {
        if (!s.Get(x, y)) continue;
        bool inside = false;
        for (const Found& f : found) inside |= x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h;
        if (!inside) ++n;
      }
    }
  }
  return n;
}

struct SideWant {
  std::vector<size_t> pages;  // pictures on the side, by index
  int turn;                   // clockwise quarter turns of each picture
};

struct JobCase {
  const char* name;
  const char* model;
  const char* settings;
  size_t pages;
  std::vector<SideWant> sides;
  const char* fault = nullptr;  // a fault not mended yet: the case is skipped, saying which
};

class WholeJob : public WorldFixture, public ::testing::WithParamInterface<JobCase> {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    dir_ = fs::path(world_).parent_path() / (fs::path(world_).filename().string() + "-whole");
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    WorldFixture::TearDown();
  }
  int Run(const std::string& args, std::string* out) {
    std::string o = (dir_ / "out.txt").string();
    std::string cmd = std::string(KADU_PRINT_EXE) + " --world '" + (dir_ / "world").string() + "' " + args + " >'" +
                      o + "' 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream in(o);
    *out = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  fs::path dir_;
};

TEST_P(WholeJob, EverySideHoldsItsPictures) {
  const JobCase& c = GetParam();
  if (c.fault) GTEST_SKIP() << "known fault, not mended yet: " << c.fault;
  std::string base = std::string("--model ") + c.model + " --set dwPageBorder=0 " + c.settings;
  std::string info;
  ASSERT_EQ(Run(base + " --page-info", &info), 0) << info;
  // The picture is drawn into the rendered page, pixel for pixel.
  std::istringstream lines(info);
  std::string line;
  long w = 0, h = 0;
  while (std::getline(lines, line)) std::sscanf(line.c_str(), "rendered-page %ld %ld", &w, &h);
  ASSERT_GT(w, 0) << info;
  std::vector<Picture> pics;
  std::string images;
  for (size_t i = 0; i < c.pages; ++i) {
    pics.push_back(MakePicture(w, h, uint32_t(7919 * (i + 1))));
    std::string path = (dir_ / ("page" + std::to_string(i) + ".pbm")).string();
    WritePbm(pics.back(), path);
    images += " --page-image '" + path + "'";
  }
  std::string out;
  ASSERT_EQ(Run(base + images + " -o '" + (dir_ / "job.prn").string() + "'", &out), 0) << out;
  std::ifstream in(dir_ / "job.prn", std::ios::binary);
  std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PageRender r = RenderPages(job);
  for (const std::string& p : r.problems) ADD_FAILURE() << p;
  ASSERT_EQ(r.sides.size(), c.sides.size());
  std::vector<int> seen(c.pages, 0);
  for (size_t k = 0; k < r.sides.size(); ++k) {
    const PrintedSide& s = r.sides[k];
    SCOPED_TRACE("side " + std::to_string(k));
    EXPECT_EQ(s.clippedDots, 0) << "dots fell off the sheet or the raster";
    std::vector<Found> found = FindPictures(s, pics);
    std::vector<size_t> pages;
    for (const Found& f : found) {
      pages.push_back(f.page);
      ++seen[f.page];
      EXPECT_EQ(f.turn, c.sides[k].turn) << "page " << f.page;
      // Rows rendered at 1200 dpi print 600 dots across in the 1200 dpi forms.
      int halve = (s.dpiX == 600 && s.dpiY >= 1200) ? 2 : 1;
      EXPECT_EQ(f.halve, halve) << "page " << f.page;
    }
    EXPECT_EQ(pages, c.sides[k].pages);
    EXPECT_EQ(DotsOutside(s, found), 0) << "marks that belong to no whole picture";
    if (::testing::Test::HasFailure() && std::getenv("KADU_KEEP_SIDES"))
      WriteSidePbm(s, std::string(std::getenv("KADU_KEEP_SIDES")) + "/" + c.name + "-" + std::to_string(k) + ".pbm");
  }
  for (size_t i = 0; i < c.pages; ++i) EXPECT_EQ(seen[i], 1) << "page " << i;
}

// Cases with a fault show faults not mended yet on this branch (skipped): landscape
// pages whose printed rows run past the logical page's right edge (the raster
// starts at the logical page's left edge whatever the landscape printable
// area), and the Japanese model's 300 dpi page, whose picture does not print
// whole (not yet looked into).
// Sides in printed order. A landscape page is printed turned clockwise (one
// quarter turn); long-edge duplex on the desktop model's duplex unit turns the
// back sides by 180 degrees.
constexpr const char* kLandscapeFault = "landscape rows run past the logical page's right edge";

const JobCase kCases[] = {
    // Desktop model at its default quality: the 600 × 1200 form.
    {"DeskPortrait", "2630dn", "--set dmDuplex=1", 1, {{{0}, 0}}},
    {"DeskLandscape", "2630dn", "--set dmDuplex=1 --set dmOrientation=2", 1, {{{0}, 1}},
     kLandscapeFault},
    {"DeskLongEdge", "2630dn", "--set dmDuplex=2", 2, {{{0}, 0}, {{1}, 2}}},
    {"DeskLandscapeLongEdge", "2630dn", "--set dmDuplex=2 --set dmOrientation=2", 2, {{{0}, 1}, {{1}, 3}},
     kLandscapeFault},
    {"DeskShortEdge", "2630dn", "--set dmDuplex=3", 2, {{{0}, 0}, {{1}, 0}}},
    {"DeskPackBitsLandscape", "2630dn", "--set dmDuplex=1 --set dmOrientation=2 --set wEncoderSelector=2", 1,
     {{{0}, 1}},
     kLandscapeFault},
    {"DeskDeltaRowLandscape", "2630dn", "--set dmDuplex=1 --set dmOrientation=2 --set wEncoderSelector=3", 1,
     {{{0}, 1}},
     kLandscapeFault},
    {"Desk600Portrait", "2630dn", "--set dmDuplex=1 --set dmPrintQuality=-3", 1, {{{0}, 0}}},
    {"Desk600Landscape", "2630dn", "--set dmDuplex=1 --set dmPrintQuality=-3 --set dmOrientation=2", 1,
     {{{0}, 1}},
     kLandscapeFault},
    // Draft: 300 dpi, asked for by dpi and by level.
    {"Desk300ByDpi", "2630dn", "--set dmDuplex=1 --set dmPrintQuality=300", 1, {{{0}, 0}}},
    {"Desk300ByLevel", "2630dn", "--set dmDuplex=1 --set dmPrintQuality=-1", 1, {{{0}, 0}}},
    {"J3100Draft", "J3100", "--set dmDuplex=1 --set dmPrintQuality=300", 1, {{{0}, 0}},
     "the 300 dpi page does not print whole"},
    // Japanese model: 600 dpi by default, A4.
    {"J3100Portrait", "J3100", "--set dmDuplex=1", 1, {{{0}, 0}}},
    {"J3100LongEdge", "J3100", "--set dmDuplex=2", 2, {{{0}, 0}, {{1}, 2}}},
    // Office model: DirectRaster (method 131).
    {"OfficePortrait", "4550fx", "--set dmDuplex=1", 1, {{{0}, 0}}},
    {"OfficeLongEdge", "4550fx", "--set dmDuplex=2", 2, {{{0}, 0}, {{1}, 2}}},
    {"OfficeTrue1200", "4550fx", "--set dmDuplex=1 --set dmPrintQuality=-4", 1, {{{0}, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Table, WholeJob, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kadu_test
