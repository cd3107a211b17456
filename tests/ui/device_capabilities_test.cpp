// DrvDeviceCapabilities on the three example models: every index, the
// finisher and tray filters, the free-size row, user papers and the
// country's ready medium.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/devmode/devmode.h"
#include "kw/hooks_version.h"
#include "kw/wide.h"
#include "kw/world.h"
#include "tests/ui/ui_fixture.h"
#include "ui/device_capabilities.h"
#include "ui/ui_state.h"
#include "windows.h"

namespace {

using kadu::DriverDevmode;

// Runs the capabilities queries against each of the three models listed here, with one test
// instance per model. SetUp installs and opens the model so that Ask can pass the fixture's handle
// and printer name to DrvDeviceCapabilities. Words and Names use the two-call pattern: a null
// buffer for the count, then a buffer of that size. Default builds the driver's default record so
// that expected answers can be read from its private fields, and several tests pass a changed copy
// of it to see how finisher and tray settings filter the lists. TearDown restores the locale that
// the media test changes.
const char* const kModels[] = {"Halvorn KADU 2630dn", "Halvorn KADU 4550fx", "Halvorn KADU J3100"};

class Capabilities : public kadu_test::UiFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // An ASSERT in SetUp ends the test before its body runs, and Open needs the model that Install
    // has just added.
    ASSERT_TRUE(Install(GetParam()));
    ASSERT_TRUE(Open());
  }
  void TearDown() override {
    // The locale hook is process-wide, so it is reset before the base teardown; otherwise the
    // locale set in MediaReadyFollowsTheCountry would carry into the next instance.
    kw::hooks::ResetVersionAndLocale();
    UiFixture::TearDown();
  }
  DWORD Ask(WORD index, void* out = nullptr, const DEVMODEW* dm = nullptr) {
    // The driver entry point takes a non-const DEVMODEW, so the read-only record is cast for the
    // call.
    return DrvDeviceCapabilities(handle_, printer_.data(), index, out, const_cast<DEVMODEW*>(dm));
  }
  std::vector<WORD> Words(WORD index, const DEVMODEW* dm = nullptr) {
    // A null output buffer returns only the count, and -1 means the index is refused; the second
    // call must write the same count it reported.
    DWORD n = Ask(index, nullptr, dm);
    EXPECT_NE(n, DWORD(-1));
    std::vector<WORD> out(n);
    EXPECT_EQ(Ask(index, out.data(), dm), n);
    return out;
  }
  std::vector<std::u16string> Names(WORD index, size_t chars, const DEVMODEW* dm = nullptr) {
    DWORD n = Ask(index, nullptr, dm);
    // Each name fills a fixed slot of chars WCHARs (64 for papers, 24 for bins), so name i starts
    // at i * chars; the extra zero ends the last slot.
    std::vector<WCHAR> buf(n * chars + 1, 0);
    EXPECT_EQ(Ask(index, buf.data(), dm), n);
    std::vector<std::u16string> out;
    for (DWORD i = 0; i < n; ++i) out.emplace_back(buf.data() + i * chars);
    return out;
  }
  DriverDevmode Default() {
    DriverDevmode dm{};
    EXPECT_TRUE(kadu::BuildDefaultDevmode(&dm, printer_.c_str(), handle_));
    return dm;
  }
};

TEST_P(Capabilities, FixedAnswers) {
  // DC_SIZE 220 and DC_EXTRA 1596 are the public and private parts of the record, 1816 bytes
  // together. The -1 rows, including the bare numbers 34 and 1000, are indexes the driver refuses.
  struct Row {
    WORD index;
    DWORD want;
  } rows[] = {
      {DC_SIZE, 220},          {DC_EXTRA, 1596},         {DC_VERSION, 0x401},      {DC_DRIVER, 0x500},
      {DC_EMF_COMPLIANT, 1},   {DC_COLORDEVICE, 0},      {DC_NUP, 0},              {DC_PRINTRATEUNIT, 1},
      {DC_COLLATE, 1},         {DC_FILEDEPENDENCIES, 0}, {DC_BINADJUST, DWORD(-1)}, {DC_DATATYPE_PRODUCED, DWORD(-1)},
      {DC_MANUFACTURER, DWORD(-1)}, {DC_MODEL, DWORD(-1)}, {DC_PERSONALITY, DWORD(-1)}, {DC_PRINTERMEM, DWORD(-1)},
      {34, DWORD(-1)},         {1000, DWORD(-1)},
  };
  for (const Row& r : rows) EXPECT_EQ(Ask(r.index), r.want) << "index " << r.index;
  DriverDevmode dm = Default();
  EXPECT_EQ(Ask(DC_FIELDS), dm.dm.dmFields);
  // Orientation follows wLandDirect: 90 when it is set, 270 when it is zero.
  EXPECT_EQ(Ask(DC_ORIENTATION), dm.priv.wLandDirect ? 90u : 270u);
  // Duplex reads bit 0x8 of wDeviceOptions and staple reads bit 0x1, and each is answered as 0 or
  // 1.
  EXPECT_EQ(Ask(DC_DUPLEX), (dm.priv.wDeviceOptions & 0x8) ? 1u : 0u);
  EXPECT_EQ(Ask(DC_STAPLE), (dm.priv.wDeviceOptions & 0x1) ? 1u : 0u);
  // Manual duplex limits copies to 1; otherwise the limit is 999.
  EXPECT_EQ(Ask(DC_COPIES), dm.priv.wManualDuplex ? 1u : 999u);
  EXPECT_GT(Ask(DC_PRINTRATE), 0u);
  EXPECT_EQ(Ask(DC_PRINTRATE), Ask(DC_PRINTRATEPPM));
  DWORD tt = Ask(DC_TRUETYPE);
  EXPECT_TRUE(tt == 1 || tt == 15);
  DWORD minExt = Ask(DC_MINEXTENT), maxExt = Ask(DC_MAXEXTENT);
  // The low word holds the width and the high word the length, and the minimum must lie below the
  // maximum in both.
  EXPECT_LT(LOWORD(minExt), LOWORD(maxExt));
  EXPECT_LT(HIWORD(minExt), HIWORD(maxExt));
  // Only empty[0] starts as 'x', so a zero there proves that a terminator was written even though
  // the answer is 0.
  WCHAR empty[64] = {u'x'};
  EXPECT_EQ(Ask(DC_FILEDEPENDENCIES, empty), 0u);
  EXPECT_EQ(empty[0], 0) << "an empty string is written";
}

