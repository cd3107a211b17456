// Classes and windows: registration, creation and destruction in the
// documented message order, window longs and extra bytes, text, geometry,
// parent, owner and z-order, visibility and enabling, properties.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/user/user_internal.h"

namespace kw::user {
namespace {

// Allocated once and never freed, so the table stays usable during static destruction. Classes are
// held by unique_ptr, so the WndClass pointers kept in windows stay valid until UnregisterClassW
// erases them.
std::vector<std::unique_ptr<WndClass>>& Classes() {
  static auto* c = new std::vector<std::unique_ptr<WndClass>>();
  return *c;
}
// Handle to window record. Records sit behind unique_ptr, so a Window* stays valid until
// EraseWindow removes its entry.
std::map<HWND, std::unique_ptr<Window>>& Windows() {
  static auto* w = new std::map<HWND, std::unique_ptr<Window>>();
  return *w;
}
// Handles start at 0x10000 and grow by 4, and atoms start at 0xC000 and count up; neither is ever
// reused.
uintptr_t g_nextHandle = 0x10000;
ATOM g_nextAtom = 0xC000;

// Compares case-insensitively for ASCII letters only. An integer atom passed as a name never
// matches here.
bool SameName(const std::u16string& a, LPCWSTR b) {
  if (IS_INTRESOURCE(b)) return false;
  size_t n = 0;
  while (b[n]) ++n;
  if (n != a.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// Local classes of the instance first, then global and system classes.
WndClass* FindClass(LPCWSTR name, HINSTANCE instance) {
  // System classes are registered on first lookup. The first pass finds a private class of the
  // given instance, so it wins over a global or system class of the same name found by the second
  // pass.
  RegisterSystemClasses();
  for (auto& c : Classes()) {
    bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(uintptr_t)name : SameName(c->name, name);
    if (match && c->instance == instance && !(c->style & CS_GLOBALCLASS) && !c->system) return c.get();
  }
  for (auto& c : Classes()) {
    bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(uintptr_t)name : SameName(c->name, name);
    if (match && ((c->style & CS_GLOBALCLASS) || c->system)) return c.get();
  }
  return nullptr;
}

std::u16string Str(LPCWSTR s) { return s && !IS_INTRESOURCE(s) ? std::u16string(s) : std::u16string(); }

}  // namespace

// Rejects a missing procedure or name, negative extra sizes, and more than 4096 window extra
// bytes.
ATOM AddClass(const WNDCLASSEXW* wc, bool system) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || wc->cbWndExtra < 0 || wc->cbClsExtra < 0 ||
      wc->cbWndExtra > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (auto& c : Classes()) {
    // A name clashes with a class of the same instance or with any system class, so a program
    // cannot replace a standard control class.
    if (SameName(c->name, wc->lpszClassName) && (c->instance == wc->hInstance || c->system)) {
      SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
      return 0;
    }
  }
  auto c = std::make_unique<WndClass>();
  c->name = Str(wc->lpszClassName);
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->background = wc->hbrBackground;
  c->cursor = wc->hCursor;
  c->atom = g_nextAtom++;
  c->system = system;
  ATOM a = c->atom;
  Classes().push_back(std::move(c));
  return a;
}

// Returns null for unknown handles and for handles already erased by DestroyWindow.
Window* Get(HWND h) {
  auto it = Windows().find(h);
  return it == Windows().end() || !it->second ? nullptr : it->second.get();
}

// Climbs while the window is a child. A top-level window returns itself, and a missing parent
// record yields null.
Window* TopLevel(Window* w) {
  while (w && (w->style & WS_CHILD) && w->parent) w = Get(w->parent);
  return w;
}

// With a full caption and WS_EX_CLIENTEDGE, the sides and bottom are 3 + 2 = 5 and the top is 5 +
// 20 = 25; a plain WS_BORDER window gets 1 on every side.
RECT Insets(const Window* w) {
  RECT r{0, 0, 0, 0};
  int edge = 0, cap = 0;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    edge = 3;
    cap = 20;
  } else if (w->style & WS_DLGFRAME) {
    edge = 3;
  } else if (w->style & WS_BORDER) {
    edge = 1;
  }
  if (w->exStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (w->exStyle & WS_EX_STATICEDGE) edge += 1;
  r.left = r.right = r.bottom = edge;
  r.top = edge + cap;
  return r;
}

// Adds the window's own insets, then for each child level its rectangle offset plus the parent's
// insets. A child at (10, 20) with WS_BORDER inside a captioned top-level window has its origin at
// (1+10+3, 1+20+23) = (14, 44).
POINT ClientOriginInTop(Window* w) {
  POINT p{0, 0};
  Window* cur = w;
  RECT in = Insets(cur);
  p.x = in.left;
  p.y = in.top;
  while (cur && (cur->style & WS_CHILD) && cur->parent) {
    p.x += cur->rect.left;
    p.y += cur->rect.top;
    cur = Get(cur->parent);
    if (!cur) break;
    RECT pin = Insets(cur);
    p.x += pin.left;
    p.y += pin.top;
  }
  return p;
}

// The client area in top-level coordinates, clipped to each ancestor's client area in turn. It
// becomes empty once any ancestor clips it away, because IntersectRect empties vis.
RECT VisibleClientInTop(Window* w) {
  RECT vis;
  POINT o = ClientOriginInTop(w);
  RECT in = Insets(w);
  vis = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left) - in.left - in.right,
             o.y + (w->rect.bottom - w->rect.top) - in.top - in.bottom};
  Window* cur = w;
  while (cur && (cur->style & WS_CHILD) && cur->parent) {
    Window* p = Get(cur->parent);
    if (!p) break;
    POINT po = ClientOriginInTop(p);
    RECT pin = Insets(p);
    RECT pc{po.x, po.y, po.x + (p->rect.right - p->rect.left) - pin.left - pin.right,
            po.y + (p->rect.bottom - p->rect.top) - pin.top - pin.bottom};
    IntersectRect(&vis, &vis, &pc);
    cur = p;
  }
  return vis;
}

