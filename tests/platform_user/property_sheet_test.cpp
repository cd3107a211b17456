// Property sheets: pages made on first activation, the activation veto, apply
// to every created page in page order, reset on Cancel, and the common
// property sheet host's calls of a driver's sheet function.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kw/hooks_user.h"
#include "windows.h"

namespace {

// What the pages saw, as "page:event" lines.
std::vector<std::string> g_events;
// A page whose PSN_KILLACTIVE answers TRUE (stays), or whose PSN_APPLY
// answers PSNRET_INVALID.
int g_vetoPage = -1, g_invalidApplyPage = -1;

// Turns a notification code into the word used in the event lines. Any other code becomes "other".
std::string Code(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_HELP: return "help";
    case PSN_QUERYCANCEL: return "querycancel";
    default: return "other";
  }
}

// On WM_INITDIALOG, lParam points at the page's PROPSHEETPAGEW, whose lParam is the page index.
// The index is stored in DWLP_USER so later notifications know their page. Each notification logs
// an event, places its answer in DWLP_MSGRESULT and returns TRUE.
INT_PTR CALLBACK PageProc(HWND h, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    int page = int(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
    SetWindowLongPtrW(h, DWLP_USER, page);
    g_events.push_back(std::to_string(page) + ":init");
    return TRUE;
  }
  if (msg == WM_NOTIFY) {
    auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
    int page = int(GetWindowLongPtrW(h, DWLP_USER));
    std::string e = std::to_string(page) + ":" + Code(n->hdr.code);
    // A nonzero lParam on PSN_APPLY marks an apply that closes the sheet (OK). Zero marks Apply
    // Now.
    if (n->hdr.code == PSN_APPLY) e += n->lParam ? "(close)" : "(now)";
    g_events.push_back(e);
    LONG_PTR r = 0;
    // TRUE from PSN_KILLACTIVE keeps the page active. PSNRET_INVALID from PSN_APPLY keeps the
    // sheet open.
    if (n->hdr.code == PSN_KILLACTIVE && page == g_vetoPage) r = TRUE;
    if (n->hdr.code == PSN_APPLY && page == g_invalidApplyPage) r = PSNRET_INVALID;
    SetWindowLongPtrW(h, DWLP_MSGRESULT, r);
    return TRUE;
  }
  return FALSE;
}

UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEW* p) {
  // Any message other than ADDREF or CREATE is logged as "release".
  const char* what = msg == PSPCB_ADDREF ? "addref" : msg == PSPCB_CREATE ? "create" : "release";
  g_events.push_back(std::to_string(p->lParam) + ":" + what);
  // Returning 1 lets the page's creation go ahead.
  return 1;
}

// Builds an in-memory little-endian DLGTEMPLATE: a header with a font, then one auto-checkbox
// item.
struct PageTemplate {
  std::vector<BYTE> b;
  void Word(WORD w) {
    // The low byte comes first.
    b.push_back(BYTE(w));
    b.push_back(BYTE(w >> 8));
  }
  void Dword(DWORD d) {
    Word(WORD(d));
    Word(WORD(d >> 16));
  }
  void Sz(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    Word(0);
  }
  // The header holds the style, extended style, item count 1, x 0, y 0, cx 200 and cy 150.
  PageTemplate() {
    Dword(WS_CHILD | DS_CONTROL | DS_SETFONT);
    Dword(0);
    Word(1);  // one control
    Word(0);
    Word(0);
    Word(200);
    Word(150);
    Word(0);  // no menu
    Word(0);  // the dialog class
    Sz(u"");
    // The point size 8 and the face name follow because DS_SETFONT is set.
    Word(8);
    Sz(u"MS Shell Dlg");
    while (b.size() % 4) b.push_back(0);
    // The item starts on a DWORD boundary. It holds the style, extended style, rectangle
    // 10,10,80,10 and id 100. 0xFFFF then 0x80 names the predefined button class by atom, followed
    // by the text "Option" and a 0 for no creation data.
    Dword(WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX);
    Dword(0);
    Word(10);
    Word(10);
    Word(80);
    Word(10);
    Word(100);
    Word(0xFFFF);
    Word(0x80);
    Sz(u"Option");
    Word(0);
  }
};