TEST_P(Capabilities, PaperAnswersAgreeAndLeaveOutTheFreeSizeRow) {
  std::vector<WORD> papers = Words(DC_PAPERS);
  ASSERT_FALSE(papers.empty());
  // Paper 264 is the free-size row, and it must never be offered.
  EXPECT_EQ(std::count(papers.begin(), papers.end(), 264), 0);
  EXPECT_EQ(Ask(DC_PAPERSIZE), papers.size());
  std::vector<std::u16string> names = Names(DC_PAPERNAMES, 64);
  ASSERT_EQ(names.size(), papers.size());
  for (const auto& n : names) EXPECT_FALSE(n.empty());
  std::vector<POINT> sizes(papers.size());
  // Sizes come back in tenths of a millimetre, so A4 is 2100 x 2970.
  Ask(DC_PAPERSIZE, sizes.data());
  for (size_t i = 0; i < papers.size(); ++i) {
    if (papers[i] == 9) {
      EXPECT_EQ(sizes[i].x, 2100);
      EXPECT_EQ(sizes[i].y, 2970);
      EXPECT_EQ(names[i], u"A4 (210 x 297 mm)");
    }
    if (papers[i] == 8) {
      // Either 4200 or 4201 is accepted, to allow for rounding when A3 is derived.
      EXPECT_GE(sizes[i].y, 4200) << "A3, scaled up when the row holds A4";
      EXPECT_LE(sizes[i].y, 4201);
    }
    if (papers[i] == 12) {
      EXPECT_EQ(sizes[i].x, 2570);
    }
    if (papers[i] == 82) {
      // Paper 82 is reported with its width at least as large as its length.
      EXPECT_GE(sizes[i].x, sizes[i].y);
    }
  }
  // With the finisher installed the three answers still agree.
  DriverDevmode dm = Default();
  // Bit 0x1 is the same bit that DC_STAPLE reads. The finisher may drop papers, but the three
  // counts must still match so that callers can index them together.
  dm.priv.wDeviceOptions |= 0x1;
  DWORD withFinisher = Ask(DC_PAPERS, nullptr, &dm.dm);
  EXPECT_EQ(Ask(DC_PAPERSIZE, nullptr, &dm.dm), withFinisher);
  EXPECT_EQ(Ask(DC_PAPERNAMES, nullptr, &dm.dm), withFinisher);
  EXPECT_LE(withFinisher, papers.size());
  // Only the 4550fx model must keep at least one paper when the finisher is set.
  if (std::string(GetParam()).find("4550") != std::string::npos) {
    EXPECT_GT(withFinisher, 0u) << "the finisher model's A4 goes to every bin";
  }
  EXPECT_NE(withFinisher, DWORD(-1));
}

TEST_P(Capabilities, BinsFollowTheInstalledTrays) {
  DriverDevmode dm = Default();
  std::vector<WORD> all = Words(DC_BINS);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(Names(DC_BINNAMES, 24).size(), all.size());
  // When bin 7 is offered at all, it must lead the list.
  if (std::count(all.begin(), all.end(), 7)) {
    EXPECT_EQ(all.front(), 7) << "automatic first";
  }
  dm.priv.wSourceOptions = 2;  // two optional trays
  std::vector<WORD> two = Words(DC_BINS, &dm.dm);
  // With two optional trays, bins 261 and 262 must be absent.
  EXPECT_EQ(std::count(two.begin(), two.end(), 261), 0);
  EXPECT_EQ(std::count(two.begin(), two.end(), 262), 0);
  dm.priv.wSourceOptions = 0;
  std::vector<WORD> none = Words(DC_BINS, &dm.dm);
  // With no optional trays, every bin from 258 to 262 is gone, and fewer trays never yield more
  // bins.
  for (WORD c : {258, 259, 260, 261, 262}) EXPECT_EQ(std::count(none.begin(), none.end(), c), 0) << c;
  EXPECT_LE(none.size(), two.size());
}

