// Scripted answers: message boxes, common dialogs, user input helpers and
// the reset of the whole window manager between tests.
#include <deque>

#include "kw/hooks_user.h"
#include "platform/user/user_internal.h"

namespace kw::user {
void ResetScripts();
namespace {

// A scripted answer to a message box; text is looked for inside the box's message, and an empty
// text matches any box.
struct BoxAnswer {
  std::u16string text;
  int answer;
};
// Answers are searched in the order they were scripted, and the first match is removed, so one
// answer serves one box.
std::deque<BoxAnswer> g_boxes;
// Every box shown, scripted or not, as "caption|text" in display order; only UserReset clears it.
std::vector<std::u16string> g_shownBoxes;
struct ColourAnswer {
  bool ok;
  COLORREF colour;
};
// Colour, font and file answers are each consumed from the front, one per dialog call.
std::deque<ColourAnswer> g_colours;
std::deque<std::pair<bool, LOGFONTW>> g_fonts;
std::deque<std::pair<bool, std::u16string>> g_files;

// The button a message box without a script ends with: its last one.
int LastButton(UINT type) {
  // The low four bits of the type select the button set: MB_YESNO gives IDNO, MB_OKCANCEL gives
  // IDCANCEL, and plain MB_OK gives IDOK.
  switch (type & 0xF) {
    case MB_OKCANCEL: case MB_RETRYCANCEL: case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDIGNORE;
    default: return IDOK;
  }
}

// Characters of 0x80 and above become '?', so the record stays plain ASCII.
std::string Narrow(const std::u16string& s) {
  std::string o;
  for (char16_t c : s) o += c < 0x80 ? char(c) : '?';
  return o;
}

}  // namespace
}  // namespace kw::user

using namespace kw::user;
namespace gdi = kw::gdi;

KW_API int WINAPI MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::u16string t = text ? text : u"", c = caption ? caption : u"";
  g_shownBoxes.push_back(c + u"|" + t);
  // The element is erased and the function returns at once, so the invalidated iterator is never
  // advanced.
  for (auto it = g_boxes.begin(); it != g_boxes.end(); ++it) {
    if (it->text.empty() || t.find(it->text) != std::u16string::npos) {
      int a = it->answer;
      g_boxes.erase(it);
      return a;
    }
  }
  // With no matching script, the box is logged and closed as if its last button were pressed.
  RecordUnscripted("message box: " + Narrow(t));
  return LastButton(type);
}

KW_API BOOL WINAPI ChooseColorW(CHOOSECOLORW* cc) {
  if (!cc) return FALSE;
  // With no scripted answer, the call is logged and behaves like a cancelled dialog.
  if (g_colours.empty()) {
    RecordUnscripted("ChooseColor");
    return FALSE;
  }
  auto a = g_colours.front();
  g_colours.pop_front();
  // A cancelled answer leaves rgbResult untouched.
  if (a.ok) cc->rgbResult = a.colour;
  return a.ok;
}

KW_API BOOL WINAPI ChooseFontW(CHOOSEFONTW* cf) {
  if (!cf) return FALSE;
  if (g_fonts.empty()) {
    RecordUnscripted("ChooseFont");
    return FALSE;
  }
  auto a = g_fonts.front();
  g_fonts.pop_front();
  if (a.first && cf->lpLogFont) *cf->lpLogFont = a.second;
  // iPointSize is in tenths of a point, with a negative lfHeight read as pixels at 96 per inch:
  // -16 gives 16 * 720 / 96 = 120, which is 12 points. A zero or positive height gives 0.
  if (a.first) cf->iPointSize = a.second.lfHeight < 0 ? MulDiv(-a.second.lfHeight, 720, 96) : 0;
  return a.first;
}

// Shared by the open and save dialogs; what names the call in the unscripted record.
static BOOL FileAnswer(LPOPENFILENAMEW ofn, const char* what) {
  if (!ofn) return FALSE;
  if (g_files.empty()) {
    RecordUnscripted(what);
    return FALSE;
  }
  auto a = g_files.front();
  g_files.pop_front();
  // The answer is already consumed here, so a cancelled answer, or a path that does not fit with
  // its terminator (size + 1 > nMaxFile), still uses it up.
  if (!a.first) return FALSE;
  if (!ofn->lpstrFile || a.second.size() + 1 > ofn->nMaxFile) return FALSE;
  std::copy(a.second.begin(), a.second.end(), ofn->lpstrFile);
  ofn->lpstrFile[a.second.size()] = 0;
  // For u"C:\\a\\b.txt", the last backslash is at 4, giving nFileOffset 5, and the dot is at 6,
  // giving nFileExtension 7. A dot that lies before the file name, as in u"d.x\\f", gives 0.
  size_t slash = a.second.find_last_of(u"\\/");
  ofn->nFileOffset = WORD(slash == std::u16string::npos ? 0 : slash + 1);
  size_t dot = a.second.find_last_of(u'.');
  ofn->nFileExtension = WORD(dot == std::u16string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
  return TRUE;
}
KW_API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return FileAnswer(ofn, "GetOpenFileName"); }
KW_API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return FileAnswer(ofn, "GetSaveFileName"); }
// No error is ever recorded, so this always reports 0.
KW_API DWORD WINAPI CommDlgExtendedError(void) { return 0; }