// Resets the user hooks and the page globals before each test. TearDown expects no unscripted user
// interaction to remain.
class PropertySheet : public ::testing::Test {
 protected:
  PageTemplate tpl_;
  // The titles live in the fixture, so each pszTitle pointer stays valid while the sheet runs.
  std::vector<std::u16string> titles_{u"One", u"Two", u"Three"};
  void SetUp() override {
    kw::hooks::UserReset();
    g_events.clear();
    g_vetoPage = g_invalidApplyPage = -1;
  }
  void TearDown() override {
    EXPECT_TRUE(kw::hooks::UserUnscripted().empty());
    kw::hooks::UserReset();
  }
  // Builds page i from the fixture's template. Only page 0 has help, and lParam carries the index
  // that PageProc and PageCallback log.
  HPROPSHEETPAGE Page(int i) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof(p);
    p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_USECALLBACK | (i == 0 ? PSP_HASHELP : 0);
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(tpl_.b.data());
    p.pszTitle = titles_[size_t(i)].c_str();
    p.pfnDlgProc = PageProc;
    p.pfnCallback = PageCallback;
    p.lParam = i;
    return CreatePropertySheetPageW(&p);
  }
  // Creates three pages and registers the script that runs while the sheet is shown. It then
  // returns PropertySheetW's result.
  INT_PTR Run(kw::hooks::DialogAction script) {
    std::vector<HPROPSHEETPAGE> pages{Page(0), Page(1), Page(2)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    h.pszCaption = u"Printer";
    h.nPages = 3;
    h.phpage = pages.data();
    kw::hooks::UserScriptPropertySheet(std::move(script));
    // Events logged while the pages were made are dropped, so only the sheet's own sequence is
    // compared.
    g_events.clear();
    return PropertySheetW(&h);
  }
};

HWND Current(HWND sheet) { return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

TEST_F(PropertySheet, PagesAreCreatedOnFirstActivationAndOkAppliesEveryCreatedPage) {
  INT_PTR r = Run([](HWND sheet) {
    g_events.push_back("tab 2");
    SendMessageW(sheet, PSM_SETCURSEL, 2, 0);
    g_events.push_back("ok");
    kw::hooks::UserClick(GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(r, 1);
  // Page 1 is never activated, so it appears only as released. The current page loses activation
  // first, then every created page applies in page order.
  std::vector<std::string> want{"0:create", "0:init", "0:setactive", "tab 2",     "0:killactive",
                                "2:create", "2:init", "2:setactive", "ok",        "2:killactive",
                                "0:apply(close)",     "2:apply(close)",            "0:release",
                                "1:release",          "2:release"};
  EXPECT_EQ(g_events, want) << "page 1 was never shown: no init, no apply, but released";
}

TEST_F(PropertySheet, KillActiveVetoKeepsThePageAndStopsOk) {
  g_vetoPage = 0;
  INT_PTR r = Run([](HWND sheet) {
    // Page 0 vetoes PSN_KILLACTIVE, so the selection change returns FALSE.
    EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
    HWND first = Current(sheet);
    // A click on the second tab is refused too.
    HWND tab = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
    RECT rc;
    GetClientRect(tab, &rc);
    // The click lands in the tab strip at half its width. It must also leave the current page in
    // place.
    kw::hooks::UserClickAt(tab, rc.right / 2, 8);
    EXPECT_EQ(Current(sheet), first);
    kw::hooks::UserClick(GetDlgItem(sheet, IDOK));
    EXPECT_TRUE(IsWindow(sheet)) << "OK is refused while the page is invalid";
    // With the veto cleared, Cancel can close the sheet. Page 0 gets a reset and no apply.
    g_vetoPage = -1;
    kw::hooks::UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(r, 0);
  // No event line may contain "1:init", because page 1 was never created.
  for (const std::string& e : g_events) EXPECT_EQ(e.find("1:init"), std::string::npos);
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "0:reset"), g_events.end());
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "0:apply(close)"), 0);
}

TEST_F(PropertySheet, InvalidApplyShowsThatPageAndKeepsTheSheetOpen) {
  g_invalidApplyPage = 1;
  INT_PTR r = Run([](HWND sheet) {
    // Visiting page 1 creates it, and going back to page 0 means OK applies both pages. Page 1
    // answers PSNRET_INVALID, so the sheet stays open and shows page 1.
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
    kw::hooks::UserClick(GetDlgItem(sheet, IDOK));
    ASSERT_TRUE(IsWindow(sheet));
    EXPECT_EQ(GetWindowLongPtrW(Current(sheet), DWLP_USER), 1);
    g_invalidApplyPage = -1;
    kw::hooks::UserClick(GetDlgItem(sheet, IDOK));
  });
  // The second OK, with no invalid page left, closes the sheet with result 1.
  EXPECT_EQ(r, 1);
}

TEST_F(PropertySheet, ChangedEnablesApplyAndCancelAfterApplyReportsChanges) {
  INT_PTR r = Run([](HWND sheet) {
    HWND apply = GetDlgItem(sheet, ID_PSAPPLY);
    EXPECT_FALSE(IsWindowEnabled(apply));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDHELP))) << "page 0 has help";
    // PSM_CHANGED with the page's window enables Apply. Clicking Apply logs "apply(now)" and
    // disables it again.
    SendMessageW(sheet, PSM_CHANGED, (WPARAM)Current(sheet), 0);
    EXPECT_TRUE(IsWindowEnabled(apply));
    kw::hooks::UserClick(apply);
    EXPECT_FALSE(IsWindowEnabled(apply));
    SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDHELP))) << "page 1 has none";
    kw::hooks::UserClick(GetDlgItem(sheet, IDCANCEL));
  });
  // Cancel after an Apply still returns 1. The sheet ends with a reset of both created pages in
  // order, then the release of all three.
  EXPECT_EQ(r, 1) << "changes were applied before Cancel";
  std::vector<std::string> tail(g_events.end() - 5, g_events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"0:reset", "1:reset", "0:release", "1:release", "2:release"}));
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "0:apply(now)"), g_events.end());
}

