// The window layer against the documented Windows behaviour: creation and
// destruction order, focus messages, dialogs from templates, control state
// and notification order, scripted modal loops and pictures of windows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kw/dialog_template.h"
#include "kw/hooks_user.h"
#include "windows.h"

namespace {

using kw::hooks::LoggedMessage;

// Keeps every message id that reaches a window of the test class, in arrival order, then passes
// the message on to DefWindowProcW so default handling still runs; the list is a function-local
// static, and each test clears it in SetUp.
struct Recorder {
  static std::vector<UINT>& Messages() {
    static std::vector<UINT> m;
    return m;
  }
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Messages().push_back(msg);
    return DefWindowProcW(h, msg, wp, lp);
  }
};

// Notifications a dialog procedure received, as (control, code) pairs.
std::vector<std::pair<int, int>> g_commands;
// WM_NOTIFY codes that reach RecordingDlg, read from the NMHDR the lParam points to; SetUp and
// some tests clear it before the action they check.
std::vector<UINT> g_notifies;
// Logs each WM_COMMAND as (control id, notification code); OK and Cancel also end the dialog with
// their own id, which becomes the result of a modal run; WM_INITDIALOG returns TRUE and everything
// else FALSE, so default dialog handling still applies.
INT_PTR CALLBACK RecordingDlg(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) {
    g_commands.emplace_back(LOWORD(wp), HIWORD(wp));
    if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(h, LOWORD(wp));
    return TRUE;
  }
  if (msg == WM_NOTIFY) g_notifies.push_back(((NMHDR*)lp)->code);
  if (msg == WM_INITDIALOG) return TRUE;
  (void)h;
  return FALSE;
}

// Builds a classic DLGTEMPLATE in memory.
struct TemplateBuilder {
  // Template bytes in little-endian order: Word writes the low byte first, and Dword writes the
  // low word first.
  std::vector<BYTE> b;
  void Word(WORD w) { b.push_back(BYTE(w)); b.push_back(BYTE(w >> 8)); }
  void Dword(DWORD d) { Word(WORD(d)); Word(WORD(d >> 16)); }
  // Writes each UTF-16 unit as one WORD, then a zero WORD as the terminator.
  void Sz(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    Word(0);
  }
  // Pads with zero bytes up to a 4-byte boundary, where each item must start.
  void Align() { while (b.size() % 4) b.push_back(0); }
  // Writes the header: the style always includes DS_SETFONT so that the point size and face name
  // follow the title; then extended style 0, the item count, position 0,0, the size, no menu, the
  // default class, the title, and 8 points; count must equal the number of Item calls made
  // afterwards.
  TemplateBuilder(DWORD style, WORD count, short cx, short cy, const char16_t* title) {
    Dword(style | DS_SETFONT);
    Dword(0);
    Word(count);
    Word(0); Word(0); Word(WORD(cx)); Word(WORD(cy));
    Word(0); Word(0); Sz(title);
    Word(8); Sz(u"MS Shell Dlg");
  }
  // Adds WS_CHILD and WS_VISIBLE to every item; 0xFFFF followed by atom names a predefined class
  // by ordinal; the final zero WORD says the item carries no creation data.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char16_t* text) {
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(WORD(x)); Word(WORD(y)); Word(WORD(cx)); Word(WORD(cy)); Word(id);
    Word(0xFFFF); Word(atom);
    Sz(text);
    Word(0);
  }
};

// Every test starts from reset hook state and empty recordings; TearDown fails the test if any
// dialog or message box ran without a script.
class UserLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::hooks::UserReset();
    g_commands.clear();
    g_notifies.clear();
    Recorder::Messages().clear();
  }
  void TearDown() override {
    EXPECT_TRUE(kw::hooks::UserUnscripted().empty());
    kw::hooks::UserReset();
  }
  // A dialog with a push button, two auto radio buttons, an auto check box,
  // a number edit, a drop-down list and a list box.
  std::vector<BYTE> Template() {
    // Eight items follow, matching the count given here; WS_GROUP on 101 opens the radio group
    // that 102 joins, and WS_GROUP on 103 starts a new group, so the check box stays out of the
    // radio group.
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU, 8, 200, 120, u"Test");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 100, 50, 14, IDOK, 0x80, u"OK");
    t.Item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 60, 10, 101, 0x80, u"One");
    t.Item(BS_AUTORADIOBUTTON, 10, 22, 60, 10, 102, 0x80, u"Two");
    t.Item(BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 10, 36, 60, 10, 103, 0x80, u"Check");
    t.Item(ES_NUMBER | WS_BORDER | WS_TABSTOP, 10, 50, 40, 12, 104, 0x81, u"12");
    t.Item(CBS_DROPDOWNLIST | WS_TABSTOP, 80, 10, 80, 60, 105, 0x85, u"");
    t.Item(LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 80, 40, 80, 40, 106, 0x83, u"");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 80, 100, 50, 14, IDCANCEL, 0x80, u"Cancel");
    return t.b;
  }
};

