// Property sheets: pages made from PROPSHEETPAGEW copies, created when they
// are first shown, the sheet's notifications to its pages (activation and
// its veto, apply to every created page, reset) and the common property
// sheet interface host that asks a printer driver for its pages.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "kw/dialog_template.h"
#include "platform/user/user_internal.h"

struct _PSP {
  // The caller's structure, copied with its trailing data (dwSize bytes):
  // pages receive the address of this copy in WM_INITDIALOG.
  std::vector<BYTE> bytes;
  // Text of the page's tab: pszTitle when PSP_USETITLE is set, otherwise the caption of the page's
  // dialog template.
  std::u16string title;
  // Points into bytes, which is sized to at least a full PROPSHEETPAGEW, so every field can be
  // read even when the caller's dwSize was smaller.
  PROPSHEETPAGEW* psp() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace kw::user {
namespace {

// Control id of the tab control in the generated frame; SheetProc looks the control up by this id.
constexpr WORD kTabId = 0x3020;

// State of one modal sheet, owned by PropertySheetW and reached from the dialog through DWLP_USER.
// pages and windows are parallel by index, current is -1 until a page is shown, and ended stops
// the modal loop.
struct Sheet {
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<HWND> windows;  // null until a page is first shown
  int current = -1;
  DWORD flags = 0;
  std::u16string caption;
  int startPage = 0;
  // applied is set by a successful apply, so a Cancel afterwards still reports 1.
  bool ended = false, applied = false;
  INT_PTR result = 0;
  HWND hwnd = nullptr, tab = nullptr;
};

// Builds the sheet's frame: the tab control and the buttons, sized to hold
// the largest page.
struct FrameBuilder {
  // The template bytes, written little-endian.
  std::vector<BYTE> b;
  void Word(WORD w) {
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
  // Dialog items must start on 4-byte boundaries.
  void Align() {
    while (b.size() % 4) b.push_back(0);
  }
  // Writes the header: style with DS_SETFONT, no extended style, item count, position 0,0, size,
  // no menu, default class, empty title (set later in WM_INITDIALOG), then an 8-point font. count
  // must equal the number of Item calls.
  void Header(DWORD style, WORD count, short cx, short cy) {
    Dword(style | DS_SETFONT);
    Dword(0);
    Word(count);
    Word(0);
    Word(0);
    Word(WORD(cx));
    Word(WORD(cy));
    Word(0);
    Word(0);
    Sz(u"");
    Word(8);
    Sz(u"MS Shell Dlg");
  }
  // Writes one item: child style, no extended style, position and size in dialog units, id, class
  // and text as strings, and zero bytes of creation data.
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const char16_t* cls, const char16_t* text) {
    Align();
    Dword(style | WS_CHILD);
    Dword(0);
    Word(WORD(x));
    Word(WORD(y));
    Word(WORD(cx));
    Word(WORD(cy));
    Word(id);
    Sz(cls);
    Sz(text);
    Word(0);
  }
};

// An in-memory template has no known length, so a fixed 65536 is reported to the parser; otherwise
// the RT_DIALOG resource named by pszTemplate is loaded from hInstance.
const void* PageTemplate(PROPSHEETPAGEW* p, size_t* size) {
  if (p->dwFlags & PSP_DLGINDIRECT) {
    *size = 65536;
    return p->pResource;
  }
  HRSRC r = FindResourceW(p->hInstance, p->pszTemplate, RT_DIALOG);
  if (!r) return nullptr;
  *size = SizeofResource(p->hInstance, r);
  return LockResource(LoadResource(p->hInstance, r));
}

// The Sheet pointer is stored in DWLP_USER during WM_INITDIALOG and is null before that.
Sheet* SheetOf(HWND h) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(h, DWLP_USER)); }

// A page never created, or already destroyed, answers 0, which KillActive and ApplyAll read as
// acceptance.
LRESULT NotifyPage(Sheet* s, int i, UINT code, LPARAM lp) {
  HWND page = s->windows[size_t(i)];
  if (!page || !IsWindow(page)) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s->hwnd;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lp;
  return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
}

// The page's window, created the first time it is shown.
HWND EnsurePage(Sheet* s, int i) {
  if (s->windows[size_t(i)]) return s->windows[size_t(i)];
  PROPSHEETPAGEW* p = s->pages[size_t(i)]->psp();
  // A PSPCB_CREATE callback returning zero vetoes creation; the slot stays null, so Activate fails
  // and a later attempt asks the callback again.
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && !p->pfnCallback(nullptr, PSPCB_CREATE, p)) return nullptr;
  size_t size = 0;
  const void* tpl = PageTemplate(p, &size);
  if (!tpl) return nullptr;
  int id = 0;
  // The page dialog receives p, the stored copy, as its WM_INITDIALOG lParam.
  HWND page = CreateFromTemplate(p->hInstance, tpl, s->hwnd, p->pfnDlgProc, (LPARAM)p, &id, true);
  if (!page) return nullptr;
  RECT rc;
  // The tab control's screen rect is mapped to sheet client coordinates, then TCM_ADJUSTRECT with
  // FALSE shrinks it to the display area, whose corner places the page; the page keeps its
  // template size.
  GetWindowRect(s->tab, &rc);
  MapWindowPoints(nullptr, s->hwnd, (POINT*)&rc, 2);
  SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&rc);
  // Above the tab control, which would otherwise paint over it.
  SetWindowPos(page, HWND_TOP, rc.left, rc.top, 0, 0, SWP_NOSIZE);
  s->windows[size_t(i)] = page;
  return page;
}

