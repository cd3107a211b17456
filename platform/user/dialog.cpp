// Dialogs from templates: creation in dialog units of the template's font,
// the dialog manager's default procedure, modal loops driven by the test
// scripts, keyboard navigation and the dialog helpers.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "kw/dialog_template.h"
#include "kw/hooks_user.h"
#include "platform/user/user_internal.h"

namespace kw::user {


namespace {

constexpr int kDialogExtra = 24;  // DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER

const char16_t* kAtomClass(WORD ord) {
  switch (ord) {
    case 0x80: return u"Button";
    case 0x81: return u"Edit";
    case 0x82: return u"Static";
    case 0x83: return u"ListBox";
    case 0x84: return u"ScrollBar";
    case 0x85: return u"ComboBox";
    default: return nullptr;
  }
}

// The size of the resource that holds `tpl` in `instance`, and its id (0
// when the template is not one of the module's dialog resources).
size_t TemplateSize(HINSTANCE instance, const void* tpl, int* id) {
  *id = 0;
  // Without a module there is no resource to measure, so the parser gets a 65536-byte bound
  // instead of the real template size.
  if (!instance) return 65536;
  // Carries the template address into the enumeration callbacks and carries back the matching
  // resource's size and id.
  struct Ctx {
    const void* tpl;
    int id = 0;
    size_t size = 0;
  } ctx{tpl};
  // Walks each dialog resource name, and then each language of that name, comparing the locked
  // resource's address with tpl. The match records the size and id and returns FALSE to stop the
  // inner walk.
  EnumResourceNamesW(
      instance, RT_DIALOG,
      [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) -> BOOL {
        auto* c = (Ctx*)p;
        struct L {
          Ctx* c;
          LPCWSTR name;
        } l{c, name};
        EnumResourceLanguagesW(
            m, type, name,
            [](HMODULE m2, LPCWSTR t2, LPCWSTR n2, WORD lang, LONG_PTR p2) -> BOOL {
              auto* l2 = (L*)p2;
              HRSRC r = FindResourceExW(m2, t2, n2, lang);
              if (r && LockResource(LoadResource(m2, r)) == l2->c->tpl) {
                l2->c->size = SizeofResource(m2, r);
                // A resource named by a string yields id 0, so no dialog script registered under a
                // numeric template id can match it.
                l2->c->id = IS_INTRESOURCE(n2) ? int((uintptr_t)n2) : 0;
                return FALSE;
              }
              return TRUE;
            },
            (LONG_PTR)&l);
        // Keeps the outer walk going only until the inner walk has found a size.
        return c->size == 0;
      },
      (LONG_PTR)&ctx);
  *id = ctx.id;
  // A template that matched no resource falls back to the same 65536-byte bound.
  return ctx.size ? ctx.size : 65536;
}

}  // namespace

// Parses the template, creates its font and base units, creates the hidden dialog window, then the
// controls in template order. It sends WM_INITDIALOG and shows the window only if the template
// asked for WS_VISIBLE. page forces a child style for property pages. id receives the resource id
// used to find dialog scripts.
HWND CreateFromTemplate(HINSTANCE instance, const void* tpl, HWND parent, DLGPROC proc, LPARAM param, int* id,
                        bool page) {
  size_t size = TemplateSize(instance, tpl, id);
  DialogTemplateInfo t;
  if (!ParseDialogTemplate(tpl, size, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  RegisterSystemClasses();
  auto info = std::make_unique<DialogInfo>();
  if (t.hasFont) {
    LOGFONTW lf{};
    // Converts points to pixels at 96 DPI, negated to ask for character height: 8 pt gives
    // -MulDiv(8, 96, 72) = -11.
    lf.lfHeight = -MulDiv(t.pointSize, 96, 72);
    lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.charSet;
    // Copies at most LF_FACESIZE-1 characters; the zeroed LOGFONTW supplies the terminator.
    for (size_t i = 0; i < t.face.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = t.face[i];
    info->font = CreateFontIndirectW(&lf);
    // Marks the font for deletion by DefDlgProcW on WM_NCDESTROY; the default GUI font is never
    // marked.
    info->ownFont = true;
  } else {
    info->font = DefaultGuiFont();
  }
  info->units = BaseUnits(info->font);
  const SIZE units = info->units;
  // One horizontal dialog unit is units.cx/4 pixels and one vertical unit is units.cy/8. With
  // units 8x16, x=10 becomes 20 px and y=10 becomes 20 px. Right and bottom are mapped from x+cx
  // and y+cy, so adjacent items share rounded edges.
  auto map = [units](short x, short y, short cx, short cy) {
    return RECT{MulDiv(x, units.cx, 4), MulDiv(y, units.cy, 8), MulDiv(x + cx, units.cx, 4),
                MulDiv(y + cy, units.cy, 8)};
  };
  // A property page is a child of its sheet whatever its template says.
  if (page) t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME)) | WS_CHILD;
  // The window is created hidden and shown only after WM_INITDIALOG, at the end of this function.
  DWORD style = t.style & ~WS_VISIBLE;
  bool child = (t.style & WS_CHILD) != 0;
  RECT client = map(t.x, t.y, t.cx, t.cy);
  // A scratch Window holding only the styles, so that Insets can give the frame and caption sizes
  // that turn the client size into an outer size.
  Window probe;
  probe.style = style;
  probe.exStyle = t.exStyle;
  RECT in = Insets(&probe);
  int w = client.right - client.left + in.left + in.right, h = client.bottom - client.top + in.top + in.bottom;
  int x = client.left, y = client.top;
  if (!child) {
    if (t.style & DS_CENTER) {
      // Centres on a fixed 1024x768 screen: a 300-pixel-wide dialog gets x = 362.
      x = (1024 - w) / 2;
      y = (768 - h) / 2;
    } else if (Window* o = Get(parent)) {
      Window* top = TopLevel(o);
      x += top->rect.left;
      y += top->rect.top;
    }
  }
  HWND dlg = CreateWindowExW(t.exStyle, u"#32770", t.title.c_str(), style, x, y, w, h, parent,
                             child ? (HMENU)(intptr_t)0 : nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  Window* dw = Get(dlg);
  // Ownership of the font and units passes to the window only after creation succeeded.
  dw->dialog = std::move(info);
  DialogInfo* di = dw->dialog.get();
  // Stored before the first message sent from here, so DefDlgProcW forwards WM_SETFONT and
  // WM_INITDIALOG to the dialog procedure.
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, (LONG_PTR)proc);
  Send(dlg, WM_SETFONT, (WPARAM)di->font, 0);
  for (const DialogItem& it : t.items) {
    // Known class ordinals map to their class names; any other ordinal becomes Static.
    std::u16string cls = it.cls.isOrdinal ? (kAtomClass(it.cls.ordinal) ? kAtomClass(it.cls.ordinal) : u"Static")
                                          : it.cls.text;
    LPCWSTR title = it.title.isOrdinal ? MAKEINTRESOURCEW(it.title.ordinal) : it.title.text.c_str();
    RECT r = map(it.x, it.y, it.cx, it.cy);
    // Each control is forced to WS_CHILD and WS_EX_NOPARENTNOTIFY. Its id is the low word of the
    // template id, and its creation data is passed only when present.
    HWND c = CreateWindowExW(it.exStyle | WS_EX_NOPARENTNOTIFY, cls.c_str(), title, it.style | WS_CHILD, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, dlg, (HMENU)(uintptr_t)LOWORD(it.id), instance,
                             it.creationData.empty() ? nullptr : (void*)it.creationData.data());
    if (!c) {
      // A control of an unknown class fails the dialog, as on Windows.
      DestroyWindow(dlg);
      SetLastError(1407);
      return nullptr;
    }
    Send(c, WM_SETFONT, (WPARAM)di->font, 0);
    // Only Button-class default push buttons set the default id; if there are several, the last
    // one in the template wins.
    if ((it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && cls == u"Button") di->defId = WORD(it.id);
  }
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  // WM_INITDIALOG gets the first tab stop. A nonzero return asks for focus on it, which is given
  // only if the procedure left that control alive.
  if (Send(dlg, WM_INITDIALOG, (WPARAM)first, param) && first && IsWindow(first)) SetFocus(first);
  if (IsWindow(dlg) && (t.style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOWNORMAL);
  // A procedure that destroyed the dialog during WM_INITDIALOG makes creation return null.
  return IsWindow(dlg) ? dlg : nullptr;
}

namespace {

// Scripts.
std::map<int, std::deque<kw::hooks::DialogAction>> g_dialogScripts;
// Property-sheet actions form one queue shared by all sheets. Dialog actions are queued per
// template id, and each modal loop takes the front one.
std::deque<kw::hooks::DialogAction> g_sheetScripts;
// Names of modal loops that were ended because no script handled them, read through Unscripted.
std::vector<std::string> g_unscripted;

}  // namespace

void RecordUnscripted(const std::string& what) { g_unscripted.push_back(what); }

// Each pass drains every queued message first. On the first idle pass it paints and announces the
// shown window. On the next idle pass it runs at most one script action. After that it fires
// timers, and when none remain it ends the loop through endUnscripted. ended must stay valid while
// the window exists.
void RunModal(HWND window, const bool* ended, ModalKind kind, int templateId, std::function<void()> endUnscripted) {
  bool scriptRan = false, shown = false;
  while (!*ended && IsWindow(window)) {
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // Re-arms the quit request so that the enclosing message loop also sees WM_QUIT after this
        // modal loop exits.
        PostQuitMessage(int(m.wParam));
        break;
      }
      // IsDialogMessageW dispatches every message it accepts, so only messages for other windows
      // are dispatched here.
      if (!IsDialogMessageW(window, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      continue;
    }
    PaintAll();
    if (!shown) {
      shown = true;
      NotifyShown(window);
      // Returning to the top lets anything posted by NotifyShown be handled before the script
      // runs.
      continue;
    }
    if (!scriptRan) {
      scriptRan = true;
      kw::hooks::DialogAction action;
      if (kind == ModalKind::PropertySheet && !g_sheetScripts.empty()) {
        action = std::move(g_sheetScripts.front());
        g_sheetScripts.pop_front();
      } else if (kind == ModalKind::Dialog) {
        auto it = g_dialogScripts.find(templateId);
        if (it != g_dialogScripts.end() && !it->second.empty()) {
          action = std::move(it->second.front());
          it->second.pop_front();
        }
      }
      // An empty action means nothing was queued for this template or sheet.
      if (action) {
        action(window);
        continue;
      }
      // An unhandled modal loop is recorded as, for example, "dialog 101" and closed by
      // endUnscripted.
      RecordUnscripted(kind == ModalKind::PropertySheet ? std::string("property sheet")
                                                        : "dialog " + std::to_string(templateId));
      endUnscripted();
      continue;
    }
    // Pending timers keep time-driven work running after the script; FireTimersIfAny moves the
    // clock to the next due timer.
    if (FireTimersIfAny()) continue;
    // The script ran and left the dialog open: nothing else can end it.
    RecordUnscripted((kind == ModalKind::PropertySheet ? std::string("property sheet")
                                                       : "dialog " + std::to_string(templateId)) +
                     " left open by its script");
    endUnscripted();
  }
}

std::vector<std::string> Unscripted() { return g_unscripted; }
void AddDialogScript(int id, kw::hooks::DialogAction a) { g_dialogScripts[id].push_back(std::move(a)); }
void AddSheetScript(kw::hooks::DialogAction a) { g_sheetScripts.push_back(std::move(a)); }

// Clears all queued actions and the unscripted record, so each test starts with no scripts.
void ResetScripts() {
  g_dialogScripts.clear();
  g_sheetScripts.clear();
  g_unscripted.clear();
}

}  // namespace kw::user

using namespace kw::user;
namespace gdi = kw::gdi;

// The dialog procedure sees each message first. A nonzero return ends handling: the listed
// messages return the procedure's own value, and all others return DWLP_MSGRESULT. Only unhandled
// messages reach the defaults below.
KW_API LRESULT WINAPI DefDlgProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(h);
  if (!w) return 0;
  auto proc = (DLGPROC)GetWindowLongPtrW(h, DWLP_DLGPROC);
  // Clearing the stored result first stops a value set for an earlier message from being returned
  // for this one.
  if (msg != WM_NCCREATE && msg != WM_CREATE) SetWindowLongPtrW(h, DWLP_MSGRESULT, 0);
  INT_PTR handled = proc ? proc(h, msg, wp, lp) : 0;
  // Looked up again because the dialog procedure may have destroyed the window.
  w = Get(h);
  if (!w) return handled;
  if (handled) {
    switch (msg) {
      case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN: case WM_CTLCOLORDLG:
      case WM_CTLCOLORSTATIC: case WM_INITDIALOG: case WM_QUERYNEWPALETTE:
        return handled;
      default: return GetWindowLongPtrW(h, DWLP_MSGRESULT);
    }
  }
  DialogInfo* di = w->dialog.get();
  switch (msg) {
    case WM_CLOSE:
      // Close becomes a posted IDCANCEL click, with the Cancel button (or null) as lParam. It is
      // suppressed only when a Cancel button exists and is disabled.
      if (HWND cancel = GetDlgItem(h, IDCANCEL); !cancel || IsWindowEnabled(cancel))
        PostMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDCANCEL));
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(h, &rc);
      FillRect((HDC)wp, &rc, GetSysColorBrush(COLOR_BTNFACE));
      // Returning 1 tells the painter that the background was erased.
      return 1;
    }
    case WM_SETFONT:
      w->font = (HFONT)wp;
      return 0;
    case WM_GETFONT: return (LRESULT)w->font;
    // The default id is in the low word and DC_HASDEFID in the high word; IsDialogMessageW reads
    // the low word.
    case DM_GETDEFID: return di ? MAKELONG(di->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (di) di->defId = WORD(wp);
      return TRUE;
    case WM_NCDESTROY:
      // Deletes only a font created from the template, and clears the flag so that a second
      // WM_NCDESTROY cannot delete it again.
      if (di && di->ownFont) {
        DeleteObject(di->font);
        di->ownFont = false;
      }
      return 0;
    case WM_INITDIALOG: return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

KW_API HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tpl, HWND parent, DLGPROC proc,
                                              LPARAM param) {
  int id;
  // The resource id is needed only for modal scripts, so it is discarded here.
  return CreateFromTemplate(instance, tpl, parent, proc, param, &id, false);
}

KW_API HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  HRSRC r = FindResourceW(instance, name, RT_DIALOG);
  if (!r) return nullptr;
  return CreateDialogIndirectParamW(instance, (LPCDLGTEMPLATEW)LockResource(LoadResource(instance, r)), parent, proc,
                                    param);
}

