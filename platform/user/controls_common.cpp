// Common controls: trackbar, up-down, progress bar, tab, list view (report
// view), scroll bar; and the registration of every class of the layer.
#include <algorithm>
#include <mutex>

#include "platform/user/user_internal.h"

namespace kw::user {
namespace {

// Shared by the trackbar, up-down, progress bar and scroll bar, each using only the fields it
// needs: `buddy` only the up-down, `tracking` only the trackbar, `page` and `line` the trackbar,
// `step` the progress bar. The defaults give a range of 0..100 at position 0, which the up-down
// replaces on WM_CREATE.
struct RangeState {
  int min = 0, max = 100, pos = 0, page = 10, line = 1, step = 10;
  HWND buddy = nullptr;
  bool tracking = false;
};

// Forwards `msg` to the control's parent with the control's own handle as lParam. Nothing is sent
// when the window is unknown or has no parent.
void Parent(HWND h, UINT msg, WPARAM wp) {
  Window* w = Get(h);
  if (w && w->parent) Send(w->parent, msg, wp, (LPARAM)h);
}

}  // namespace

// Trackbar: TBM_SETPOS sends nothing; a user's move sends WM_HSCROLL (or
// WM_VSCROLL) with the code and then TB_ENDTRACK.
LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // If either the per-window state or the window record is missing, every message returns 0
  // without reaching DefWindowProcW.
  auto* s = State<RangeState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  // The orientation bit chooses which scroll message the parent receives for every move.
  UINT scroll = (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // Clamps the target into [min, max], repaints, then sends the code. Only the two thumb codes
  // carry the position in the high word; the others send 0 there. TB_ENDTRACK always follows. A
  // key pressed at a limit still sends both messages: Right at max sends TB_LINEDOWN and
  // TB_ENDTRACK with the position unchanged.
  auto userMove = [&](int to, WORD code) {
    s->pos = std::clamp(to, s->min, s->max);
    InvalidateTree(w);
    Parent(h, scroll, MAKEWPARAM(code, code == TB_THUMBPOSITION || code == TB_THUMBTRACK ? s->pos : 0));
    Parent(h, scroll, MAKEWPARAM(TB_ENDTRACK, 0));
  };
  switch (msg) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    // The position comes from lParam; it is clamped and repainted, with no message to the parent.
    case TBM_SETPOS:
      s->pos = std::clamp(int(lp), s->min, s->max);
      InvalidateTree(w);
      return 0;
    // The new minimum is in the low word and the maximum in the high word, each sign-extended
    // through `short`, so a low word of 0xFFFF gives a minimum of -1. The position is clamped
    // again but not repainted.
    case TBM_SETRANGE:
      s->min = short(LOWORD(lp));
      s->max = short(HIWORD(lp));
      s->pos = std::clamp(s->pos, s->min, s->max);
      return 0;
    // Each of these only pushes the position away from the bound it changes; the other bound is
    // not checked again.
    case TBM_SETRANGEMIN: s->min = int(lp); s->pos = std::max(s->pos, s->min); return 0;
    case TBM_SETRANGEMAX: s->max = int(lp); s->pos = std::min(s->pos, s->max); return 0;
    // The page and line setters return the previous size.
    case TBM_SETPAGESIZE: { int o = s->page; s->page = int(lp); return o; }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_SETLINESIZE: { int o = s->line; s->line = int(lp); return o; }
    case TBM_GETLINESIZE: return s->line;
    // Tick messages report success but store nothing, and WM_PAINT draws no ticks.
    case TBM_SETTICFREQ: case TBM_SETTIC: case TBM_CLEARTICS: return TRUE;
    // Asking for arrow keys keeps dialog navigation from using them to move the focus away.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wp) {
        // Right/Down add the line size, Left/Up subtract it, PageDown/PageUp use the page size,
        // and Home/End jump to the ends. Any other key is ignored and sends nothing.
        case VK_RIGHT: case VK_DOWN: userMove(s->pos + s->line, TB_LINEDOWN); break;
        case VK_LEFT: case VK_UP: userMove(s->pos - s->line, TB_LINEUP); break;
        case VK_NEXT: userMove(s->pos + s->page, TB_PAGEDOWN); break;
        case VK_PRIOR: userMove(s->pos - s->page, TB_PAGEUP); break;
        case VK_HOME: userMove(s->min, TB_TOP); break;
        case VK_END: userMove(s->max, TB_BOTTOM); break;
        default: break;
      }
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      RECT rc;
      GetClientRect(h, &rc);
      // The track length is the client extent minus 16, leaving an 8-pixel margin at each end as
      // WM_PAINT does. The click point is offset by 8, clamped to [0, len] and scaled into the
      // range. Example: width 216 gives len 200; with a range of 0..100, a click at x=108 gives
      // at=100 and position 50.
      int len = (w->style & TBS_VERT) ? rc.bottom - 16 : rc.right - 16;
      int at = ((w->style & TBS_VERT) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp)) - 8;
      int to = len > 0 ? s->min + MulDiv(std::clamp(at, 0, len), s->max - s->min, len) : s->min;
      s->pos = std::clamp(to, s->min, s->max);
      InvalidateTree(w);
      // The press sends TB_THUMBTRACK with the new position at once. It sets `tracking` so that
      // the release finishes the move. No mouse movement is handled, so the thumb only jumps to
      // the pressed point.
      Parent(h, scroll, MAKEWPARAM(TB_THUMBTRACK, s->pos));
      s->tracking = true;
      return 0;
    }
    case WM_LBUTTONUP:
      // A release with no matching press on this control sends nothing.
      if (s->tracking) {
        s->tracking = false;
        Parent(h, scroll, MAKEWPARAM(TB_THUMBPOSITION, s->pos));
        Parent(h, scroll, MAKEWPARAM(TB_ENDTRACK, 0));
      }
      return 0;
    // Returning 1 reports the background as erased; WM_PAINT fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      bool vert = (w->style & TBS_VERT) != 0;
      int len = (vert ? rc.bottom : rc.right) - 16;
      // The thumb centre maps the position linearly from [min, max] onto [8, 8+len]. When max is
      // not above min, the thumb stays at 8. Example: width 216, range 0..100, position 25 gives 8
      // + MulDiv(25, 200, 100) = 58.
      int at = 8 + (s->max > s->min ? MulDiv(s->pos - s->min, len, s->max - s->min) : 0);
      // The channel is 4 pixels thick, centred across the control and inset 8 pixels at each end.
      RECT chan = vert ? RECT{rc.right / 2 - 2, 8, rc.right / 2 + 2, rc.bottom - 8}
                       : RECT{8, rc.bottom / 2 - 2, rc.right - 8, rc.bottom / 2 + 2};
      DrawEdge(dc, &chan, EDGE_SUNKEN, BF_RECT);
      // The thumb is 10 pixels long along the track, centred on `at`, and inset 2 pixels across
      // it.
      RECT thumb = vert ? RECT{2, at - 5, rc.right - 2, at + 5} : RECT{at - 5, 2, at + 5, rc.bottom - 2};
      FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// Up-down: a click sends UDN_DELTAPOS (a nonzero answer refuses the step),