// Help is enabled only when a page is current and it has PSP_HASHELP.
void UpdateButtons(Sheet* s) {
  if (HWND help = GetDlgItem(s->hwnd, IDHELP))
    EnableWindow(help, s->current >= 0 && (s->pages[size_t(s->current)]->psp()->dwFlags & PSP_HASHELP));
}

// Creates the page if needed, selects its tab, sends PSN_SETACTIVE (its answer is ignored), hides
// the previous page and shows this one. Fails only for an index out of range or a page that cannot
// be created, leaving current unchanged.
bool Activate(Sheet* s, int i) {
  if (i < 0 || i >= int(s->pages.size())) return false;
  HWND page = EnsurePage(s, i);
  if (!page) return false;
  int old = s->current;
  s->current = i;
  SendMessageW(s->tab, TCM_SETCURSEL, WPARAM(i), 0);
  NotifyPage(s, i, PSN_SETACTIVE, 0);
  if (old >= 0 && old != i && s->windows[size_t(old)]) ShowWindow(s->windows[size_t(old)], SW_HIDE);
  ShowWindow(page, SW_SHOW);
  UpdateButtons(s);
  return true;
}

// PSN_KILLACTIVE: a page with invalid contents answers TRUE and stays.
bool KillActive(Sheet* s) { return s->current < 0 || !NotifyPage(s, s->current, PSN_KILLACTIVE, 0); }

// Reselecting the current page succeeds at once; otherwise the current page can veto leaving it.
bool ChangePage(Sheet* s, int i) {
  if (i == s->current) return true;
  if (!KillActive(s)) return false;
  return Activate(s, i);
}

// PSN_APPLY to every created page in page order; false when one refuses.
bool ApplyAll(Sheet* s, bool closing) {
  // The current page must accept leaving first. closing is passed as lParam, nonzero for OK. Pages
  // after a refusing one are not notified, PSNRET_INVALID also switches to the refusing page, and
  // Apply stays enabled on failure.
  if (!KillActive(s)) return false;
  for (size_t i = 0; i < s->pages.size(); ++i) {
    LRESULT r = NotifyPage(s, int(i), PSN_APPLY, closing);
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
    if (r == PSNRET_INVALID) {
      Activate(s, int(i));
      return false;
    }
  }
  s->applied = true;
  if (HWND apply = GetDlgItem(s->hwnd, ID_PSAPPLY)) EnableWindow(apply, FALSE);
  return true;
}

