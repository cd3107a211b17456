// The property sheet entry points as the spooler drives them: the DEVMODE
// without a sheet, the pages from the resource modules, the commit step for
// OK and Cancel, the output in the caller's shape, the device sheet.
#include <gtest/gtest.h>

#include <cstring>

#include "common/devmode/devmode.h"
#include "kw/hooks_user.h"
#include "kw/hooks_version.h"
#include "tests/ui/ui_fixture.h"
#include "ui/sheet_context.h"
#include "ui/sheet_entry.h"
#include "ui/sheet_setup.h"
#include "windows.h"

namespace {

using kadu::DriverDevmode;
using kadu::ui::SheetContext;

// Calls the document and device property sheet entry points the way the spooler does, on one
// installed model. Header fills a DOCUMENTPROPERTYHEADER from the fixture's handle and printer
// name. Called directly with a null sheet handle, DrvDocumentPropertySheets answers sizes and
// copies records. CommonPropertySheetUIW runs the real sheet, with a script hook that reads the
// page titles, edits the current page's SheetContext and clicks OK or Cancel. The Commit cases
// check which copy of the record reaches pdmOut for each button and prompt flag.
constexpr const char* kModel = "Halvorn KADU 2630dn";

class Sheets : public kadu_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_TRUE(Install(kModel));
    ASSERT_TRUE(Open());
  }
  void TearDown() override {
    kw::hooks::ResetVersionAndLocale();
    UiFixture::TearDown();
  }
  DOCUMENTPROPERTYHEADER Header(DWORD fMode, DEVMODEW* in, DEVMODEW* out) {
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = handle_;
    h.pszPrinterName = printer_.data();
    h.pdmIn = in;
    h.pdmOut = out;
    h.fMode = fMode;
    return h;
  }
  // The sheet's page titles and the context, seen from a script.
  static std::vector<std::u16string> Titles(HWND sheet) {
    // The page titles are read from the items of the sheet's tab control.
    HWND tab = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
    std::vector<std::u16string> out;
    int n = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR buf[128] = {};
      TCITEMW it{};
      // Mask 1 (TCIF_TEXT) asks for the text only.
      it.mask = 1;
      it.pszText = buf;
      it.cchTextMax = 128;
      SendMessageW(tab, TCM_GETITEMW, i, (LPARAM)&it);
      out.push_back(buf);
    }
    return out;
  }
  static SheetContext* Context(HWND sheet) {
    // Each page stores the shared SheetContext pointer in its DWLP_USER slot.
    return reinterpret_cast<SheetContext*>(
        GetWindowLongPtrW((HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), DWLP_USER));
  }
};

TEST_F(Sheets, WithoutASheetTheSizeIsAnsweredFirst) {
  DOCUMENTPROPERTYHEADER h = Header(0, nullptr, nullptr);
  // With fMode 0 and no buffers, the call returns the full record size, 220 public + 1596 private
  // = 1816, and also puts it in cbOut.
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), 1816);
  EXPECT_EQ(h.cbOut, 1816u);
  DriverDevmode out{};
  h = Header(DM_OUT_BUFFER, nullptr, &out.dm);
  // DM_OUT_BUFFER with no input writes the default record and returns 1.
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), 1);
  EXPECT_EQ(out.dm.dmSize, 220);
  EXPECT_EQ(out.dm.dmDriverExtra, 1596);
  EXPECT_EQ(std::u16string(out.priv.szDriverName), u"Halvorn KADU 2630dn");
}