// Returns -1 if creation fails. It disables the owner's top-level window, runs the modal loop
// until EndDialog or destruction, then restores the owner, destroys the dialog and reactivates the
// owner. An unscripted loop ends with IDCANCEL.
KW_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tpl, HWND parent, DLGPROC proc,
                                              LPARAM param) {
  int id = 0;
  HWND dlg = CreateFromTemplate(instance, tpl, parent, proc, param, &id, false);
  if (!dlg) return -1;
  Window* owner = TopLevel(Get(parent));
  HWND ownerH = owner ? owner->handle : nullptr;
  // The owner is re-enabled only if this call disabled it, so an owner already disabled by an
  // outer dialog stays disabled.
  bool ownerWasEnabled = ownerH && IsWindowEnabled(ownerH);
  if (ownerWasEnabled) EnableWindow(ownerH, FALSE);
  DialogInfo* di = Get(dlg)->dialog.get();
  // A dialog ended during WM_INITDIALOG is never shown and leaves the loop at once.
  if (!di->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  bool* ended = &di->ended;
  RunModal(dlg, ended, ModalKind::Dialog, id, [dlg] { EndDialog(dlg, IDCANCEL); });
  // If the dialog was destroyed during the loop, the result is IDCANCEL.
  INT_PTR result = IsWindow(dlg) ? Get(dlg)->dialog->result : IDCANCEL;
  if (ownerWasEnabled) EnableWindow(ownerH, TRUE);
  DestroyWindow(dlg);
  if (ownerH && IsWindow(ownerH)) SetActiveWindow(ownerH);
  return result;
}

KW_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  HRSRC r = FindResourceW(instance, name, RT_DIALOG);
  if (!r) return -1;
  return DialogBoxIndirectParamW(instance, (LPCDLGTEMPLATEW)LockResource(LoadResource(instance, r)), parent, proc,
                                 param);
}