// A window counts as shown only when it and every ancestor up to its top-level window carry
// WS_VISIBLE; null is never shown.
bool IsShown(Window* w) {
  for (Window* cur = w; cur; cur = (cur->style & WS_CHILD) ? Get(cur->parent) : nullptr) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!(cur->style & WS_CHILD)) break;
  }
  return w != nullptr;
}

void InvalidateTree(Window* w) {
  if (!w) return;
  w->needsPaint = true;
  w->needsErase = true;
  for (HWND c : w->children) InvalidateTree(Get(c));
}

// Only top-level windows own a backing bitmap. Its size is clamped to 1..4096 on each axis, so a
// zero-size window still gets 1 x 1. A new bitmap, filled with the button-face colour, is made
// only when the size changes; otherwise the old pixels are kept.
static void ResizeBacking(Window* w) {
  if (w->style & WS_CHILD) return;
  // A window larger than any screen is drawn in its first 4096 x 4096
  // pixels (a template can ask for 32767 dialog units).
  constexpr int kMaxBacking = 4096;
  int cx = std::clamp(int(w->rect.right - w->rect.left), 1, kMaxBacking);
  int cy = std::clamp(int(w->rect.bottom - w->rect.top), 1, kMaxBacking);
  if (!w->backing || w->backing->width != cx || w->backing->height != cy) {
    w->backing = gdi::MakeBitmap(cx, cy, 32);
    std::fill(w->backing->pixels.begin(), w->backing->pixels.end(), gdi::Pix(SysColour(COLOR_BTNFACE)));
  }
}

// A copy, so callers can destroy windows while looping over it.
std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (auto& [h, w] : Windows())
    if (w) out.push_back(h);
  return out;
}

// Frees the record; any Window* still held for this handle dangles afterwards.
void EraseWindow(HWND h) { Windows().erase(h); }

}  // namespace kw::user

using namespace kw::user;
namespace gdi = kw::gdi;

// System classes are registered before the user class is added, so AddClass sees their names and
// refuses them.
KW_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  RegisterSystemClasses();
  return AddClass(wc, false);
}