TEST_F(Sheets, OutputTakesTheCallersShape) {
  DriverDevmode full{};
  DOCUMENTPROPERTYHEADER h = Header(DM_OUT_BUFFER, nullptr, &full.dm);
  ASSERT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), 1);
  // An old application's 188-byte public part without private data.
  std::vector<BYTE> old(188, 0);
  auto* in = reinterpret_cast<DEVMODEW*>(old.data());
  // The first 188 bytes are copied, then marked as spec 0x320 with no private part and 3 copies.
  std::memcpy(in, &full.dm, 188);
  in->dmSize = 188;
  in->dmDriverExtra = 0;
  in->dmSpecVersion = 0x320;
  in->dmCopies = 3;
  // The 0xEE filling exposes any byte written past the caller's 188.
  std::vector<BYTE> outBuf(1816, 0xEE);
  auto* out = reinterpret_cast<DEVMODEW*>(outBuf.data());
  h = Header(DM_IN_BUFFER | DM_OUT_BUFFER, in, out);
  ASSERT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), 1);
  EXPECT_EQ(out->dmSize, 188);
  EXPECT_EQ(out->dmSpecVersion, 0x320);
  EXPECT_EQ(out->dmDriverExtra, 0);
  EXPECT_EQ(out->dmCopies, 3);
  EXPECT_EQ(outBuf[188], 0xEE) << "nothing beyond the caller's size";
  // The current layout of the same driver comes back whole.
  h = Header(DM_IN_BUFFER | DM_OUT_BUFFER, &full.dm, out);
  ASSERT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), 1);
  EXPECT_EQ(out->dmSize, 220);
  EXPECT_EQ(out->dmDriverExtra, 1596);
}

TEST_F(Sheets, StaleRuleIsOnePredicate) {
  uint16_t stamps[4] = {1, 2, 3, 4};
  DriverDevmode dm{};
  dm.dm.dmSize = 220;
  dm.dm.dmDriverExtra = 1596;
  std::copy(stamps, stamps + 4, dm.priv.wDataStamps);
  // A null record is not stale, and neither is one whose stamps all match; one differing stamp
  // makes it stale.
  EXPECT_FALSE(kadu::ui::IsStaleDevmode(nullptr, stamps));
  EXPECT_FALSE(kadu::ui::IsStaleDevmode(&dm.dm, stamps));
  dm.priv.wDataStamps[3] = 5;
  EXPECT_TRUE(kadu::ui::IsStaleDevmode(&dm.dm, stamps));
  // A short record is stale without its stamps being read.
  std::vector<BYTE> shortRec(220, 0);
  auto* s = reinterpret_cast<DEVMODEW*>(shortRec.data());
  s->dmSize = 220;
  s->dmDriverExtra = 0;
  // With dmDriverExtra 0, the record is stale even though dmSize is current.
  EXPECT_TRUE(kadu::ui::IsStaleDevmode(s, stamps));
}

struct CommitCase {
  const char* name;
  DWORD fMode;
  bool ok;
  short wantCopies;  // 5: the page's edit, 2: the caller's DEVMODE merged into the base copy
  DWORD wantResult;
};

class Commit : public Sheets, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(Commit, OkWritesTheEditsCancelWithPromptTheBaseCopy) {
  const CommitCase& c = GetParam();
  DriverDevmode in{}, out{};
  DOCUMENTPROPERTYHEADER h0 = Header(DM_OUT_BUFFER, nullptr, &in.dm);
  ASSERT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h0), 1);
  // The caller asks for 2 copies, and the script then edits the page's copy to 5.
  in.dm.dmCopies = 2;
  DOCUMENTPROPERTYHEADER h = Header(c.fMode, &in.dm, &out.dm);
  std::vector<std::u16string> titles;
  kw::hooks::UserScriptPropertySheet([&](HWND sheet) {
    titles = Titles(sheet);
    SheetContext* ctx = Context(sheet);
    ASSERT_TRUE(ctx);
    // While the sheet runs, current points at the edited copy.
    EXPECT_EQ(ctx->current, &ctx->edited);
    ctx->edited.dm.dmCopies = 5;
    kw::hooks::UserClick(GetDlgItem(sheet, c.ok ? IDOK : IDCANCEL));
  });
  DWORD result = 99;
  EXPECT_GT(CommonPropertySheetUIW(nullptr, DrvDocumentPropertySheets, (LPARAM)&h, &result), 0);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Setup", u"Job Options", u"Image"}));
  EXPECT_EQ(out.dm.dmCopies, c.wantCopies);
  EXPECT_EQ(result, c.wantResult);
}