// A nonzero PSN_QUERYCANCEL answer from the current page keeps the sheet open; otherwise every
// created page gets PSN_RESET.
void Cancel(Sheet* s) {
  if (s->current >= 0 && NotifyPage(s, s->current, PSN_QUERYCANCEL, 0)) return;
  for (size_t i = 0; i < s->pages.size(); ++i) NotifyPage(s, int(i), PSN_RESET, 0);
  s->result = s->applied ? 1 : 0;
  s->ended = true;
}

// OK ends the sheet with 1 only if every page applies; unknown buttons do nothing.
void PressButton(Sheet* s, int button) {
  switch (button) {
    case PSBTN_OK:
      if (ApplyAll(s, true)) {
        s->result = 1;
        s->ended = true;
      }
      break;
    case PSBTN_APPLYNOW: ApplyAll(s, false); break;
    case PSBTN_CANCEL: Cancel(s); break;
    default: break;
  }
}

// Dialog procedure of the frame; messages before WM_INITDIALOG, which carries the Sheet pointer,
// are ignored.
INT_PTR CALLBACK SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Sheet* s = SheetOf(h);
  if (!s && msg != WM_INITDIALOG) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Sheet*>(lp);
      SetWindowLongPtrW(h, DWLP_USER, lp);
      s->hwnd = h;
      s->tab = GetDlgItem(h, kTabId);
      std::u16string caption = s->caption;
      if (s->flags & PSH_PROPTITLE) caption += u" Properties";
      SetWindowTextW(h, caption.c_str());
      // Tab i is inserted for page i, so tab and page indexes stay equal.
      for (size_t i = 0; i < s->pages.size(); ++i) {
        TCITEMW item{};
        item.mask = 1;  // TCIF_TEXT
        item.pszText = s->pages[i]->title.data();
        SendMessageW(s->tab, TCM_INSERTITEMW, i, (LPARAM)&item);
      }
      if (HWND apply = GetDlgItem(h, ID_PSAPPLY)) EnableWindow(apply, FALSE);
      // The start page is clamped into range, e.g. nStartPage 7 with 3 pages gives 2. If it cannot
      // be created, pages are tried in order until one activates; if none does, current stays -1
      // and RunSheet skips the modal loop.
      int start = std::clamp(s->startPage, 0, std::max(0, int(s->pages.size()) - 1));
      if (!Activate(s, start)) {
        for (size_t i = 0; i < s->pages.size() && s->current < 0; ++i) Activate(s, int(i));
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // Only the tab control's notifications are handled here.
      if (!s || hdr->hwndFrom != s->tab) return FALSE;
      if (hdr->code == TCN_SELCHANGING) {
        // Answering TRUE to TCN_SELCHANGING blocks the switch, so a page that refuses to lose
        // focus keeps its tab selected.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, KillActive(s) ? FALSE : TRUE);
        return TRUE;
      }
      if (hdr->code == TCN_SELCHANGE) {
        int sel = int(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        // If the new page cannot be shown, the current page's tab is selected again so the tabs
        // match the visible page.
        if (!Activate(s, sel)) SendMessageW(s->tab, TCM_SETCURSEL, WPARAM(s->current), 0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK: PressButton(s, PSBTN_OK); return TRUE;
        case IDCANCEL: PressButton(s, PSBTN_CANCEL); return TRUE;
        case ID_PSAPPLY: PressButton(s, PSBTN_APPLYNOW); return TRUE;
        case IDHELP:
          if (s->current >= 0) NotifyPage(s, s->current, PSN_HELP, 0);
          return TRUE;
        default: return FALSE;
      }
    // Apply is enabled by PSM_CHANGED and disabled by PSM_UNCHANGED or a successful apply.
    case PSM_CHANGED:
      if (HWND apply = GetDlgItem(h, ID_PSAPPLY)) EnableWindow(apply, TRUE);
      return TRUE;
    case PSM_UNCHANGED:
      if (HWND apply = GetDlgItem(h, ID_PSAPPLY)) EnableWindow(apply, FALSE);
      return TRUE;
    case PSM_PRESSBUTTON: PressButton(s, int(wp)); return TRUE;
    case PSM_APPLY: SetWindowLongPtrW(h, DWLP_MSGRESULT, ApplyAll(s, false)); return TRUE;
    case PSM_SETCURSEL: {
      int i = int(wp);
      // A nonzero lParam selects by page handle and overrides the index; an unknown handle keeps
      // the index from wParam.
      if (lp)
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (s->pages[k] == (HPROPSHEETPAGE)lp) i = int(k);
      SetWindowLongPtrW(h, DWLP_MSGRESULT, ChangePage(s, i));
      return TRUE;
    }
    case PSM_GETCURRENTPAGEHWND:
      // Null while no page has been shown.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, (LONG_PTR)(s->current >= 0 ? s->windows[size_t(s->current)] : nullptr));
      return TRUE;
    case PSM_GETTABCONTROL: SetWindowLongPtrW(h, DWLP_MSGRESULT, (LONG_PTR)s->tab); return TRUE;
    default: return FALSE;
  }
}

// Matches the PSPCB_ADDREF made in CreatePropertySheetPageW, then frees the copy.
void ReleasePage(HPROPSHEETPAGE page) {
  PROPSHEETPAGEW* p = page->psp();
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_RELEASE, p);
  delete page;
}