// The common property sheet host, driving a driver's sheet function.
std::vector<std::string> g_reasons;
// When set, INIT returns -1 and the host shows no sheet.
bool g_failInit = false;
// -5 means DESTROY reports nothing. Any other value is passed to CPSFUNC_SET_RESULT during
// DESTROY.
LONG_PTR g_reported = -5;
// Set by the test so that DriverSheets can build its page from the template.
PageTemplate* g_tpl = nullptr;

// The host calls this with a Reason. INIT adds one page through pfnComPropSheet and stores
// UserData 77, which DESTROY logs. Any unhandled reason returns -1.
LONG CALLBACK DriverSheets(PROPSHEETUI_INFO* info, LPARAM lp) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_reasons.push_back("init");
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof(p);
      p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
      p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(g_tpl->b.data());
      p.pszTitle = u"Setup";
      p.pfnDlgProc = PageProc;
      HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
      EXPECT_TRUE(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)h, 0));
      info->UserData = 77;
      return g_failInit ? -1 : 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
      // The title is static, so its storage outlives this call for a host that reads pTitle later.
      static std::u16string title = u"K2630";
      hdr->pTitle = title.data();
      // The flags ask for no Apply button and a "Properties" caption, which the script checks as
      // "K2630 Properties".
      hdr->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      g_reasons.push_back("header");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      g_reasons.push_back("result " + std::to_string(reinterpret_cast<SETRESULT_INFO*>(lp)->Result));
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      g_reasons.push_back("destroy " + std::to_string(info->UserData));
      // Reporting a result during DESTROY replaces the host's own result. In the third case that
      // gives 0 instead of CPSUI_OK.
      if (g_reported != -5) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, g_reported);
      return 1;
    default: return -1;
  }
}

TEST_F(PropertySheet, HostCallsTheDriverInTheSpoolersOrder) {
  PageTemplate tpl;
  g_tpl = &tpl;
  struct Case {
    bool ok;
    LONG_PTR reported;
    std::vector<std::string> reasons;
    DWORD result;
  } cases[] = {
      {true, -5, {"init", "header", "result 1", "destroy 77"}, CPSUI_OK},
      {false, -5, {"init", "header", "destroy 77"}, CPSUI_CANCEL},
      {true, 0, {"init", "header", "result 1", "destroy 77"}, 0},
  };
  // OK yields SET_RESULT 1 and CPSUI_OK. Cancel yields no SET_RESULT and CPSUI_CANCEL. A reported
  // 0 becomes the result.
  for (const Case& c : cases) {
    g_reasons.clear();
    g_reported = c.reported;
    kw::hooks::UserScriptPropertySheet([&](HWND sheet) {
      WCHAR caption[64] = {};
      GetWindowTextW(sheet, caption, 64);
      EXPECT_EQ(std::u16string(caption), u"K2630 Properties");
      EXPECT_FALSE(GetDlgItem(sheet, ID_PSAPPLY)) << "no Apply button";
      kw::hooks::UserClick(GetDlgItem(sheet, c.ok ? IDOK : IDCANCEL));
    });
    DWORD result = 99;
    // A shown sheet makes the call return a positive value and fill in the result.
    EXPECT_GT(CommonPropertySheetUIW(nullptr, DriverSheets, 0, &result), 0);
    EXPECT_EQ(g_reasons, c.reasons);
    EXPECT_EQ(result, c.result);
  }
  // A failed INIT: no sheet, the pages it added are freed, a failure result.
  g_reasons.clear();
  g_failInit = true;
  DWORD result = 99;
  // A failed INIT makes the call return a negative value, with no other reason called.
  EXPECT_LT(CommonPropertySheetUIW(nullptr, DriverSheets, 0, &result), 0);
  EXPECT_EQ(g_reasons, (std::vector<std::string>{"init"}));
  g_failInit = false;
  // The globals are reset so they cannot leak into later tests.
  g_reported = -5;
}

}  // namespace