TEST_P(Capabilities, ResolutionsAscendDistinct) {
  DWORD n = Ask(DC_ENUMRESOLUTIONS);
  if (n == DWORD(-1)) return;  // the model's default is a DMRES level
  // Two LONGs per resolution: x, then y.
  std::vector<LONG> pairs(2 * n);
  Ask(DC_ENUMRESOLUTIONS, pairs.data());
  for (DWORD i = 0; i < n; ++i) {
    // Each resolution has equal x and y, and the strict ascent also rules out duplicates.
    EXPECT_EQ(pairs[2 * i], pairs[2 * i + 1]);
    if (i) {
      EXPECT_LT(pairs[2 * (i - 1)], pairs[2 * i]);
    }
  }
}

TEST_P(Capabilities, MediaReadyFollowsTheCountry) {
  struct Case {
    LCID locale;
    const char16_t* want;
  } cases[] = {{0x409, u"Letter"}, {0x407, u"A4"}};
  for (const Case& c : cases) {
    kw::hooks::LocaleSettings l;
    l.userLocale = c.locale;
    kw::hooks::SetLocaleSettings(l);
    WCHAR name[64] = {};
    EXPECT_EQ(Ask(DC_MEDIAREADY, name), 1u);
    EXPECT_EQ(std::u16string(name), c.want);
  }
}

TEST_P(Capabilities, UserPapersInsideTheExtentsAreOffered) {
  // The ini path is mapped into the test world, and its folder is created so that
  // WritePrivateProfileStringW can write there.
  std::string ini = kw::WorldMapPath(kadu::ui::Process().iniPath);
  std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
  DWORD maxExt = Ask(DC_MAXEXTENT), minExt = Ask(DC_MINEXTENT);
  // The width and length are the midpoints of the extents, rounded down to a whole millimetre. For
  // example, a minimum of 900 and a maximum of 2970 give 3870 / 20 = 193, so 1930.
  int w = (LOWORD(minExt) + LOWORD(maxExt)) / 20 * 10, l = (HIWORD(minExt) + HIWORD(maxExt)) / 20 * 10;
  std::u16string flyer = u"Flyer," + kw::Widen(std::to_string(w)) + u"," + kw::Widen(std::to_string(l)) + u",0,0";
  // Huge is 1 mm wider than the maximum extent, so it must be filtered out.
  std::u16string big = u"Huge," + kw::Widen(std::to_string(LOWORD(maxExt) + 10)) + u",3000,0,0";
  const char16_t* ini16 = kadu::ui::Process().iniPath.c_str();
  // numDefine claims 3 entries, but only Paper300 and Paper301 get values.
  WritePrivateProfileStringW(u"UserDefPaper", u"numDefine", u"3", ini16);
  // The process keeps its user paper list while "UpdateNo" stays the same:
  // each world's list gets a number of its own.
  static int update = 100;
  // The counter is static, so it keeps growing (101, 102, 103) across the three instances run in
  // one process.
  WritePrivateProfileStringW(u"UserDefPaper", u"UpdateNo", kw::Widen(std::to_string(++update)).c_str(), ini16);
  WritePrivateProfileStringW(u"UserDefPaper", u"PaperEntry", u"300,301,302,", ini16);
  WritePrivateProfileStringW(u"UserDefPaper", u"Paper300", flyer.c_str(), ini16);
  WritePrivateProfileStringW(u"UserDefPaper", u"Paper301", big.c_str(), ini16);
  // Paper302 has no value: not a paper.
  std::vector<WORD> papers = Words(DC_PAPERS);
  EXPECT_EQ(std::count(papers.begin(), papers.end(), 300), 1);
  EXPECT_EQ(std::count(papers.begin(), papers.end(), 301), 0) << "larger than the maximum extent";
  EXPECT_EQ(std::count(papers.begin(), papers.end(), 302), 0) << "an empty entry is not offered";
  std::vector<std::u16string> names = Names(DC_PAPERNAMES, 64);
  // For example, 1930 becomes "193.0": the display shows whole millimetres followed by ".0".
  auto mm = [](int v) { return kw::Widen(std::to_string(v / 10)) + u".0"; };
  // User papers follow the built-in ones, so Flyer is the last name.
  EXPECT_EQ(names.back(), u"Flyer " + mm(w) + u" x " + mm(l) + u"mm");
}

// The instance name is the text after the last space, for example "2630dn".
INSTANTIATE_TEST_SUITE_P(Models, Capabilities, ::testing::ValuesIn(kModels), [](const auto& info) {
  std::string n = info.param;
  return n.substr(n.rfind(' ') + 1);
});

}  // namespace