// The largest page, in dialog units of the sheet's font (pages use the same
// font in practice).
SIZE LargestPage(Sheet* s) {
  // Starts from 212x188 and grows width and height separately to the largest of the templates that
  // parse.
  SIZE out{212, 188};
  for (HPROPSHEETPAGE page : s->pages) {
    size_t size = 0;
    const void* tpl = PageTemplate(page->psp(), &size);
    kw::DialogTemplateInfo t;
    if (tpl && kw::ParseDialogTemplate(tpl, size, &t)) {
      out.cx = std::max<LONG>(out.cx, t.cx);
      out.cy = std::max<LONG>(out.cy, t.cy);
    }
  }
  return out;
}

// Lays out the frame in dialog units: the tab control at (4,4), 8 wider and 20 taller than the
// page, and 50x14 buttons from the right, 54 apart: Help, Apply, Cancel, OK. For 212x188 the frame
// is 228x234, buttons at y 216 and x 174, 120, 66, 12.
INT_PTR RunSheet(Sheet* s, HWND parent) {
  SIZE page = LargestPage(s);
  short tabW = short(page.cx + 8), tabH = short(page.cy + 20);
  short cx = short(tabW + 8), cy = short(tabH + 4 + 22);
  bool apply = !(s->flags & PSH_NOAPPLYNOW);
  FrameBuilder f;
  f.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, WORD(apply ? 5 : 4), cx, cy);
  f.Item(WS_VISIBLE | WS_TABSTOP, 4, 4, tabW, tabH, kTabId, u"SysTabControl32", u"");
  short by = short(tabH + 8), bx = short(cx - 4 - 50);
  f.Item(WS_VISIBLE | WS_TABSTOP, bx, by, 50, 14, IDHELP, u"Button", u"Help");
  if (apply) {
    bx = short(bx - 54);
    f.Item(WS_VISIBLE | WS_TABSTOP, bx, by, 50, 14, ID_PSAPPLY, u"Button", u"&Apply");
  }
  bx = short(bx - 54);
  f.Item(WS_VISIBLE | WS_TABSTOP, bx, by, 50, 14, IDCANCEL, u"Button", u"Cancel");
  bx = short(bx - 54);
  f.Item(WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, bx, by, 50, 14, IDOK, u"Button", u"OK");
  // Sized before the dialog is created because SheetProc's WM_INITDIALOG handling indexes windows
  // when it activates the start page.
  s->windows.assign(s->pages.size(), nullptr);
  int id = 0;
  HWND sheet = CreateFromTemplate(nullptr, f.b.data(), parent, SheetProc, (LPARAM)s, &id, false);
  INT_PTR result = -1;
  if (sheet && s->current >= 0) {
    // The owner is disabled during the loop and re-enabled only if it was enabled before.
    Window* owner = TopLevel(Get(parent));
    HWND ownerH = owner ? owner->handle : nullptr;
    bool ownerWasEnabled = ownerH && IsWindowEnabled(ownerH);
    if (ownerWasEnabled) EnableWindow(ownerH, FALSE);
    ShowWindow(sheet, SW_SHOWNORMAL);
    // A close request from the loop is treated as pressing Cancel, which the current page may
    // refuse.
    RunModal(sheet, &s->ended, ModalKind::PropertySheet, 0, [s] { PressButton(s, PSBTN_CANCEL); });
    result = s->ended ? s->result : 0;
    if (ownerWasEnabled) EnableWindow(ownerH, TRUE);
  }
  // Pages are released whatever the outcome, so the caller's page handles are no longer valid
  // afterwards; -1 means no frame or no page was shown.
  if (sheet && IsWindow(sheet)) DestroyWindow(sheet);
  for (HPROPSHEETPAGE p : s->pages) ReleasePage(p);
  s->pages.clear();
  return result;
}

}  // namespace
}  // namespace kw::user