// Widens to the extended form with no small icon.
KW_API ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) return 0;
  WNDCLASSEXW ex{sizeof ex, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                 wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

// System classes and classes of another instance are never removed. A class still used by any
// window fails with 1412, and freeing it only happens once no window points at it.
KW_API BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) {
  auto& cs = Classes();
  for (size_t i = 0; i < cs.size(); ++i) {
    WndClass* c = cs[i].get();
    bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(uintptr_t)name : SameName(c->name, name);
    if (!match || c->system || c->instance != instance) continue;
    for (auto& [h, w] : Windows()) {
      if (w && w->cls == c) {
        SetLastError(1412);  // ERROR_CLASS_HAS_WINDOWS
        return FALSE;
      }
    }
    cs.erase(cs.begin() + i);
    return TRUE;
  }
  SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
  return FALSE;
}

// Returns the atom as the success value. lpszClassName in the output is the caller's own name
// pointer.
KW_API BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* out) {
  WndClass* c = FindClass(name, instance);
  if (!c || !out) {
    SetLastError(1411);
    return FALSE;
  }
  *out = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style, c->proc, c->clsExtra, c->wndExtra, c->instance, nullptr,
                     c->cursor, c->background, nullptr, name, nullptr};
  return c->atom;
}

// Truncates to max - 1 characters and always terminates: "Button" with max 4 gives "But" and
// returns 3.
KW_API int WINAPI GetClassNameW(HWND h, LPWSTR out, int max) {
  Window* w = Get(h);
  if (!w || !out || max <= 0) return 0;
  int n = std::min<int>(int(w->className.size()), max - 1);
  std::copy(w->className.begin(), w->className.begin() + n, out);
  out[n] = 0;
  return n;
}

// Reads the class record, so GCLP_WNDPROC stays the class procedure even after a window is
// subclassed.
KW_API ULONG_PTR WINAPI GetClassLongPtrW(HWND h, int index) {
  Window* w = Get(h);
  if (!w) return 0;
  switch (index) {
    case GCLP_HBRBACKGROUND: return (ULONG_PTR)w->cls->background;
    case GCLP_WNDPROC: return (ULONG_PTR)w->cls->proc;
    case GCL_STYLE: return w->cls->style;
    default: return 0;
  }
}

KW_API HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y, int cx,
                                   int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WndClass* c = FindClass(className, instance);
  if (!c) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  // A child without an existing parent fails before any record or handle is used.
  if ((style & WS_CHILD) && !Get(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // a child needs a parent
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  HWND h = (HWND)g_nextHandle;
  g_nextHandle += 4;
  w->handle = h;
  w->cls = c;
  w->className = c->name;
  w->proc = c->proc;
  w->style = style;
  w->exStyle = exStyle;
  // For a child, the menu argument is its control id. For a pop-up, the owner becomes the
  // top-level window of the given parent, not the parent itself.
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = (LONG_PTR)menu;
  } else if (parent) {
    Window* o = TopLevel(Get(parent));
    w->owner = o ? o->handle : nullptr;
  }
  // CW_USEDEFAULT in x also zeroes y, and in cx also zeroes cy, giving a zero-size window at the
  // origin.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (cx == CW_USEDEFAULT) cx = cy = 0;
  w->rect = RECT{x, y, x + std::max(0, cx), y + std::max(0, cy)};
  w->instance = instance;
  w->extra.assign(size_t(c->wndExtra), 0);
  w->text = Str(name);
  Window* raw = w.get();
  Windows()[h] = std::move(w);
  // children is top first, so appending puts the new child at the bottom of the z-order.
  if (Window* p = Get(raw->parent)) p->children.push_back(h);  // new children go to the bottom
  // The backing surface exists before WM_NCCREATE, so creation handlers can already draw.
  ResizeBacking(raw);
  CREATESTRUCTW cs{param, instance, menu, parent, cy, cx, y, x, LONG(style), name, className, exStyle};
  // A zero answer to WM_NCCREATE and -1 from WM_CREATE both tear the half-made window down and
  // return null.
  if (!Send(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyWindow(h);
    SetLastError(1400);
    return nullptr;
  }
  if (Send(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  // A creation handler may have destroyed the window itself.
  if (!IsWindow(h)) return nullptr;
  RECT cr;
  GetClientRect(h, &cr);
  // WM_SIZE carries the client size, and WM_MOVE the rectangle's top-left in parent client or
  // screen coordinates.
  Send(h, WM_SIZE, 0, MAKELPARAM(cr.right, cr.bottom));
  Send(h, WM_MOVE, 0, MAKELPARAM(raw->rect.left, raw->rect.top));
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && Get(parent))
    Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, raw->id), (LPARAM)h);
  InvalidateTree(raw);
  return h;
}