// Only records the result, flags the end and hides the window. The modal loop sees the flag and
// DialogBoxIndirectParamW destroys the window. A modeless dialog stays alive, hidden.
KW_API BOOL WINAPI EndDialog(HWND h, INT_PTR result) {
  Window* w = Get(h);
  if (!w || !w->dialog) return FALSE;
  w->dialog->result = result;
  w->dialog->ended = true;
  ShowWindow(h, SW_HIDE);
  return TRUE;
}

// Maps each edge separately with the dialog's own units: with units 8x16, {0, 0, 50, 14} becomes
// {0, 0, 100, 28}.
KW_API BOOL WINAPI MapDialogRect(HWND h, LPRECT rc) {
  Window* w = Get(h);
  if (!w || !w->dialog || !rc) return FALSE;
  SIZE u = w->dialog->units;
  *rc = RECT{MulDiv(rc->left, u.cx, 4), MulDiv(rc->top, u.cy, 8), MulDiv(rc->right, u.cx, 4),
             MulDiv(rc->bottom, u.cy, 8)};
  return TRUE;
}

KW_API LONG WINAPI GetDialogBaseUnits(void) {
  // Uses the base units of the font chosen for a null handle, not those of any dialog's font.
  SIZE u = BaseUnits(nullptr);
  return MAKELONG(u.cx, u.cy);
}

