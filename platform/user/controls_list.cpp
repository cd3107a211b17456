// List boxes and combo boxes (the drop-down list kind that the pages use, and
// the drop-down with an edit field). Programmatic changes (LB_SETCURSEL,
// CB_SETCURSEL) send nothing; a user's choice notifies in this order: list
// box LBN_SELCHANGE; combo box CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK,
// CBN_CLOSEUP.
#include <algorithm>

#include "platform/user/user_internal.h"

namespace kw::user {
namespace {

// Shared by list boxes and combo boxes. `items` and `data` are parallel, and `sel` is -1 for no
// selection. `top` is the first visible row, used only by the list box. `dropped` and `focused`
// track the combo's list and the focus.
struct ListState {
  std::vector<std::u16string> items;
  std::vector<LPARAM> data;
  int sel = -1, top = 0;
  bool dropped = false, focused = false;
};

// Compares without case by folding only ASCII a-z to upper case; other characters compare by code
// unit. Sorted inserts use it.
bool Less(const std::u16string& a, const std::u16string& b) {
  auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char16_t x, char16_t y) { return up(x) < up(y); });
}
// Exact mode needs equal lengths; otherwise the item must start with `s`. It uses the same ASCII
// folding, so in prefix mode an empty `s` matches every item.
bool PrefixEq(const std::u16string& item, const std::u16string& s, bool exact) {
  if (exact ? item.size() != s.size() : item.size() < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t a = item[i], b = s[i];
    if (a >= u'a' && a <= u'z') a -= 32;
    if (b >= u'a' && b <= u'z') b -= 32;
    if (a != b) return false;
  }
  return true;
}

// The list messages shared by both kinds; `cb` maps combo box messages.
LRESULT ListMessage(ListState* s, bool sorted, UINT kind, WPARAM wp, LPARAM lp) {
  int n = int(s->items.size());
  switch (kind) {
    case LB_ADDSTRING: case LB_INSERTSTRING: {
      std::u16string t = lp ? std::u16string((LPCWSTR)lp) : std::u16string();
      int at = kind == LB_INSERTSTRING ? int(wp) : n;
      if (kind == LB_ADDSTRING && sorted)
        at = int(std::upper_bound(s->items.begin(), s->items.end(), t, Less) - s->items.begin());
      // An index of -1 or past the end appends. At 32767 items the insert is refused with
      // LB_ERRSPACE.
      if (at < 0 || at > n) at = n;
      if (n >= 32767) return LB_ERRSPACE;
      s->items.insert(s->items.begin() + at, t);
      s->data.insert(s->data.begin() + at, 0);
      // An insert at or before the selection shifts it, so the same item stays selected.
      if (s->sel >= at) ++s->sel;
      return at;
    }
    // Deleting the selected item clears the selection, and deleting an earlier one shifts it down.
    // The return value is the remaining count.
    case LB_DELETESTRING:
      if (int(wp) < 0 || int(wp) >= n) return LB_ERR;
      s->items.erase(s->items.begin() + int(wp));
      s->data.erase(s->data.begin() + int(wp));
      if (s->sel == int(wp)) s->sel = -1;
      else if (s->sel > int(wp)) --s->sel;
      return n - 1;
    case LB_RESETCONTENT:
      s->items.clear();
      s->data.clear();
      s->sel = -1;
      return 0;
    case LB_GETCOUNT: return n;
    case LB_GETCURSEL: return s->sel;
    // Any bad index clears the selection. A wParam of -1 clears it too and returns -1.
    case LB_SETCURSEL:
      if (int(wp) < -1 || int(wp) >= n) {
        s->sel = -1;
        return LB_ERR;
      }
      s->sel = int(wp);
      return s->sel;
    case LB_GETTEXTLEN: return int(wp) >= 0 && int(wp) < n ? LRESULT(s->items[wp].size()) : LB_ERR;
    // The whole string plus a terminator is copied, so the caller's buffer must hold LB_GETTEXTLEN
    // + 1 characters.
    case LB_GETTEXT:
      if (int(wp) < 0 || int(wp) >= n || !lp) return LB_ERR;
      std::copy(s->items[wp].begin(), s->items[wp].end(), (WCHAR*)lp);
      ((WCHAR*)lp)[s->items[wp].size()] = 0;
      return LRESULT(s->items[wp].size());
    case LB_GETITEMDATA: return int(wp) >= 0 && int(wp) < n ? s->data[wp] : LB_ERR;
    case LB_SETITEMDATA:
      if (int(wp) < 0 || int(wp) >= n) return LB_ERR;
      s->data[wp] = lp;
      return TRUE;
    // The search starts after `start` and wraps round once, ending on `start` itself. A bad start
    // becomes -1, so the search begins at 0. Example: n=5 with wp=3 checks 4, 0, 1, 2, 3.
    // LB_SELECTSTRING also selects the match.
    case LB_FINDSTRING: case LB_FINDSTRINGEXACT: case LB_SELECTSTRING: {
      if (!lp || !n) return LB_ERR;
      std::u16string t((LPCWSTR)lp);
      int start = int(wp) < -1 || int(wp) >= n ? -1 : int(wp);
      for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (PrefixEq(s->items[i], t, kind == LB_FINDSTRINGEXACT)) {
          if (kind == LB_SELECTSTRING) s->sel = i;
          return i;
        }
      }
      return LB_ERR;
    }
    default: return LB_ERR;
  }
}