// WM_DESTROY goes to the parent before its children. The child list is copied because handlers may
// change it, and the parent is looked up again since its handler may destroy it.
static void SendDestroy(HWND h) {
  Window* w = Get(h);
  if (!w) return;
  Send(h, WM_DESTROY, 0, 0);
  w = Get(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) SendDestroy(c);
}

// WM_NCDESTROY goes to the children first and the parent last, then the window's timers are
// dropped.
static void SendNcDestroy(HWND h) {
  Window* w = Get(h);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) SendNcDestroy(c);
  Send(h, WM_NCDESTROY, 0, 0);
  DropTimers(h);
}

// A repeated call during teardown returns TRUE without doing anything. The order is owned pop-ups,
// focus and capture release, the parent's WM_PARENTNOTIFY, WM_DESTROY top-down, WM_NCDESTROY
// bottom-up, then removal from the table and from the parent's child list.
KW_API BOOL WINAPI DestroyWindow(HWND h) {
  Window* w = Get(h);
  if (!w || w->destroying) return w != nullptr;
  w->destroying = true;
  // Owned pop-ups go first.
  for (HWND o : AllWindows())
    if (Window* ow = Get(o); ow && ow->owner == h && !ow->destroying) DestroyWindow(o);
  HWND focus = GetFocus();
  if (focus && (focus == h || IsChild(h, focus))) SetFocus(nullptr);
  if (GetCapture() == h || IsChild(h, GetCapture())) ReleaseCapture();
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Get(w->parent))
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id), (LPARAM)h);
  // The WM_PARENTNOTIFY handler may already have destroyed this window.
  w = Get(h);
  if (!w) return TRUE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  HWND parent = w->parent;
  SendDestroy(h);
  SendNcDestroy(h);
  // Remove the tree from the table, children first.
  std::function<void(HWND)> drop = [&](HWND x) {
    Window* xw = Get(x);
    if (!xw) return;
    std::vector<HWND> kids = xw->children;
    for (HWND c : kids) drop(c);
    EraseWindow(x);
  };
  drop(h);
  // The parent is repainted only when the removed window was visible.
  if (Window* p = Get(parent)) {
    p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    if (wasVisible) InvalidateTree(p);
  }
  return TRUE;
}

KW_API BOOL WINAPI IsWindow(HWND h) { return Get(h) != nullptr; }
KW_API BOOL WINAPI IsWindowVisible(HWND h) { return IsShown(Get(h)); }
KW_API BOOL WINAPI IsWindowEnabled(HWND h) {
  Window* w = Get(h);
  return w && !(w->style & WS_DISABLED);
}

// Returns the previous disabled state. Disabling moves focus away from the window and its
// descendants.
KW_API BOOL WINAPI EnableWindow(HWND h, BOOL enable) {
  Window* w = Get(h);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  // Already in the requested state: no message, no repaint.
  if (bool(enable) == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    HWND f = GetFocus();
    if (f == h || IsChild(h, f)) SetFocus(nullptr);
  }
  Send(h, WM_ENABLE, enable ? 1 : 0, 0);
  InvalidateTree(Get(h));
  return wasDisabled;
}

// Any command other than SW_HIDE shows. The return value is the previous WS_VISIBLE flag of this
// window alone, regardless of its ancestors.
KW_API BOOL WINAPI ShowWindow(HWND h, int cmd) {
  Window* w = Get(h);
  if (!w) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (bool(was) == show) return was;
  // WM_SHOWWINDOW arrives before the style changes, and its handler may destroy the window, hence
  // the new lookup.
  Send(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
  w = Get(h);
  if (!w) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    InvalidateTree(w);
  } else {
    w->style &= ~WS_VISIBLE;
    HWND f = GetFocus();
    if (f == h || IsChild(h, f)) SetFocus(nullptr);
    if (Window* p = Get(w->parent)) InvalidateTree(p);
  }
  return was;
}