// Sixteen extra window bytes make index 8 the last full pointer-sized slot (bytes 8 to 15), so the
// read at index 16 must fail.
TEST_F(UserLayer, CreationAndDestructionFollowTheDocumentedOrder) {
  // cbWndExtra is 16, so every window of this class gets 16 extra bytes for SetWindowLongPtrW and
  // GetWindowLongPtrW.
  WNDCLASSEXW wc{sizeof wc, 0, Recorder::Proc, 0, 16, nullptr, nullptr, nullptr, nullptr, nullptr, u"KwRec", nullptr};
  ASSERT_NE(RegisterClassExW(&wc), 0);
  // The class name is already taken, so RegisterClassExW returns 0.
  EXPECT_EQ(RegisterClassExW(&wc), 0) << "a second registration of the same name fails";
  HWND top = CreateWindowExW(0, u"KwRec", u"top", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(top);
  // WM_NCCREATE, then WM_CREATE, then WM_SIZE, then WM_MOVE; nothing else is recorded for a hidden
  // pop-up.
  EXPECT_EQ(Recorder::Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  // For a WS_CHILD window, the HMENU argument is its control id, so GetDlgItem(top, 7) finds it.
  HWND child = CreateWindowExW(0, u"KwRec", u"c", WS_CHILD, 5, 5, 10, 10, top, (HMENU)7, nullptr, nullptr);
  EXPECT_EQ(GetDlgItem(top, 7), child);
  EXPECT_EQ(GetParent(child), top);
  // Extra bytes and subclassing.
  EXPECT_EQ(SetWindowLongPtrW(child, 8, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(child, 8), 0x1234);
  EXPECT_EQ(GetWindowLongPtrW(child, 16), 0) << "index past the extra bytes";
  // Checks the error code left by the failed read at index 16.
  EXPECT_EQ(GetLastError(), 1413u);
  // Cleared so that only the messages from destruction are compared.
  Recorder::Messages().clear();
  DestroyWindow(top);
  // WM_DESTROY parent first, WM_NCDESTROY children first.
  EXPECT_EQ(Recorder::Messages(), (std::vector<UINT>{WM_DESTROY, WM_DESTROY, WM_NCDESTROY,
                                                     WM_NCDESTROY}));
  // Destroying the parent also destroyed the child.
  EXPECT_FALSE(IsWindow(child));
  // Succeeds only because no window of the class is left.
  EXPECT_TRUE(UnregisterClassW(u"KwRec", nullptr));
}

TEST_F(UserLayer, FocusMovesWithKillThenSet) {
  auto tpl = Template();
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
  ASSERT_TRUE(dlg);
  HWND a = GetDlgItem(dlg, 104), b = GetDlgItem(dlg, 105);
  SetFocus(a);
  // SetFocus(a) already produced notifications, so they are cleared to isolate the move from a to
  // b.
  g_commands.clear();
  kw::hooks::UserLogStart(dlg, true);
  SetFocus(b);
  auto log = kw::hooks::UserLogTake();
  std::vector<std::pair<HWND, UINT>> focus;
  for (auto& m : log)
    if (m.message == WM_KILLFOCUS || m.message == WM_SETFOCUS) focus.emplace_back(m.hwnd, m.message);
  EXPECT_EQ(focus, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  // The edit reports losing focus before the combo reports gaining it, both as WM_COMMAND to the
  // dialog.
  EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{104, EN_KILLFOCUS}, {105, CBN_SETFOCUS}}));
  // A disabled window cannot take the focus; disabling the focused one drops it.
  EnableWindow(a, FALSE);
  EXPECT_EQ(SetFocus(a), nullptr);
  EnableWindow(b, FALSE);
  // b held the focus, so disabling it leaves no window focused.
  EXPECT_EQ(GetFocus(), nullptr);
  DestroyWindow(dlg);
}

TEST_F(UserLayer, DialogUnitsComeFromTheTemplateFont) {
  auto tpl = Template();
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
  ASSERT_TRUE(dlg);
  // 4 by 8 dialog units map to one horizontal and one vertical base unit in pixels, so r.right and
  // r.bottom scale every template size.
  RECT r{0, 0, 4, 8};
  MapDialogRect(dlg, &r);
  EXPECT_GT(r.right, 3);
  EXPECT_GT(r.bottom, 10);
  RECT client;
  GetClientRect(dlg, &client);
  // The 200 by 120 template size should equal MulDiv(size, base, 4 or 8), for example 200 x 7 / 4
  // = 350 pixels if r.right is 7.
  EXPECT_EQ(client.right, MulDiv(200, r.right, 4));
  EXPECT_EQ(client.bottom, MulDiv(120, r.bottom, 8));
  RECT ok;
  GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
  // The OK button spans x 140 to 190 in dialog units; each edge is mapped on its own and the width
  // is their difference, so it is compared the same way.
  EXPECT_EQ(ok.right - ok.left, MulDiv(190, r.right, 4) - MulDiv(140, r.right, 4));
  DestroyWindow(dlg);
}

// One action on a fresh dialog, with the WM_COMMAND pairs it must produce in order; what labels
// the failure.
struct NotifyCase {
  const char* what;
  std::function<void(HWND dlg)> act;
  std::vector<std::pair<int, int>> commands;
};

TEST_F(UserLayer, ControlsNotifyInTheDocumentedOrder) {
  const NotifyCase cases[] = {
      {"edit WM_SETTEXT", [](HWND d) { SetDlgItemTextW(d, 104, u"5"); }, {{104, EN_UPDATE}, {104, EN_CHANGE}}},
      {"edit refuses a letter when numeric",
       [](HWND d) {
         // Typing focuses the edit, which gives EN_SETFOCUS; the letter is refused by ES_NUMBER,
         // so no EN_UPDATE or EN_CHANGE follows.
         kw::hooks::UserType(GetDlgItem(d, 104), u"a");
       },
       {{104, EN_SETFOCUS}}},
      {"combo CB_SETCURSEL sends nothing", [](HWND d) { SendDlgItemMessageW(d, 105, CB_SETCURSEL, 1, 0); }, {}},
      {"combo chosen by a user",
       [](HWND d) { kw::hooks::UserSelect(GetDlgItem(d, 105), 2); },
       {{105, CBN_SETFOCUS}, {105, CBN_DROPDOWN}, {105, CBN_SELCHANGE}, {105, CBN_SELENDOK}, {105, CBN_CLOSEUP}}},
      {"list box chosen by a user", [](HWND d) { kw::hooks::UserSelect(GetDlgItem(d, 106), 1); },
       {{106, LBN_SETFOCUS}, {106, LBN_SELCHANGE}}},
      {"check box clicked", [](HWND d) { kw::hooks::UserClick(GetDlgItem(d, 103)); }, {{103, BN_CLICKED}}},
  };
  auto tpl = Template();
  // Each case gets its own dialog, so selections and text from one case cannot affect the next.
  for (const auto& c : cases) {
    HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
    ASSERT_TRUE(dlg);
    // Both lists get three entries, so the indexes 2 and 1 chosen below exist.
    for (const char16_t* s : {u"A4", u"Letter", u"Legal"}) {
      SendDlgItemMessageW(dlg, 105, CB_ADDSTRING, 0, (LPARAM)s);
      SendDlgItemMessageW(dlg, 106, LB_ADDSTRING, 0, (LPARAM)s);
    }
    // No control starts focused, so an action that focuses a control must report its SETFOCUS
    // first.
    SetFocus(nullptr);
    g_commands.clear();
    c.act(dlg);
    EXPECT_EQ(g_commands, c.commands) << c.what;
    DestroyWindow(dlg);
  }
}

TEST_F(UserLayer, ControlsKeepTheirState) {
  auto tpl = Template();
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
  ASSERT_TRUE(dlg);
  // Radio group: clicking the second clears the first.
  kw::hooks::UserClick(GetDlgItem(dlg, 101));
  // 101 and 102 share one group (WS_GROUP is only on 101), so the auto radio button clears the
  // other one.
  kw::hooks::UserClick(GetDlgItem(dlg, 102));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 101), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 1u);
  // Number edit: digits typed are kept, the limit holds.
  HWND e = GetDlgItem(dlg, 104);
  // Limits the edit to 3 characters.
  SendMessageW(e, EM_LIMITTEXT, 3, 0);
  SetWindowTextW(e, u"");
  // The x is refused by ES_NUMBER and 3 fills the limit, so 4 and 5 are dropped: the text becomes
  // "123".
  kw::hooks::UserType(e, u"12x345");
  BOOL ok = FALSE;
  EXPECT_EQ(GetDlgItemInt(dlg, 104, &ok, FALSE), 123u);
  EXPECT_TRUE(ok);
  // Drop-down list.
  HWND cb = GetDlgItem(dlg, 105);
  // CB_ADDSTRING returns the zero-based index; this combo is empty here and has no CBS_SORT, so
  // entries go on in insertion order.
  EXPECT_EQ(SendMessageW(cb, CB_ADDSTRING, 0, (LPARAM)u"A4"), 0);
  EXPECT_EQ(SendMessageW(cb, CB_ADDSTRING, 0, (LPARAM)u"B5"), 1);
  // Index 5 is past the two entries: CB_ERR is returned and no item is selected afterwards.
  EXPECT_EQ(SendMessageW(cb, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  SendMessageW(cb, CB_SETCURSEL, 1, 0);
  WCHAR buf[16];
  // A drop-down list shows the text of its selected item.
  GetWindowTextW(cb, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"B5");
  DestroyWindow(dlg);
}

TEST_F(UserLayer, TrackbarAndUpDownOnTheirLimits) {
  // A count of 0 with no Item calls gives an empty dialog; the controls are created by hand below.
  TemplateBuilder t(WS_POPUP, 0, 100, 40, u"");
  std::vector<BYTE> tpl = t.b;
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
  ASSERT_TRUE(dlg);
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 0, 40, 20, dlg, (HMENU)10, nullptr, nullptr);
  // UDS_SETBUDDYINT makes the up-down write its position into the buddy edit as text, which the
  // check on "1" relies on.
  HWND ud = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | UDS_SETBUDDYINT, 40, 0, 16, 20, dlg, (HMENU)11,
                            nullptr, nullptr);
  SendMessageW(ud, UDM_SETBUDDY, (WPARAM)edit, 0);
  // Range 0 to 2, with the position already at the top, 2.
  SendMessageW(ud, UDM_SETRANGE32, 0, 2);
  SendMessageW(ud, UDM_SETPOS32, 0, 2);
  g_commands.clear();
  g_notifies.clear();
  // y 2 lies in the upper half of the 20-pixel-high control; UDN_DELTAPOS is still sent, but the
  // position stays at 2.
  kw::hooks::UserClickAt(ud, 8, 2);  // up, already at the top
  EXPECT_EQ(g_notifies, (std::vector<UINT>{UDN_DELTAPOS}));
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 2);
  // y 18 lies in the lower half, so the position drops from 2 to 1.
  kw::hooks::UserClickAt(ud, 8, 18);  // down
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 1);
  WCHAR buf[8];
  GetWindowTextW(edit, buf, 8);
  EXPECT_EQ(std::u16string(buf), u"1");

  HWND tb = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD, 0, 20, 100, 20, dlg, (HMENU)12, nullptr, nullptr);
  // MAKELPARAM(min, max) sets the range 0 to 10.
  SendMessageW(tb, TBM_SETRANGE, 0, MAKELPARAM(0, 10));
  SendMessageW(tb, TBM_SETPOS, TRUE, 15);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 10) << "clamped to the range";
  kw::hooks::UserLogStart(dlg, false);
  // One right-arrow key must reach the dialog as WM_HSCROLL with TB_LINEDOWN, then TB_ENDTRACK.
  kw::hooks::UserKey(tb, VK_RIGHT);
  auto log = kw::hooks::UserLogTake();
  std::vector<WORD> codes;
  for (auto& m : log)
    if (m.message == WM_HSCROLL) codes.push_back(LOWORD(m.wParam));
  EXPECT_EQ(codes, (std::vector<WORD>{TB_LINEDOWN, TB_ENDTRACK}));
  DestroyWindow(dlg);
}