using namespace kw::user;

KW_API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // dwSize must cover at least the fields before pcRefParent.
  if (!page || page->dwSize < offsetof(PROPSHEETPAGEW, pcRefParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new _PSP;
  // dwSize bytes are copied into a buffer of at least a full structure; any bytes beyond dwSize
  // stay zero.
  p->bytes.resize(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)));
  std::memcpy(p->bytes.data(), page, page->dwSize);
  PROPSHEETPAGEW* c = p->psp();
  if ((c->dwFlags & PSP_USETITLE) && c->pszTitle) {
    if (IS_INTRESOURCE(c->pszTitle)) {
      WCHAR buf[256] = {};
      // A resource title is read as a string of up to 255 characters from the page's instance.
      LoadStringW(c->hInstance, UINT((ULONG_PTR)c->pszTitle), buf, 256);
      p->title = buf;
    } else {
      p->title = c->pszTitle;
    }
  } else {
    size_t size = 0;
    const void* tpl = PageTemplate(c, &size);
    kw::DialogTemplateInfo t;
    if (tpl && kw::ParseDialogTemplate(tpl, size, &t)) p->title = t.title;
  }
  // The add-reference callback is made once per handle, balanced by PSPCB_RELEASE in ReleasePage.
  if ((c->dwFlags & PSP_USECALLBACK) && c->pfnCallback) c->pfnCallback(nullptr, PSPCB_ADDREF, c);
  return p;
}

KW_API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  ReleasePage(page);
  return TRUE;
}

KW_API INT_PTR WINAPI PropertySheetW(LPPROPSHEETHEADERW header) {
  // Modeless sheets and empty headers are rejected with -1.
  if (!header || !header->nPages || (header->dwFlags & PSH_MODELESS)) return -1;
  auto s = std::make_unique<Sheet>();
  s->flags = header->dwFlags;
  if (header->pszCaption) {
    if (IS_INTRESOURCE(header->pszCaption)) {
      WCHAR buf[256] = {};
      LoadStringW(header->hInstance, UINT((ULONG_PTR)header->pszCaption), buf, 256);
      s->caption = buf;
    } else {
      s->caption = header->pszCaption;
    }
  }
  s->startPage = int(header->nStartPage);
  for (UINT i = 0; i < header->nPages; ++i) {
    // With PSH_PROPSHEETPAGE, ppsp is an array stepped by the first element's dwSize and each
    // element becomes a new handle; otherwise the caller's handles are used and released with the
    // sheet. Null pages are skipped.
    HPROPSHEETPAGE p = (header->dwFlags & PSH_PROPSHEETPAGE)
                           ? CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(
                                 reinterpret_cast<const BYTE*>(header->ppsp) + size_t(i) * header->ppsp->dwSize))
                           : header->phpage[i];
    if (p) s->pages.push_back(p);
  }
  if (s->pages.empty()) return -1;
  return RunSheet(s.get(), header->hwndParent);
}