// Follows parent links only through child windows, so owned pop-ups are never children, and a
// window is not its own child.
KW_API BOOL WINAPI IsChild(HWND parent, HWND h) {
  Window* w = Get(h);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Get(w->parent);
  }
  return FALSE;
}

// A child yields its parent, and a top-level window yields its owner.
KW_API HWND WINAPI GetParent(HWND h) {
  Window* w = Get(h);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// The window is detached from the old parent and placed at the top of the new parent's z-order.
// Its style is left as it was, and only the new parent is repainted.
KW_API HWND WINAPI SetParent(HWND h, HWND parent) {
  Window* w = Get(h);
  if (!w) return nullptr;
  HWND old = w->parent;
  if (Window* o = Get(old)) o->children.erase(std::remove(o->children.begin(), o->children.end(), h), o->children.end());
  w->parent = parent;
  if (Window* p = Get(parent)) {
    p->children.insert(p->children.begin(), h);
    InvalidateTree(p);
  }
  return old;
}

// GA_PARENT yields the parent of a child and null for a top-level window; every other flag yields
// the top-level window.
KW_API HWND WINAPI GetAncestor(HWND h, UINT flags) {
  Window* w = Get(h);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return (w->style & WS_CHILD) ? w->parent : nullptr;
  Window* t = TopLevel(w);
  return t ? t->handle : nullptr;
}

// Siblings come from the parent's child list, so a top-level window has no first, last, next or
// previous sibling.
KW_API HWND WINAPI GetWindow(HWND h, UINT cmd) {
  Window* w = Get(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  Window* p = Get(w->parent);
  if (!p) return nullptr;
  auto& s = p->children;
  auto it = std::find(s.begin(), s.end(), h);
  switch (cmd) {
    case GW_HWNDFIRST: return s.front();
    case GW_HWNDLAST: return s.back();
    case GW_HWNDNEXT: return it + 1 < s.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it > s.begin() ? *(it - 1) : nullptr;
    default: return nullptr;
  }
}

// Searches direct children only, comparing the low 16 bits of the ids; the first match in z-order
// wins.
KW_API HWND WINAPI GetDlgItem(HWND dlg, int id) {
  Window* w = Get(dlg);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (Window* cw = Get(c); cw && LOWORD(cw->id) == LOWORD(id)) return c;
  return nullptr;
}

KW_API int WINAPI GetDlgCtrlID(HWND h) {
  Window* w = Get(h);
  return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}

// All descendants are collected depth-first before any callback runs. Windows destroyed by earlier
// callbacks are skipped, and a FALSE from the callback stops the walk. The result is TRUE whenever
// the walk ran.
KW_API BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  Window* w = Get(parent);
  if (!w || !proc) return FALSE;
  std::vector<HWND> all;
  std::function<void(Window*)> walk = [&](Window* x) {
    for (HWND c : x->children) {
      all.push_back(c);
      if (Window* cw = Get(c)) walk(cw);
    }
  };
  walk(w);
  for (HWND c : all)
    if (IsWindow(c) && !proc(c, param)) break;
  return TRUE;
}

// Named negative indices come first; any other index reads extra bytes.
KW_API LONG_PTR WINAPI GetWindowLongPtrW(HWND h, int index) {
  Window* w = Get(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return (LONG_PTR)w->proc;
    case GWLP_HINSTANCE: return (LONG_PTR)w->instance;
    case GWLP_HWNDPARENT: return (LONG_PTR)GetParent(h);
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    default: break;
  }
  // A full LONG_PTR is read when it fits and a 4-byte LONG when only that fits. With 12 extra
  // bytes and an 8-byte LONG_PTR, index 4 reads bytes 4..11, index 8 reads 8..11, and index 9
  // fails with 1413.
  if (index < 0 || size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
    if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size()) {
      LONG v;
      std::memcpy(&v, w->extra.data() + index, sizeof v);
      return v;
    }
    SetLastError(1413);  // ERROR_INVALID_INDEX
    return 0;
  }
  LONG_PTR v;
  std::memcpy(&v, w->extra.data() + index, sizeof v);
  return v;
}