TEST_F(UserLayer, ModalDialogRunsItsScriptAndUnscriptedOnesAreRecorded) {
  auto tpl = Template();
  // The script runs inside the modal loop; the click on OK ends the dialog through RecordingDlg's
  // EndDialog, so the run returns IDOK.
  kw::hooks::UserScriptDialog(0, [](HWND d) {
    kw::hooks::UserClick(GetDlgItem(d, 103));
    kw::hooks::UserClick(GetDlgItem(d, IDOK));
  });
  INT_PTR r = DialogBoxIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
  EXPECT_EQ(r, IDOK);
  // The OK click is the last notification, after the check box click.
  EXPECT_EQ(g_commands.back(), (std::pair<int, int>{IDOK, BN_CLICKED}));
  // The script was used by the first run; this run has none, so it returns IDCANCEL and is
  // recorded as "dialog 0".
  r = DialogBoxIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(kw::hooks::UserUnscripted(), std::vector<std::string>{"dialog 0"});
  // A message box without a script answers IDNO to MB_YESNO and adds a second record.
  EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"Q", MB_YESNO), IDNO);
  EXPECT_EQ(kw::hooks::UserUnscripted().size(), 2u);
  kw::hooks::UserReset();  // the records above were expected
  // The scripted text "Sure" is enough to match the message "Sure?".
  kw::hooks::UserScriptMessageBox(u"Sure", IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"Q", MB_YESNO), IDYES);
}