KW_API HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  Window* w = Get(dlg);
  if (!w) return nullptr;
  // Tab stops are visible, enabled WS_TABSTOP children in creation order, and the walk wraps
  // around. With stops A, B, C, moving forward from C gives A. A ctl that is not a stop, including
  // null, gives the first stop, or the last one when moving backward.
  std::vector<HWND> order = w->children;  // z-order: creation order
  std::vector<HWND> stops;
  for (HWND c : order)
    if (Window* cw = Get(c); cw && (cw->style & WS_TABSTOP) && IsShown(cw) && !(cw->style & WS_DISABLED))
      stops.push_back(c);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), ctl);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = size_t(it - stops.begin());
  return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

KW_API HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  Window* w = Get(dlg);
  if (!w || !ctl) return nullptr;
  std::vector<HWND> order = w->children;
  auto it = std::find(order.begin(), order.end(), ctl);
  if (it == order.end()) return nullptr;
  // The group runs from the control with WS_GROUP up to the next one.
  size_t start = size_t(it - order.begin());
  while (start > 0 && !(Get(order[start])->style & WS_GROUP)) --start;
  size_t end = size_t(it - order.begin()) + 1;
  while (end < order.size() && !(Get(order[end])->style & WS_GROUP)) ++end;
  size_t n = end - start, i = size_t(it - order.begin()) - start;
  for (size_t k = 1; k <= n; ++k) {
    // k = n lands on ctl itself, so if every other member is hidden or disabled, ctl is returned.
    size_t j = start + (previous ? (i + n - k) % n : (i + k) % n);
    Window* cw = Get(order[j]);
    if (IsShown(cw) && !(cw->style & WS_DISABLED)) return order[j];
  }
  return ctl;
}