namespace kw::hooks {

void UserScriptMessageBox(const std::u16string& text, int answer) { g_boxes.push_back({text, answer}); }
void UserScriptChooseColor(bool ok, COLORREF colour) { g_colours.push_back({ok, colour}); }
void UserScriptChooseFont(bool ok, const LOGFONTW& font) { g_fonts.emplace_back(ok, font); }
void UserScriptFileName(bool ok, const std::u16string& path) { g_files.emplace_back(ok, path); }
std::vector<std::u16string> UserMessageBoxes() { return g_shownBoxes; }

// Only top-level windows are destroyed, since children go with them. The handles are a snapshot,
// so pop-ups already destroyed with their owners fail Get and are skipped. Message state and
// scripts are reset after the windows are gone.
void UserReset() {
  for (HWND h : AllWindows())
    if (Window* w = Get(h); w && !(w->style & WS_CHILD)) DestroyWindow(h);
  ResetMessages();
  ResetScripts();
  g_boxes.clear();
  g_shownBoxes.clear();
  g_colours.clear();
  g_fonts.clear();
  g_files.clear();
  SetOnShown(nullptr);
}

// Button up is sent only if the window survived the button-down handler. Both messages carry the
// same client coordinates.
void UserClickAt(HWND h, int x, int y) {
  if (!IsWindow(h)) return;
  LPARAM lp = MAKELPARAM(x, y);
  Send(h, WM_LBUTTONDOWN, MK_LBUTTON, lp);
  if (IsWindow(h)) Send(h, WM_LBUTTONUP, 0, lp);
}

void UserClick(HWND h) {
  RECT rc;
  if (!GetClientRect(h, &rc)) return;
  // Clicks the centre of the client area: a 100 x 40 client area is clicked at (50, 20).
  UserClickAt(h, rc.right / 2, rc.bottom / 2);
}

// Keys aimed at a window inside a dialog go through IsDialogMessageW on the dialog, so Tab, Enter
// and Escape get dialog handling; other windows get WM_KEYDOWN directly.
void UserKey(HWND h, UINT vk) {
  if (!IsWindow(h)) return;
  Window* top = TopLevel(Get(h));
  MSG m{h, WM_KEYDOWN, vk, 0, 0, {0, 0}};
  if (top && top->dialog) {
    IsDialogMessageW(top->handle, &m);
  } else {
    Send(h, WM_KEYDOWN, vk, 0);
  }
  // Any WM_CHAR already queued for the window is dispatched before the key-up, keeping the down,
  // char, up order.
  MSG ch;
  while (PeekMessageW(&ch, h, WM_CHAR, WM_CHAR, PM_REMOVE)) DispatchMessageW(&ch);
  if (IsWindow(h)) Send(h, WM_KEYUP, vk, 0);
}

// Focus is set first. Each character goes out as its own WM_CHAR, and the sending stops having
// effect once a handler destroys the window.
void UserType(HWND h, const std::u16string& text) {
  if (!IsWindow(h)) return;
  SetFocus(h);
  for (char16_t c : text)
    if (IsWindow(h)) Send(h, WM_CHAR, c, 0);
}

void UserScriptDialog(int templateId, DialogAction action);
void UserScriptPropertySheet(DialogAction action);
std::vector<std::string> UserUnscripted();

}  // namespace kw::hooks

namespace kw::hooks {
void UserSelect(HWND h, int index) {
  Window* w = Get(h);
  if (!w) return;
  SetFocus(h);
  if (w->className == u"ComboBox") {
    Send(h, WM_USER + 0x7F00, WPARAM(index), 0);
  } else if (w->className == u"ListBox") {
    // A list box gets no change, and sends no notification, when the index is already selected;
    // LBN_SELCHANGE goes to the parent only with LBS_NOTIFY.
    if (Send(h, LB_GETCURSEL, 0, 0) == index) return;
    Send(h, LB_SETCURSEL, WPARAM(index), 0);
    if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
  }
}
}  // namespace kw::hooks