// then, when the position changed, the buddy's new text, then WM_VSCROLL
// (WM_HSCROLL) SB_THUMBPOSITION and SB_ENDSCROLL. At a limit the step is
// still offered by UDN_DELTAPOS and the scroll messages still follow, but
// the position and the buddy stay as they are (unless UDS_WRAP).
LRESULT CALLBACK UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<RangeState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  // The default orientation is vertical, the opposite of the trackbar; UDS_HORZ selects
  // WM_HSCROLL.
  UINT scroll = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  // The buddy's text is written only with UDS_SETBUDDYINT and a live buddy window. The decimal
  // digits of the position are widened one char at a time into UTF-16.
  auto setBuddy = [&] {
    if ((w->style & UDS_SETBUDDYINT) && IsWindow(s->buddy)) {
      std::string t = std::to_string(s->pos);
      SetWindowTextW(s->buddy, std::u16string(t.begin(), t.end()).c_str());
    }
  };
  // When the parent refuses, the step returns before any scroll message, so nothing more is sent.
  // Otherwise the bounds are normalised to [lo, hi]. A target outside them wraps to the far end or
  // is clamped. Example: the default range 100..0 at position 0 gives dir -1, so an up click gives
  // delta -1 and a target of -1. That is clamped back to 0, or wraps to 100 with UDS_WRAP.
  auto step = [&](int delta) {
    // The range may run downwards (max below min): up still means "towards max".
    int dir = s->max >= s->min ? 1 : -1;
    NMUPDOWN nm{};
    nm.iPos = s->pos;
    nm.iDelta = delta * dir;
    if (NotifyParentNm(h, UDN_DELTAPOS, &nm.hdr)) return;
    int lo = std::min(s->min, s->max), hi = std::max(s->min, s->max);
    int to = s->pos + nm.iDelta;
    // Wrapping always lands exactly on the opposite end, however far the step overshoots.
    if (to < lo || to > hi) to = (w->style & UDS_WRAP) ? (to < lo ? hi : lo) : std::clamp(to, lo, hi);
    if (to != s->pos) {
      s->pos = to;
      setBuddy();
    }
    // Both scroll messages carry the position in the high word, including SB_ENDSCROLL.
    Parent(h, scroll, MAKEWPARAM(SB_THUMBPOSITION, s->pos));
    Parent(h, scroll, MAKEWPARAM(SB_ENDSCROLL, s->pos));
  };
  switch (msg) {
    case WM_CREATE:
      if (w->style & UDS_AUTOBUDDY) {
        if (HWND prev = GetWindow(h, GW_HWNDNEXT)) s->buddy = prev;  // the control made just before
      }
      s->min = 100;  // Windows' default range runs from 100 down to 0
      s->max = 0;
      s->pos = 0;
      return 0;
    // This message packs the maximum in the low word and the minimum in the high word, the reverse
    // of TBM_SETRANGE. Each is sign-extended, and the position is not clamped again.
    case UDM_SETRANGE:
      s->min = short(HIWORD(lp));
      s->max = short(LOWORD(lp));
      return 0;
    case UDM_SETRANGE32: s->min = int(wp); s->max = int(lp); return 0;
    // Uses the same packing as UDM_SETRANGE, with each bound cut to 16 bits.
    case UDM_GETRANGE: return MAKELONG(WORD(s->max), WORD(s->min));
    case UDM_GETRANGE32:
      // Null output pointers are skipped.
      if (wp) *(int*)wp = s->min;
      if (lp) *(int*)lp = s->max;
      return 0;
    // UDM_SETPOS reads a sign-extended 16-bit value, while UDM_SETPOS32 reads all of lParam. The
    // value is clamped into the normalised range, so a downward range works. The buddy is
    // refreshed and the previous position is returned.
    case UDM_SETPOS: case UDM_SETPOS32: {
      int old = s->pos;
      int v = msg == UDM_SETPOS ? short(LOWORD(lp)) : int(lp);
      s->pos = std::clamp(v, std::min(s->min, s->max), std::max(s->min, s->max));
      setBuddy();
      return old;
    }
    // The position is returned in the low word, and the high word is always zero.
    case UDM_GETPOS: return MAKELONG(WORD(s->pos), 0);
    // The optional BOOL at lParam receives FALSE.
    case UDM_GETPOS32:
      if (lp) *(BOOL*)lp = FALSE;
      return s->pos;
    // Replaces the buddy and returns the previous one; the new buddy's text is not refreshed.
    case UDM_SETBUDDY: { HWND o = s->buddy; s->buddy = (HWND)wp; return (LRESULT)o; }
    case UDM_GETBUDDY: return (LRESULT)s->buddy;
    case WM_LBUTTONDOWN: {
      RECT rc;
      GetClientRect(h, &rc);
      // Vertically, the top half steps up; horizontally, the right half does. Example: with a
      // height of 20, y=9 steps up and y=10 steps down.
      bool up = (w->style & UDS_HORZ) ? GET_X_LPARAM(lp) >= rc.right / 2 : GET_Y_LPARAM(lp) < rc.bottom / 2;
      step(up ? 1 : -1);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      // Each half is drawn as a raised button. Small triangles near the inner edges are filled
      // with a black brush and the null pen, and the previous brush and pen are restored before
      // EndPaint.
      RECT a{0, 0, rc.right, rc.bottom / 2}, b{0, rc.bottom / 2, rc.right, rc.bottom};
      for (RECT* r : {&a, &b}) {
        FillRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, r, EDGE_RAISED, BF_RECT);
      }
      int cx = rc.right / 2;
      POINT up[3] = {{cx - 3, a.bottom - 4}, {cx + 3, a.bottom - 4}, {cx, a.bottom - 7}};
      POINT dn[3] = {{cx - 3, b.top + 3}, {cx + 3, b.top + 3}, {cx, b.top + 6}};
      HGDIOBJ ob = SelectObject(dc, GetStockObject(BLACK_BRUSH));
      HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
      Polygon(dc, up, 3);
      Polygon(dc, dn, 3);
      SelectObject(dc, ob);
      SelectObject(dc, op);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// The bar takes no input. It only stores, changes and draws a position within its range.
LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<RangeState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  // Clamps the value, repaints, and returns the previous position, which PBM_SETPOS and
  // PBM_DELTAPOS pass back.
  auto set = [&](int v) {
    int old = s->pos;
    s->pos = std::clamp(v, s->min, s->max);
    InvalidateTree(w);
    return old;
  };
  switch (msg) {
    // The bounds are read as unsigned 16-bit halves: the minimum from the low word, the maximum
    // from the high word. The previous range is returned in the same packing, and `set(s->pos)`
    // clamps the position into the new range.
    case PBM_SETRANGE: {
      LRESULT old = MAKELONG(s->min, s->max);
      s->min = LOWORD(lp);
      s->max = HIWORD(lp);
      set(s->pos);
      return old;
    }
    case PBM_SETRANGE32: { LRESULT old = MAKELONG(s->min, s->max); s->min = int(wp); s->max = int(lp); set(s->pos); return old; }
    case PBM_SETPOS: return set(int(wp));
    case PBM_DELTAPOS: return set(s->pos + int(wp));
    case PBM_SETSTEP: { int o = s->step; s->step = int(wp); return o; }
    case PBM_STEPIT: {
      int old = s->pos, to = s->pos + s->step;
      // Example: range 0..100, step 30, position 90 gives 120, which becomes 0 + 20 = 20.
      if (to > s->max) to = s->min + (to - s->max);  // steps wrap around
      s->pos = to;
      InvalidateTree(w);
      return old;
    }
    case PBM_GETPOS: return s->pos;
    // A nonzero wParam returns the minimum, and zero returns the maximum.
    case PBM_GETRANGE: return wp ? s->min : s->max;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      RECT bar = rc;
      // The filled width is proportional to the position. Example: range 0..100, width 200,
      // position 30 fills 60 pixels. A range that is empty or runs downwards draws no bar.
      bar.right = s->max > s->min ? MulDiv(s->pos - s->min, rc.right, s->max - s->min) : 0;
      FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

namespace {
// `text` and `data` are parallel, one entry per tab. `sel` is -1 while there are no tabs.
struct TabState {
  std::vector<std::u16string> text;
  std::vector<LPARAM> data;
  int sel = -1;
};
}  // namespace

// Tab control: TCM_SETCURSEL sends nothing; a click sends TCN_SELCHANGING
// (nonzero refuses) and TCN_SELCHANGE.
LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<TabState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  int n = int(s->text.size());
  // Each tab's width is its label's extent in the control's font plus 16 pixels, with the DC's
  // previous font restored. Hit testing and painting both use it, so their layouts agree.
  auto tabWidth = [&](HDC dc, int i) {
    SIZE sz{};
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    GetTextExtentPoint32W(dc, s->text[i].c_str(), int(s->text[i].size()), &sz);
    SelectObject(dc, old);
    return sz.cx + 16;
  };
  switch (msg) {
    case TCM_GETITEMCOUNT: return n;
    case TCM_INSERTITEMW: {
      auto* it = (TCITEMW*)lp;
      int at = std::clamp(int(wp), 0, n);
      // A null item, a mask without TCIF_TEXT, or a null text gives an empty label. The param is 0
      // unless TCIF_PARAM is set.
      s->text.insert(s->text.begin() + at, it && (it->mask & TCIF_TEXT) && it->pszText ? it->pszText : u"");
      s->data.insert(s->data.begin() + at, it && (it->mask & TCIF_PARAM) ? it->lParam : 0);
      // The first tab inserted into an empty control becomes selected. Inserting at or before the
      // selected index shifts `sel`, so the same tab stays selected. Example: with sel 1,
      // inserting at 0 makes sel 2.
      if (s->sel < 0) s->sel = 0;
      else if (s->sel >= at && n > 0) ++s->sel;
      InvalidateTree(w);
      return at;
    }
    case TCM_DELETEALLITEMS: s->text.clear(); s->data.clear(); s->sel = -1; return TRUE;
    case TCM_GETCURSEL: return s->sel;
    case TCM_SETCURSEL: {
      // An out-of-range index returns -1 and leaves the selection unchanged.
      if (int(wp) < 0 || int(wp) >= n) return -1;
      int old = s->sel;
      s->sel = int(wp);
      InvalidateTree(w);
      return old;
    }
    case TCM_GETITEMW: {
      auto* it = (TCITEMW*)lp;
      if (!it || int(wp) < 0 || int(wp) >= n) return FALSE;
      // Text is cut to cchTextMax-1 characters and always terminated. Example: cchTextMax 4 with
      // "Advanced" gives "Adv".
      if ((it->mask & TCIF_PARAM)) it->lParam = s->data[wp];
      if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0) {
        size_t k = std::min(s->text[wp].size(), size_t(it->cchTextMax - 1));
        std::copy(s->text[wp].begin(), s->text[wp].begin() + k, it->pszText);
        it->pszText[k] = 0;
      }
      return TRUE;
    }
    // A nonzero wParam grows a display rectangle into a window rectangle: 24 pixels of tab strip
    // on top and 2 pixels on every side. Zero does the reverse. Example: with zero, {0,0,200,100}
    // becomes {2,26,198,98}.
    case TCM_ADJUSTRECT: {
      auto* r = (RECT*)lp;
      if (!r) return 0;
      if (wp) { r->top -= 24; InflateRect(r, 2, 2); }
      else { r->top += 24; InflateRect(r, -2, -2); }
      return 0;
    }
    // Tabs are laid out from x=2, left to right, in the top 24 pixels. A click on the current tab
    // or on empty strip does nothing.
    case WM_LBUTTONDOWN: {
      HDC dc = GetDC(h);
      int x = 2, hit = -1;
      for (int i = 0; i < n; ++i) {
        int tw = tabWidth(dc, i);
        if (GET_X_LPARAM(lp) >= x && GET_X_LPARAM(lp) < x + tw && GET_Y_LPARAM(lp) < 24) hit = i;
        x += tw;
      }
      ReleaseDC(h, dc);
      // TCN_SELCHANGING goes out while the old selection is still current. A refusal leaves the
      // selection unchanged and sends no TCN_SELCHANGE.
      if (hit >= 0 && hit != s->sel) {
        NMHDR nm{};
        if (NotifyParentNm(h, TCN_SELCHANGING, &nm)) return 0;
        s->sel = hit;
        InvalidateTree(w);
        NMHDR nm2{};
        NotifyParentNm(h, TCN_SELCHANGE, &nm2);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      // The body starts at y=22 while the tabs end at 23, so the tabs overlap its top edge. The
      // selected tab is drawn 2 pixels wider on each side and starts at y=0 instead of 2.
      RECT body{rc.left, rc.top + 22, rc.right, rc.bottom};
      DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
      int x = 2;
      for (int i = 0; i < n; ++i) {
        int tw = tabWidth(dc, i);
        bool sel = i == s->sel;
        RECT t{x - (sel ? 2 : 0), sel ? 0 : 2, x + tw + (sel ? 2 : 0), 23};
        FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &t, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        DrawCtlText(dc, h, s->text[i], t, DT_SINGLELINE | DT_VCENTER | DT_CENTER, SysColour(COLOR_BTNTEXT));
        x += tw;
      }
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

namespace {
// Each column pairs a label with a width. Each row holds the texts of one item, with index 0 as
// the item's label. `data` and `state` run parallel to `rows`, and every insert, erase and clear
// below touches all three so their indices stay aligned.
struct ListViewState {
  std::vector<std::pair<std::u16string, int>> columns;
  std::vector<std::vector<std::u16string>> rows;
  std::vector<LPARAM> data;
  std::vector<UINT> state;
};
}  // namespace

// List view, report view: columns, items with sub-items, selection state
// (LVN_ITEMCHANGED after a change made by LVM_SETITEMSTATE).
LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<ListViewState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  int n = int(s->rows.size());
  switch (msg) {
    case LVM_INSERTCOLUMNW: {
      auto* c = (LVCOLUMNW*)lp;
      if (!c) return -1;
      // The column index is clamped. The width comes from cx only with LVCF_WIDTH, otherwise 60.
      // Each row is resized, which pads it at its end.
      int at = std::clamp(int(wp), 0, int(s->columns.size()));
      s->columns.insert(s->columns.begin() + at, {c->pszText ? c->pszText : u"", (c->mask & LVCF_WIDTH) ? c->cx : 60});
      for (auto& r : s->rows) r.resize(s->columns.size());
      InvalidateTree(w);
      return at;
    }
    case LVM_GETCOLUMNWIDTH: return int(wp) >= 0 && int(wp) < int(s->columns.size()) ? s->columns[wp].second : 0;
    case LVM_SETCOLUMNWIDTH:
      if (int(wp) < 0 || int(wp) >= int(s->columns.size())) return FALSE;
      s->columns[wp].second = int(lp);
      return TRUE;
    case LVM_INSERTITEMW: {
      auto* it = (LVITEMW*)lp;
      if (!it) return -1;
      // An iItem past the end appends. A row always gets at least one cell, even with no columns,
      // so the label has a place.
      int at = std::clamp(it->iItem, 0, n);
      std::vector<std::u16string> row(std::max<size_t>(1, s->columns.size()));
      if ((it->mask & LVIF_TEXT) && it->pszText) row[0] = it->pszText;
      s->rows.insert(s->rows.begin() + at, row);
      s->data.insert(s->data.begin() + at, (it->mask & LVIF_PARAM) ? it->lParam : 0);
      s->state.insert(s->state.begin() + at, 0);
      InvalidateTree(w);
      return at;
    }
    case LVM_SETITEMW: case LVM_SETITEMTEXTW: {
      auto* it = (LVITEMW*)lp;
      // LVM_SETITEMW takes the index from iItem, and LVM_SETITEMTEXTW from wParam. A sub-item past
      // the row's end grows the row. LVM_SETITEMTEXTW writes text regardless of the mask, while
      // LVM_SETITEMW needs LVIF_TEXT.
      int i = msg == LVM_SETITEMW ? (it ? it->iItem : -1) : int(wp);
      if (!it || i < 0 || i >= n || it->iSubItem < 0) return FALSE;
      if (size_t(it->iSubItem) >= s->rows[i].size()) s->rows[i].resize(it->iSubItem + 1);
      if ((msg == LVM_SETITEMTEXTW || (it->mask & LVIF_TEXT)) && it->pszText) s->rows[i][it->iSubItem] = it->pszText;
      InvalidateTree(w);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* it = (LVITEMW*)lp;
      int i = int(wp);
      if (!it || i < 0 || i >= n || !it->pszText || it->cchTextMax <= 0) return 0;
      // A sub-item past the row, including a negative one that converts to a huge size_t, reads as
      // empty. The return value is the number of characters copied.
      std::u16string t = size_t(it->iSubItem) < s->rows[i].size() ? s->rows[i][it->iSubItem] : u"";
      size_t k = std::min(t.size(), size_t(it->cchTextMax - 1));
      std::copy(t.begin(), t.begin() + k, it->pszText);
      it->pszText[k] = 0;
      return LRESULT(k);
    }
    case LVM_GETITEMCOUNT: return n;
    case LVM_DELETEALLITEMS: s->rows.clear(); s->data.clear(); s->state.clear(); InvalidateTree(w); return TRUE;
    case LVM_DELETEITEM:
      if (int(wp) < 0 || int(wp) >= n) return FALSE;
      s->rows.erase(s->rows.begin() + wp);
      s->data.erase(s->data.begin() + wp);
      s->state.erase(s->state.begin() + wp);
      return TRUE;
    // A wParam of -1 applies the change to every item; otherwise only that item changes. Only bits
    // in stateMask change. Example: old SELECTED|FOCUSED, mask SELECTED and state 0 leave FOCUSED.
    // One LVN_ITEMCHANGED goes out per item whose state actually changed.
    case LVM_SETITEMSTATE: {
      auto* it = (LVITEMW*)lp;
      if (!it) return FALSE;
      for (int i = 0; i < n; ++i) {
        if (int(wp) != -1 && i != int(wp)) continue;
        UINT old = s->state[i];
        s->state[i] = (old & ~it->stateMask) | (it->state & it->stateMask);
        if (old != s->state[i]) {
          NMLISTVIEW nm{};
          nm.iItem = i;
          nm.uNewState = s->state[i];
          nm.uOldState = old;
          nm.uChanged = LVIF_STATE;
          NotifyParentNm(h, LVN_ITEMCHANGED, &nm.hdr);
        }
      }
      InvalidateTree(w);
      return TRUE;
    }
    // Returns the item's state masked by lParam, or 0 for a bad index.
    case LVM_GETITEMSTATE: return int(wp) >= 0 && int(wp) < n ? LRESULT(s->state[wp] & UINT(lp)) : 0;
    case LVM_GETNEXTITEM:
      // The search starts after wParam, so -1 starts at item 0. With LVNI_SELECTED, only selected
      // items match. Without it, the next item is returned and other flags are ignored.
      for (int i = int(wp) + 1; i < n; ++i)
        if (!(lp & LVNI_SELECTED) || (s->state[i] & LVIS_SELECTED)) return i;
      return -1;
    // Extended styles are accepted and ignored.
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
      HGDIOBJ old = SelectObject(dc, FontOf(h));
      TEXTMETRICW tm;
      GetTextMetricsW(dc, &tm);
      SelectObject(dc, old);
      // Every line, header included, is the font height plus 4. Columns are laid out left to right
      // by width, and items follow one per line below the header, starting at y=lh, with no
      // scrolling.
      int lh = tm.tmHeight + 4, x = 0;
      for (auto& c : s->columns) {
        RECT hr{x, 0, x + c.second, lh};
        FillRect(dc, &hr, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &hr, EDGE_RAISED, BF_RECT);
        RECT t = hr;
        t.left += 4;
        DrawCtlText(dc, h, c.first, t, DT_SINGLELINE | DT_VCENTER, SysColour(COLOR_BTNTEXT));
        x += c.second;
      }
      int y = lh;
      for (int i = 0; i < n; ++i, y += lh) {
        x = 0;
        for (size_t c = 0; c < s->columns.size(); ++c) {
          RECT t{x + 4, y, x + s->columns[c].second, y + lh};
          DrawCtlText(dc, h, c < s->rows[i].size() ? s->rows[i][c] : u"", t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                      SysColour(COLOR_WINDOWTEXT));
          x += s->columns[c].second;
        }
      }
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// Holds only a position and a range; it takes no input and paints a flat fill. It needs no Window
// record.
LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<RangeState>(h);
  if (!s) return 0;
  switch (msg) {
    // The position comes from wParam and is clamped; the previous position is returned.
    case SBM_SETPOS: { int o = s->pos; s->pos = std::clamp(int(wp), s->min, s->max); return o; }
    case SBM_GETPOS: return s->pos;
    // The minimum comes from wParam and the maximum from lParam, and the position is clamped
    // again.
    case SBM_SETRANGE: s->min = int(wp); s->max = int(lp); s->pos = std::clamp(s->pos, s->min, s->max); return 0;
    case SBM_GETRANGE:
      if (wp) *(int*)wp = s->min;
      if (lp) *(int*)lp = s->max;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_SCROLLBAR));
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// Runs once: the flag is set before registering, so any later call, including one made during
// registration, returns at once.
void RegisterSystemClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // Each entry gives a class name, its procedure, the extra window bytes and a background brush.
  // Only the dialog class asks for 24 extra bytes. Every class is registered with CS_GLOBALCLASS
  // and no instance, icon, cursor or menu.
  struct C {
    const char16_t* name;
    WNDPROC proc;
    int extra;
    HBRUSH bg;
  } classes[] = {
      {u"#32770", DefDlgProcW, 24, nullptr},
      {u"Button", ButtonProc, 0, nullptr},
      {u"Edit", EditProc, 0, nullptr},
      {u"Static", StaticProc, 0, nullptr},
      {u"ListBox", ListBoxProc, 0, nullptr},
      {u"ComboBox", ComboBoxProc, 0, nullptr},
      {u"ScrollBar", ScrollBarProc, 0, nullptr},
      {TRACKBAR_CLASSW, TrackbarProc, 0, nullptr},
      {UPDOWN_CLASSW, UpDownProc, 0, nullptr},
      {PROGRESS_CLASSW, ProgressProc, 0, nullptr},
      {WC_TABCONTROLW, TabProc, 0, nullptr},
      {WC_LISTVIEWW, ListViewProc, 0, nullptr},
  };
  for (auto& c : classes) {
    WNDCLASSEXW wc{sizeof wc, CS_GLOBALCLASS, c.proc, 0, c.extra, nullptr, nullptr, nullptr, c.bg, nullptr, c.name,
                   nullptr};
    AddClass(&wc, true);
  }
}

}  // namespace kw::user

// The classes come from RegisterSystemClasses, so this only reports success for a non-null
// pointer. InitCommonControls does nothing.
KW_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) { return icc != nullptr; }
KW_API void WINAPI InitCommonControls(void) {}
// Window scroll-bar calls store nothing. Setters report success, SetScrollPos echoes the requested
// position, and getters report failure or 0.
KW_API BOOL WINAPI SetScrollInfo(HWND, int, const SCROLLINFO*, BOOL) { return TRUE; }
KW_API BOOL WINAPI GetScrollInfo(HWND, int, LPSCROLLINFO) { return FALSE; }
KW_API int WINAPI SetScrollPos(HWND, int, int pos, BOOL) { return pos; }
KW_API int WINAPI GetScrollPos(HWND, int) { return 0; }
KW_API BOOL WINAPI SetScrollRange(HWND, int, int, int, BOOL) { return TRUE; }