TEST_F(UserLayer, WindowsPaintIntoPictures) {
  auto tpl = Template();
  HWND dlg = CreateDialogIndirectParamW(nullptr, (LPCDLGTEMPLATEW)tpl.data(), nullptr, RecordingDlg, 0);
  ASSERT_TRUE(dlg);
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // The picture covers the whole window with its frame, as the size checks show, stored row by row
  // as 32-bit pixels.
  ASSERT_TRUE(kw::hooks::UserCapture(dlg, &w, &h, &px));
  RECT wr;
  GetWindowRect(dlg, &wr);
  EXPECT_EQ(w, wr.right - wr.left);
  EXPECT_EQ(h, wr.bottom - wr.top);
  // The caption bar is dark blue, the face is button grey, and the OK
  // button's text left dark pixels inside the button.
  EXPECT_EQ(px[size_t(8) * w + w / 2], 0x0A246Au);
  RECT ok;
  GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
  int dark = 0;
  // Converts the button rectangle from screen to window-relative pixels and shrinks it by 3 on
  // each side to skip the border; a pixel counts as dark when its low byte is below 0x60.
  for (int y = ok.top - wr.top + 3; y < ok.bottom - wr.top - 3; ++y)
    for (int x = ok.left - wr.left + 3; x < ok.right - wr.left - 3; ++x)
      if ((px[size_t(y) * w + x] & 0xFF) < 0x60) ++dark;
  EXPECT_GT(dark, 5);
  DestroyWindow(dlg);
}

// The complete template parses to one item and the face name, and every shorter length, from 0 up
// to one byte short, must be refused.
TEST(DialogTemplate, ShortInputIsRefused) {
  TemplateBuilder t(WS_POPUP, 1, 10, 10, u"x");
  t.Item(0, 0, 0, 5, 5, 1, 0x80, u"OK");
  kw::DialogTemplateInfo info;
  EXPECT_TRUE(kw::ParseDialogTemplate(t.b.data(), t.b.size(), &info));
  EXPECT_EQ(info.items.size(), 1u);
  EXPECT_EQ(info.face, u"MS Shell Dlg");
  for (size_t n = 0; n < t.b.size(); ++n) EXPECT_FALSE(kw::ParseDialogTemplate(t.b.data(), n, &info)) << n;
}

}  // namespace