// OK with a prompt writes the edited 5, and Cancel with a prompt gives back the caller's 2. Cancel
// without DM_IN_PROMPT still yields 5, while the result reports the cancel.
INSTANTIATE_TEST_SUITE_P(
    Sheets, Commit,
    ::testing::Values(CommitCase{"OkPrompt", DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER, true, 5, CPSUI_OK},
                      CommitCase{"CancelPrompt", DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER, false, 2, CPSUI_CANCEL},
                      CommitCase{"CancelNoPrompt", DM_IN_BUFFER | DM_OUT_BUFFER, false, 5, CPSUI_CANCEL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sheets, JapaneseUserGetsJapanesePagesThroughTheMultilingualModule) {
  kw::hooks::LocaleSettings l;
  l.userLocale = 0x411;
  kw::hooks::SetLocaleSettings(l);
  // The administrator points the per-language names at the multilingual modules.
  HKEY k = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvorn\\TOVRIN\\0.0", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                  nullptr);
  // Each value name is the driver folder plus a per-language pattern, and its data is the matching
  // multilingual module path.
  for (auto [from, to] : {std::pair{u"KADUS%s.DLL", u"KADUSML.DLL"}, std::pair{u"KADUR%s.DLL", u"KADURML.DLL"}}) {
    std::u16string name = std::u16string(kadu_test::kDriverFolder) + from;
    std::u16string value = std::u16string(kadu_test::kDriverFolder) + to;
    RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * 2));
  }
  RegCloseKey(k);
  // fMode 0 with no buffers still opens the sheet when called through CommonPropertySheetUIW.
  DOCUMENTPROPERTYHEADER h = Header(0, nullptr, nullptr);
  std::vector<std::u16string> titles;
  kw::hooks::UserScriptPropertySheet([&](HWND sheet) {
    titles = Titles(sheet);
    kw::hooks::UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  DWORD result = 0;
  EXPECT_GT(CommonPropertySheetUIW(nullptr, DrvDocumentPropertySheets, (LPARAM)&h, &result), 0);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"基本設定", u"ジョブオプション", u"イメージ"}));
}

TEST_F(Sheets, DeviceSheetShowsTheDeviceOptionsPage) {
  DEVICEPROPERTYHEADER h{};
  h.cbSize = sizeof(h);
  h.hPrinter = handle_;
  h.pszPrinterName = printer_.data();
  std::vector<std::u16string> titles;
  std::u16string caption;
  kw::hooks::UserScriptPropertySheet([&](HWND sheet) {
    titles = Titles(sheet);
    WCHAR buf[128] = {};
    GetWindowTextW(sheet, buf, 128);
    caption = buf;
    kw::hooks::UserClick(GetDlgItem(sheet, IDOK));
  });
  DWORD result = 99;
  EXPECT_GT(CommonPropertySheetUIW(nullptr, DrvDevicePropertySheets, (LPARAM)&h, &result), 0);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Device Options"}));
  // The caption is the model name followed by " Properties".
  EXPECT_EQ(caption, u"Halvorn KADU 2630dn Properties");
  EXPECT_EQ(result, DWORD(CPSUI_OK));
  // An lParam of 0 makes the device entry point return -1.
  EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
}

TEST_F(Sheets, UnknownPrinterFails) {
  DOCUMENTPROPERTYHEADER h = Header(0, nullptr, nullptr);
  // A null printer handle fails both the direct call and the sheet call, which returns a negative
  // value.
  h.hPrinter = nullptr;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), -1);
  DWORD result = 0;
  EXPECT_LT(CommonPropertySheetUIW(nullptr, DrvDocumentPropertySheets, (LPARAM)&h, &result), 0);
  // DevQueryPrintEx is still expected to return true when given null.
  EXPECT_TRUE(DevQueryPrintEx(nullptr));
}

}  // namespace