KW_API BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG m) {
  // Accepts only messages for the dialog or its descendants. Every accepted message is either
  // handled as navigation or translated and dispatched here, so the result is TRUE for each one.
  if (!m || !Get(dlg) || (m->hwnd != dlg && !IsChild(dlg, m->hwnd))) return FALSE;
  if (m->message == WM_KEYDOWN) {
    // The window with the key can claim Tab, Enter, Escape or the arrows through its WM_GETDLGCODE
    // flags.
    LRESULT code = Send(m->hwnd, WM_GETDLGCODE, m->wParam, (LPARAM)m);
    switch (m->wParam) {
      case VK_TAB:
        if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
          SetFocus(GetNextDlgTabItem(dlg, GetFocus(), FALSE));
          return TRUE;
        }
        break;
      case VK_RETURN:
        if (!(code & DLGC_WANTALLKEYS)) {
          WORD id = LOWORD(Send(dlg, DM_GETDEFID, 0, 0));
          HWND b = GetDlgItem(dlg, id);
          // The click for the default id is sent even when no control has that id. It is skipped
          // only for a disabled button.
          if (!b || IsWindowEnabled(b)) Send(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        if (!(code & DLGC_WANTALLKEYS)) {
          HWND b = GetDlgItem(dlg, IDCANCEL);
          Send(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)b);
          return TRUE;
        }
        break;
      case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        if (!(code & DLGC_WANTARROWS)) {
          // Left and Up move backward within the group; Right and Down move forward.
          HWND n = GetNextDlgGroupItem(dlg, m->hwnd, m->wParam == VK_LEFT || m->wParam == VK_UP);
          if (n && n != m->hwnd) {
            SetFocus(n);
            // Radio buttons are clicked when focus arrives, so the arrow keys also move the
            // selection.
            if (Send(n, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) Send(n, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        break;
      default: break;
    }
  }
  TranslateMessage(m);
  DispatchMessageW(m);
  return TRUE;
}

KW_API BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

KW_API UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR out, int max) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    if (out && max > 0) out[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextW(c, out, max));
}

KW_API BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  // In signed mode the value is read as an int, so 0xFFFFFFFF is shown as "-1".
  std::string s = isSigned ? std::to_string(int(value)) : std::to_string(value);
  // The digits and sign are ASCII, so widening each char gives the UTF-16 text.
  std::u16string w(s.begin(), s.end());
  return SetDlgItemTextW(dlg, id, w.c_str());
}

KW_API UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
  WCHAR buf[64];
  if (ok) *ok = FALSE;
  // Reads at most 63 characters. Empty text, or a missing control, fails with *ok left FALSE.
  if (!GetDlgItemTextW(dlg, id, buf, 64)) return 0;
  // Accepts spaces, an optional '-' only when signed, digits, then spaces and nothing else. " -12
  // " signed gives UINT(-12) = 0xFFFFFFF4 with *ok TRUE.
  int i = 0;
  while (buf[i] == u' ') ++i;
  bool neg = false;
  if (isSigned && buf[i] == u'-') {
    neg = true;
    ++i;
  }
  if (buf[i] < u'0' || buf[i] > u'9') return 0;
  long long v = 0;
  for (; buf[i] >= u'0' && buf[i] <= u'9'; ++i) {
    v = v * 10 + (buf[i] - u'0');
    // Checked after each digit, so v never grows beyond one digit past 32 bits.
    if (v > 0xFFFFFFFFLL) return 0;
  }
  while (buf[i] == u' ') ++i;
  if (buf[i]) return 0;
  // A signed magnitude may reach 2147483648 only when negative, which is INT_MIN.
  if (isSigned && v > (neg ? 2147483648LL : 2147483647LL)) return 0;
  if (ok) *ok = TRUE;
  return neg ? UINT(-v) : UINT(v);
}

KW_API BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  Send(c, BM_SETCHECK, check, 0);
  return TRUE;
}

KW_API UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? UINT(Send(c, BM_GETCHECK, 0, 0)) : 0;
}

KW_API BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  // Checks only the id equal to check and unchecks the rest of first..last; missing ids are
  // skipped, and an id outside the range leaves all of them unchecked.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dlg, id)) Send(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

namespace kw::hooks {
// Actions for one template are used one per modal run of that template, in the order they were
// added.
void UserScriptDialog(int templateId, DialogAction action) { kw::user::AddDialogScript(templateId, std::move(action)); }
void UserScriptPropertySheet(DialogAction action) { kw::user::AddSheetScript(std::move(action)); }
std::vector<std::string> UserUnscripted() { return kw::user::Unscripted(); }
}  // namespace kw::hooks