// Lines are the font height plus 1, drawn from `top` until the rectangle is full. A disabled box
// gets the button-face background. The selected line is highlighted, with a focus rectangle only
// when `focusSel` is set.
void PaintList(HWND h, HDC dc, ListState* s, RECT rc, bool focusSel) {
  Window* w = Get(h);
  FillRect(dc, &rc, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  int lh = tm.tmHeight + 1;
  int y = rc.top;
  for (int i = s->top; i < int(s->items.size()) && y < rc.bottom; ++i, y += lh) {
    RECT r{rc.left, y, rc.right, y + lh};
    bool sel = i == s->sel;
    if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    RECT t = r;
    t.left += 2;
    DrawCtlText(dc, h, s->items[i], t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                SysColour(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (sel && focusSel) DrawFocusRect(dc, &r);
  }
  (void)w;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<ListState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  bool sorted = (w->style & LBS_SORT) != 0;
  // Messages in the ADDSTRING..FINDSTRINGEXACT range go to ListMessage, except the top-index and
  // multiple-selection ones; any of those ListMessage lacks return LB_ERR. The read-only ones skip
  // the repaint.
  if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT && msg != LB_GETTOPINDEX && msg != LB_SETTOPINDEX &&
      msg != LB_SETSEL && msg != LB_GETSEL) {
    LRESULT r = ListMessage(s, sorted, msg, wp, lp);
    if (msg != LB_GETCOUNT && msg != LB_GETCURSEL && msg != LB_GETTEXT && msg != LB_GETTEXTLEN) InvalidateTree(w);
    return r;
  }
  switch (msg) {
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
      // The top index is clamped to an existing item, or 0 when the list is empty.
      s->top = std::clamp(int(wp), 0, std::max(0, int(s->items.size()) - 1));
      InvalidateTree(w);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      HDC dc = GetDC(h);
      HGDIOBJ old = SelectObject(dc, FontOf(h));
      TEXTMETRICW tm;
      GetTextMetricsW(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(h, dc);
      // Uses the same line height as PaintList. Example: a font height of 15 gives 16-pixel lines,
      // so with top 2 a click at y=40 picks item 4.
      int i = s->top + GET_Y_LPARAM(lp) / (tm.tmHeight + 1);
      if (i >= 0 && i < int(s->items.size()) && i != s->sel) {
        s->sel = i;
        InvalidateTree(w);
        if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      // With no selection, Down selects item 0. In an empty list `n` is 0, and the guard below
      // makes no change.
      int n = int(s->items.size()), i = s->sel;
      if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
      else if (wp == VK_UP) i = std::max(0, i - 1);
      else if (wp == VK_HOME) i = 0;
      else if (wp == VK_END) i = n - 1;
      else return 0;
      if (n && i != s->sel) {
        s->sel = i;
        InvalidateTree(w);
        if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateTree(w);
      if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateTree(w);
      if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      PaintList(h, dc, s, rc, s->focused);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<ListState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  bool sorted = (w->style & CBS_SORT) != 0;
  // The low two style bits give the kind; `list` holds only for the drop-down list.
  bool list = (w->style & 3) == CBS_DROPDOWNLIST;
  // Combo messages are translated to the list box messages that ListMessage handles. After a
  // selection change or a reset, the field text follows the selected item, or becomes empty.
  static const UINT kMap[][2] = {{CB_ADDSTRING, LB_ADDSTRING},       {CB_DELETESTRING, LB_DELETESTRING},
                                 {CB_GETCOUNT, LB_GETCOUNT},         {CB_GETCURSEL, LB_GETCURSEL},
                                 {CB_GETLBTEXT, LB_GETTEXT},         {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
                                 {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_RESETCONTENT, LB_RESETCONTENT},
                                 {CB_FINDSTRING, LB_FINDSTRING},     {CB_SELECTSTRING, LB_SELECTSTRING},
                                 {CB_SETCURSEL, LB_SETCURSEL},       {CB_GETITEMDATA, LB_GETITEMDATA},
                                 {CB_SETITEMDATA, LB_SETITEMDATA},   {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT}};
  for (auto& m : kMap) {
    if (m[0] != msg) continue;
    LRESULT r = ListMessage(s, sorted, m[1], wp, lp);
    if (msg == CB_SETCURSEL || msg == CB_SELECTSTRING || msg == CB_RESETCONTENT) {
      w->text = s->sel >= 0 ? s->items[s->sel] : std::u16string();
      InvalidateTree(w);
    }
    return r;
  }
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_SHOWDROPDOWN:
      // Notifies only when the dropped state actually changes.
      if (bool(wp) != s->dropped) {
        s->dropped = wp != 0;
        NotifyParent(h, s->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_LIMITTEXT: return TRUE;
    case WM_SETTEXT:
      if (list) {
        // The field of a drop-down list shows only list items.
        int i = lp ? int(ListMessage(s, sorted, LB_FINDSTRINGEXACT, WPARAM(-1), lp)) : -1;
        // Text that matches no item exactly leaves the field and selection unchanged. A match is
        // selected, and the text is stored by DefWindowProcW.
        if (i < 0) return CB_ERR;
        s->sel = i;
      }
      return DefWindowProcW(h, msg, wp, lp);
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // A click only opens the list. Choosing comes from the private message below, and losing the
      // focus closes it.
      if (!s->dropped) {
        s->dropped = true;
        NotifyParent(h, CBN_DROPDOWN);
      }
      return 0;
    case WM_KEYDOWN: {
      int n = int(s->items.size()), i = s->sel;
      // Arrow keys change the selection and field text at once, sending only CBN_SELCHANGE.
      if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
      else if (wp == VK_UP) i = std::max(0, i - 1);
      else return 0;
      if (n && i != s->sel) {
        s->sel = i;
        w->text = s->items[i];
        InvalidateTree(w);
        NotifyParent(h, CBN_SELCHANGE);
      }
      return 0;
    }
    // Runs the user's full pick in order. CBN_SELCHANGE is skipped when the item is already
    // selected, but CBN_SELENDOK and CBN_CLOSEUP always follow. `dropped` is cleared before
    // CBN_CLOSEUP, so a handler sees the list as closed.
    case WM_USER + 0x7F00: {  // the layer's own: a user picks item wp from the dropped list
      int i = int(wp);
      if (i < 0 || i >= int(s->items.size())) return CB_ERR;
      if (!s->dropped) {
        s->dropped = true;
        NotifyParent(h, CBN_DROPDOWN);
      }
      bool changed = i != s->sel;
      s->sel = i;
      w->text = s->items[i];
      InvalidateTree(w);
      if (changed) NotifyParent(h, CBN_SELCHANGE);
      NotifyParent(h, CBN_SELENDOK);
      s->dropped = false;
      NotifyParent(h, CBN_CLOSEUP);
      return i;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateTree(w);
      NotifyParent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // An open list is closed with CBN_CLOSEUP before CBN_KILLFOCUS.
      if (s->dropped) {
        s->dropped = false;
        NotifyParent(h, CBN_CLOSEUP);
      }
      InvalidateTree(w);
      NotifyParent(h, CBN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      HGDIOBJ old = SelectObject(dc, FontOf(h));
      TEXTMETRICW tm;
      GetTextMetricsW(dc, &tm);
      SelectObject(dc, old);
      // The template's height includes the dropped list: the field is one line.
      RECT field{0, 0, rc.right, std::min<LONG>(rc.bottom, tm.tmHeight + 8)};
      FillRect(dc, &field, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
      DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
      // The button is 16 pixels wide at the field's right edge, inset 2 pixels. Its arrow uses a
      // gray brush when the control is disabled.
      RECT btn{field.right - 18, field.top + 2, field.right - 2, field.bottom - 2};
      FillRect(dc, &btn, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &btn, EDGE_RAISED, BF_RECT);
      int cx = (btn.left + btn.right) / 2, cy = (btn.top + btn.bottom) / 2;
      POINT tri[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
      HGDIOBJ ob = SelectObject(dc, GetStockObject(IsWindowEnabled(h) ? BLACK_BRUSH : GRAY_BRUSH));
      HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
      Polygon(dc, tri, 3);
      SelectObject(dc, ob);
      SelectObject(dc, op);
      RECT t{field.left + 4, field.top + 2, btn.left - 2, field.bottom - 2};
      // Only a focused drop-down list highlights its text; the editable kind never does.
      if (s->focused && list) {
        FillRect(dc, &t, GetSysColorBrush(COLOR_HIGHLIGHT));
        DrawCtlText(dc, h, w->text, t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, SysColour(COLOR_HIGHLIGHTTEXT));
      } else {
        DrawCtlText(dc, h, w->text, t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, SysColour(COLOR_WINDOWTEXT));
      }
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

}  // namespace kw::user