// The common property sheet host.
namespace {

// Collects pages from the UI function's callbacks; result holds a SET_RESULT value once one is
// given.
struct ComPropSheet {
  std::vector<HPROPSHEETPAGE> pages;
  LONG_PTR result = CPSUI_CANCEL;
  bool resultSet = false;
};

// The callback handed to the UI function, with the host as its handle; an added page's handle is
// returned, and unknown functions give 0.
LONG_PTR CALLBACK ComPropSheetFn(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* host = static_cast<ComPropSheet*>(handle);
  if (!host) return 0;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      if (!lParam1) return 0;
      host->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
      return (LONG_PTR)lParam1;
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE p = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (p) host->pages.push_back(p);
      return (LONG_PTR)p;
    }
    case CPSFUNC_GET_PAGECOUNT: return LONG_PTR(host->pages.size());
    case CPSFUNC_SET_RESULT:
      host->result = lParam2;
      host->resultSet = true;
      return 1;
    default: return 0;
  }
}

}  // namespace

// Calls fn with INIT, then GET_INFO_HEADER, then SET_RESULT only when the sheet returned a
// positive result, then DESTROY. An INIT result of 0 or less stops at once and destroys the pages
// added so far.
KW_API LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI fn, LPARAM lParam, LPDWORD pResult) {
  if (!fn) return ERR_CPSUI_GETLASTERROR;
  ComPropSheet host;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof(info);
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = &host;
  info.pfnComPropSheet = ComPropSheetFn;
  info.lParamInit = lParam;
  if (fn(&info, lParam) <= 0) {
    for (HPROPSHEETPAGE p : host.pages) DestroyPropertySheetPage(p);
    return ERR_CPSUI_GETLASTERROR;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof(header);
  header.hWndParent = owner;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  fn(&info, (LPARAM)&header);
  LONG rc = 1;
  INT_PTR sheetResult = 0;
  if (!host.pages.empty()) {
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof(psh);
    psh.dwFlags = (header.Flags & PSUIHDRF_PROPTITLE ? PSH_PROPTITLE : 0) |
                  (header.Flags & PSUIHDRF_NOAPPLYNOW ? PSH_NOAPPLYNOW : 0);
    psh.hwndParent = owner;
    psh.hInstance = header.hInst;
    psh.pszCaption = header.pTitle;
    psh.nPages = UINT(host.pages.size());
    psh.phpage = host.pages.data();
    sheetResult = PropertySheetW(&psh);
    host.pages.clear();  // the sheet released them
    if (sheetResult < 0) rc = ERR_CPSUI_GETLASTERROR;
  }
  if (sheetResult > 0) {
    SETRESULT_INFO sr{};
    sr.cbSize = sizeof(sr);
    sr.hSetResult = &host;
    sr.Result = CPSUI_OK;
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    fn(&info, (LPARAM)&sr);
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  // For DESTROY, lParam is 1 when the sheet returned a positive result, else 0.
  fn(&info, sheetResult > 0);
  // Reports the value given through SET_RESULT if any, otherwise OK for a positive sheet result
  // and CANCEL for anything else.
  if (pResult) *pResult = DWORD(host.resultSet ? host.result : (sheetResult > 0 ? CPSUI_OK : CPSUI_CANCEL));
  return rc;
}