// The old value is read first through the getter, so it follows the same width rules.
KW_API LONG_PTR WINAPI SetWindowLongPtrW(HWND h, int index, LONG_PTR value) {
  Window* w = Get(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A style change stores the bits, then sends WM_STYLECHANGED with the index and an lParam of 0;
  // nothing is repainted here.
  LONG_PTR old = GetWindowLongPtrW(h, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = (WNDPROC)value; return old;
    case GWLP_HINSTANCE: w->instance = (HINSTANCE)value; return old;
    case GWLP_USERDATA: w->userData = value; return old;
    case GWLP_ID: w->id = value; return old;
    case GWL_STYLE: case GWL_EXSTYLE: {
      DWORD& f = index == GWL_STYLE ? w->style : w->exStyle;
      f = DWORD(value);
      Send(h, WM_STYLECHANGED, WPARAM(index), 0);
      return old;
    }
    default: break;
  }
  if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size()) {
    LONG v = LONG(value);
    std::memcpy(w->extra.data() + index, &v, sizeof v);
    return old;
  }
  SetLastError(1413);
  return 0;
}

KW_API LONG WINAPI GetWindowLongW(HWND h, int index) { return LONG(GetWindowLongPtrW(h, index)); }
KW_API LONG WINAPI SetWindowLongW(HWND h, int index, LONG value) { return LONG(SetWindowLongPtrW(h, index, value)); }

// The text goes through WM_SETTEXT, so the window procedure decides how to store it; a null text
// becomes an empty one.
KW_API BOOL WINAPI SetWindowTextW(HWND h, LPCWSTR text) {
  if (!Get(h)) return FALSE;
  return Send(h, WM_SETTEXT, 0, (LPARAM)(text ? text : u"")) ? TRUE : FALSE;
}

// WM_GETTEXT gets the buffer size in characters and returns the number of characters copied.
KW_API int WINAPI GetWindowTextW(HWND h, LPWSTR out, int max) {
  if (!Get(h) || !out || max <= 0) return 0;
  return int(Send(h, WM_GETTEXT, WPARAM(max), (LPARAM)out));
}

KW_API int WINAPI GetWindowTextLengthW(HWND h) { return Get(h) ? int(Send(h, WM_GETTEXTLENGTH, 0, 0)) : 0; }

// A child's stored rectangle is in its parent's client coordinates, so it is shifted by the screen
// position of the parent's client origin.
KW_API BOOL WINAPI GetWindowRect(HWND h, LPRECT rc) {
  Window* w = Get(h);
  if (!w || !rc) return FALSE;
  *rc = w->rect;
  if ((w->style & WS_CHILD) && w->parent) {
    POINT p{0, 0};
    ClientToScreen(w->parent, &p);
    OffsetRect(rc, p.x, p.y);
  }
  return TRUE;
}

// The window size minus its insets, clamped at zero, always with the origin at 0, 0.
KW_API BOOL WINAPI GetClientRect(HWND h, LPRECT rc) {
  Window* w = Get(h);
  if (!w || !rc) return FALSE;
  RECT in = Insets(w);
  *rc = RECT{0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right),
             std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom)};
  return TRUE;
}

// Adds the client origin inside the top-level window and the top-level window's screen position.
KW_API BOOL WINAPI ClientToScreen(HWND h, LPPOINT pt) {
  Window* w = Get(h);
  if (!w || !pt) return FALSE;
  Window* top = TopLevel(w);
  POINT o = ClientOriginInTop(w);
  pt->x += o.x + top->rect.left;
  pt->y += o.y + top->rect.top;
  return TRUE;
}

// Subtracts the screen position of the client origin, undoing ClientToScreen.
KW_API BOOL WINAPI ScreenToClient(HWND h, LPPOINT pt) {
  POINT z{0, 0};
  if (!pt || !ClientToScreen(h, &z)) return FALSE;
  pt->x -= z.x;
  pt->y -= z.y;
  return TRUE;
}

