// Bytes of whole jobs printed by kadu-print where the printer language fixes
// them: the page header's text length, the sheet announced in the job
// header for landscape pages, and the device job's input window reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace kadu_test {
namespace {

struct BytesCase {
  const char* name;
  const char* args;
  const char* want;     // must occur in the job
  const char* notWant;  // must not occur (empty: no check)
};

class JobBytes : public WorldFixture, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(JobBytes, AsThePrinterLanguageSays) {
  const BytesCase& c = GetParam();
  std::string out = world_ + "-job.prn";
  std::string cmd = std::string(KADU_PRINT_EXE) + " --world '" + world_ + "-w' " + c.args + " -o '" + out +
                    "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(out, std::ios::binary);
  std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  fs::remove(out, ec);
  fs::remove_all(world_ + "-w", ec);
  EXPECT_NE(job.find(c.want), std::string::npos) << c.want;
  if (*c.notWant) {
    EXPECT_EQ(job.find(c.notWant), std::string::npos) << c.notWant;
  }
}

// Device mode writes the page size sequence at every sheet, raster mode in
// the header (6/4 × the text length, its own step) and at pages after a
// reset of the setup; the device job shows the page header's form.
INSTANTIATE_TEST_SUITE_P(
    Table, JobBytes,
    ::testing::Values(
        BytesCase{"LetterPageHeaderTextLength", "--set wPrintMode=0 --set dmPaperSize=1", "2a1s6d1e64F",
                  "6d1e96F"},
        BytesCase{"A4PageHeaderTextLength", "--set wPrintMode=0 --set dmPaperSize=9", "6d1e68F", "6d1e102F"},
        BytesCase{"RasterHeaderKeepsItsOwnStep", "--set wPrintMode=1 --set dmPaperSize=9", "\x1b&l26a6d1e102F", ""},
        BytesCase{"LandscapeA4AnnouncesTheSheet", "--set dmPaperSize=9 --set dmOrientation=2",
                  "@PJL SET QELXDIMENSIONMILLIMETER=210\n@PJL SET QELYDIMENSIONMILLIMETER=297\n", ""},
        BytesCase{"PortraitA4AnnouncesTheSheet", "--set dmPaperSize=9 --set dmOrientation=1",
                  "@PJL SET QELXDIMENSIONMILLIMETER=210\n@PJL SET QELYDIMENSIONMILLIMETER=297\n", ""},
        BytesCase{"DeviceTrailerResetsTheInputWindow", "--set wPrintMode=0",
                  "\x1b%0BIW;\x1b%0A\x1b" "E\x1b%-12345X@PJL\r\n@PJL RDYMSG", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kadu_test