// A null window stands for the screen. The return value packs the x offset in the low word and the
// y offset in the high word, each truncated to 16 bits.
KW_API int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  POINT a{0, 0}, b{0, 0};
  if (from) ClientToScreen(from, &a);
  if (to) ClientToScreen(to, &b);
  for (UINT i = 0; pts && i < n; ++i) {
    pts[i].x += a.x - b.x;
    pts[i].y += a.y - b.y;
  }
  return MAKELONG(WORD(a.x - b.x), WORD(a.y - b.y));
}

// The rectangle is computed first, SWP_NOMOVE keeping the position and SWP_NOSIZE the size;
// negative sizes clamp to 0.
KW_API BOOL WINAPI SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Get(h);
  if (!w) return FALSE;
  RECT old = w->rect;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  // The z-order changes only for child windows: HWND_BOTTOM appends, HWND_TOP or a handle that is
  // not a window puts the window first, and anything else places it just after that sibling.
  if (Window* p = Get(w->parent); p && !(flags & SWP_NOZORDER)) {
    auto& s = p->children;
    s.erase(std::remove(s.begin(), s.end(), h), s.end());
    if (after == HWND_BOTTOM) s.push_back(h);
    else if (after == HWND_TOP || !Get(after)) s.insert(s.begin(), h);
    else s.insert(std::find(s.begin(), s.end(), after) + 1, h);
  }
  w->rect = r;
  ResizeBacking(w);
  // Show or hide runs before the change messages, and their handlers may destroy the window.
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  if (!Get(h)) return TRUE;
  // WM_WINDOWPOSCHANGED is always sent, carrying no structure. WM_MOVE follows only when the
  // position changed, and WM_SIZE only when the size did.
  Send(h, WM_WINDOWPOSCHANGED, 0, 0);
  if (old.left != r.left || old.top != r.top) Send(h, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  if (old.right - old.left != r.right - r.left || old.bottom - old.top != r.bottom - r.top) {
    RECT cr;
    GetClientRect(h, &cr);
    Send(h, WM_SIZE, 0, MAKELPARAM(cr.right, cr.bottom));
  }
  // The parent is repainted so that the old and new areas are both redrawn; a top-level window
  // repaints itself.
  if (Window* p = Get(Get(h)->parent)) InvalidateTree(p);
  else InvalidateTree(Get(h));
  return TRUE;
}

// The repaint flag is ignored, and the z-order is left as it is.
KW_API BOOL WINAPI MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL) {
  return SetWindowPos(h, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

KW_API BOOL WINAPI SetPropW(HWND h, LPCWSTR name, HANDLE data) {
  Window* w = Get(h);
  if (!w || !name) return FALSE;
  // An integer atom becomes a one-character key holding the atom's value. Setting an existing key
  // replaces its data without adding a new entry.
  std::u16string key = IS_INTRESOURCE(name) ? std::u16string(1, WCHAR((uintptr_t)name)) : std::u16string(name);
  for (auto& p : w->props)
    if (p.first == key) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(key, data);
  return TRUE;
}

KW_API HANDLE WINAPI GetPropW(HWND h, LPCWSTR name) {
  Window* w = Get(h);
  if (!w || !name) return nullptr;
  std::u16string key = IS_INTRESOURCE(name) ? std::u16string(1, WCHAR((uintptr_t)name)) : std::u16string(name);
  for (auto& p : w->props)
    if (p.first == key) return p.second;
  return nullptr;
}

KW_API HANDLE WINAPI RemovePropW(HWND h, LPCWSTR name) {
  Window* w = Get(h);
  if (!w || !name) return nullptr;
  std::u16string key = IS_INTRESOURCE(name) ? std::u16string(1, WCHAR((uintptr_t)name)) : std::u16string(name);
  for (size_t i = 0; i < w->props.size(); ++i)
    if (w->props[i].first == key) {
      HANDLE d = w->props[i].second;
      w->props.erase(w->props.begin() + i);
      return d;
    }
  return nullptr;
}

// Null stands for the screen here, as MapWindowPoints treats a null window.
KW_API HWND WINAPI GetDesktopWindow(void) { return nullptr; }
