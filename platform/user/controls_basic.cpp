// The standard controls with their state and notification order: buttons
// (push, check boxes, radio groups, group boxes, owner-drawn), statics
// (text, icon, bitmap), edits (limits, numbers, EN_UPDATE then EN_CHANGE).
#include <algorithm>

#include "platform/user/user_internal.h"

namespace kw::user {
namespace {

// Per-button state reached through State<ButtonState>. `pushed` is the pressed look between a
// press and its release, by mouse or space bar. `focused` drives the focus rectangle and
// ODS_FOCUS. `image` is set by BM_SETIMAGE, and the button code never deletes it.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false, focused = false;
  HANDLE image = nullptr;
};

// Only the BS_TYPEMASK bits are compared, so flags such as BS_NOTIFY or BS_ICON in the same style
// do not change the answer.
bool IsRadio(DWORD style) {
  DWORD t = style & BS_TYPEMASK;
  return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool IsCheck(DWORD style) {
  DWORD t = style & BS_TYPEMASK;
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}

// Drawing is chosen by type, and each branch returns. Owner-drawn buttons leave all drawing to the
// parent through WM_DRAWITEM; then come group boxes, check boxes and radio buttons, and push
// buttons last.
void PaintButton(HWND h, HDC dc, ButtonState* s) {
  Window* w = Get(h);
  RECT rc;
  GetClientRect(h, &rc);
  DWORD type = w->style & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) {
    // The item state maps `pushed` to ODS_SELECTED, a disabled window to ODS_DISABLED and
    // `focused` to ODS_FOCUS.
    DRAWITEMSTRUCT di{ODT_BUTTON, UINT(w->id), 0, ODA_DRAWENTIRE,
                      UINT((s->pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED) |
                           (s->focused ? ODS_FOCUS : 0)),
                      h, dc, rc, 0};
    Send(w->parent, WM_DRAWITEM, WPARAM(w->id), (LPARAM)&di);
    return;
  }
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  if (type == BS_GROUPBOX) {
    // The font is selected only to measure the line height, then restored. The frame starts half a
    // line down so the etched line runs through the caption; with tmHeight 16 it starts at rc.top
    // + 8.
    HGDIOBJ old = SelectObject(dc, FontOf(h));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    RECT f{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
    DrawEdge(dc, &f, EDGE_ETCHED, BF_RECT);
    SIZE sz{};
    old = SelectObject(dc, FontOf(h));
    GetTextExtentPoint32W(dc, w->text.c_str(), int(w->text.size()), &sz);
    SelectObject(dc, old);
    if (!w->text.empty()) {
      // This patch covers left + 6 to left + 10 + cx, wiping the frame line behind the caption.
      // The text starts 2 pixels further in, leaving a 2-pixel gap on both sides.
      RECT t{rc.left + 6, rc.top, rc.left + 10 + sz.cx, rc.top + tm.tmHeight};
      FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
      t.left += 2;
      DrawCtlText(dc, h, w->text, t, DT_SINGLELINE | DT_LEFT, SysColour(COLOR_BTNTEXT));
    }
    return;
  }
  if (IsCheck(w->style) || IsRadio(w->style)) {
    // The 13-pixel box is centred vertically; for a client height of 20, y = 3, so the box spans 3
    // to 16.
    int box = 13, y = (rc.bottom - box) / 2;
    RECT b{0, y, box, y + box};
    if (IsRadio(w->style)) {
      // The circle takes three passes: a white fill with no pen, a shadow outline with no brush,
      // then a black dot inset 4 pixels when checked. The original objects are selected back
      // before the created pen and brush are deleted.
      HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
      HBRUSH white = CreateSolidBrush(SysColour(COLOR_WINDOW));
      HGDIOBJ ob = SelectObject(dc, white);
      Ellipse(dc, b.left, b.top, b.right, b.bottom);
      SelectObject(dc, GetStockObject(NULL_BRUSH));
      HPEN pen = CreatePen(PS_SOLID, 1, SysColour(COLOR_3DSHADOW));
      SelectObject(dc, pen);
      Ellipse(dc, b.left, b.top, b.right, b.bottom);
      if (s->check == BST_CHECKED) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
      }
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(pen);
      DeleteObject(white);
    } else {
      FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
      DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT);
      if (s->check != BST_UNCHECKED) {
        // Any nonzero state other than BST_CHECKED, such as indeterminate, draws the tick in grey
        // instead of black.
        HPEN pen = CreatePen(PS_SOLID, 2, s->check == BST_CHECKED ? 0 : SysColour(COLOR_GRAYTEXT));
        HGDIOBJ op = SelectObject(dc, pen);
        MoveToEx(dc, b.left + 3, b.top + 6, nullptr);
        LineTo(dc, b.left + 5, b.top + 9);
        LineTo(dc, b.left + 10, b.top + 3);
        SelectObject(dc, op);
        DeleteObject(pen);
      }
    }
    // The label starts 4 pixels right of the 13-pixel box.
    RECT t{box + 4, rc.top, rc.right, rc.bottom};
    DrawCtlText(dc, h, w->text, t, DT_SINGLELINE | DT_VCENTER | DT_LEFT, SysColour(COLOR_BTNTEXT));
    return;
  }
  RECT e = rc;
  // The default push button gets an extra one-pixel frame, and its raised or sunken edge is drawn
  // inside it.
  if (type == BS_DEFPUSHBUTTON) {
    FrameRect(dc, &e, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&e, -1, -1);
  }
  DrawEdge(dc, &e, s->pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT t = rc;
  // A pressed button moves its content 1 pixel right and down.
  if (s->pushed) OffsetRect(&t, 1, 1);
  // An image is drawn only when one was set and the style asks for an icon or bitmap; otherwise
  // the text is drawn. For icons, IconBitmap supplies the size used to centre them.
  if (s->image && (w->style & (BS_ICON | BS_BITMAP))) {
    HBITMAP bmp = (w->style & BS_ICON) ? IconBitmap((HICON)s->image) : (HBITMAP)s->image;
    BITMAP bm{};
    if (bmp && GetObjectW(bmp, sizeof bm, &bm)) {
      if (w->style & BS_ICON) {
        DrawIconEx(dc, (t.right - bm.bmWidth) / 2, (t.bottom - bm.bmHeight) / 2, (HICON)s->image, 0, 0, 0, nullptr, 0);
      } else {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc, (t.right - bm.bmWidth) / 2, (t.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
      }
    }
  } else {
    DrawCtlText(dc, h, w->text, t, DT_SINGLELINE | DT_VCENTER | DT_CENTER, SysColour(COLOR_BTNTEXT));
  }
  // The focus rectangle sits 4 pixels inside the client edges.
  if (s->focused) {
    RECT f = rc;
    InflateRect(&f, -4, -4);
    DrawFocusRect(dc, &f);
  }
}

// An automatic radio button checks itself and clears the others of its group.
void CheckRadioGroup(HWND h) {
  // The first walk uses GetNextDlgGroupItem from this button and stops when it comes back round,
  // finds no window, or after 256 steps. Only automatic radio buttons are unchecked.
  Window* w = Get(h);
  HWND dlg = w->parent;
  HWND cur = h;
  for (int guard = 0; guard < 256; ++guard) {
    cur = GetNextDlgGroupItem(dlg, cur, FALSE);
    if (!cur || cur == h) break;
    Window* cw = Get(cur);
    if (cw && (cw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) Send(cur, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // Controls of the group that are disabled or hidden are skipped by the walk
  // above; clear them too.
  Window* p = Get(dlg);
  if (!p) return;
  // This walks a copy of the parent's children. It backs up to the nearest WS_GROUP child, or the
  // first child, then goes forward to the next WS_GROUP child. With children A (WS_GROUP), B, h, C
  // (WS_GROUP), it visits A, B and h, and stops at C.
  std::vector<HWND> order = p->children;
  auto it = std::find(order.begin(), order.end(), h);
  size_t start = size_t(it - order.begin());
  while (start > 0 && !(Get(order[start])->style & WS_GROUP)) --start;
  for (size_t i = start; i < order.size(); ++i) {
    if (i > start && (Get(order[i])->style & WS_GROUP)) break;
    Window* cw = Get(order[i]);
    // The class check limits this to buttons, since other controls can carry the same low style
    // bits.
    if (order[i] != h && cw->className == u"Button" && (cw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      Send(order[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Automatic types change their own state through BM_SETCHECK, the same path an application's
// message takes, before BN_CLICKED is sent, so the parent reads the new state. An auto 3-state
// button cycles 0→1→2→0, since (2+1) % 3 = 0. Plain check boxes and radio buttons only notify.
void Click(HWND h, ButtonState* s) {
  Window* w = Get(h);
  DWORD type = w->style & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX) Send(h, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  if (type == BS_AUTO3STATE) Send(h, BM_SETCHECK, (s->check + 1) % 3, 0);
  if (type == BS_AUTORADIOBUTTON) {
    Send(h, BM_SETCHECK, BST_CHECKED, 0);
    CheckRadioGroup(h);
  }
  NotifyParent(h, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<ButtonState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  DWORD type = w->style & BS_TYPEMASK;
  switch (msg) {
    // These codes let the dialog manager treat group boxes as statics, move among radio buttons,
    // and find the default push button.
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(w->style)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case BM_GETCHECK: return s->check;
    case BM_SETCHECK:
      if (IsCheck(w->style) || IsRadio(w->style)) {
        // Only the low two bits are used. Indeterminate on a two-state control becomes checked. A
        // repaint happens only on a real change.
        UINT v = UINT(wp) & 3;
        if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
        if (v != s->check) {
          s->check = v;
          InvalidateTree(w);
        }
        // Windows keeps only the checked radio button in the tab order.
        if (IsRadio(w->style)) w->style = v == BST_CHECKED ? (w->style | WS_TABSTOP) : (w->style & ~WS_TABSTOP);
      }
      return 0;
    // The check value is combined with BST_PUSHED and BST_FOCUS.
    case BM_GETSTATE: return s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s->pushed = wp != 0;
      InvalidateTree(w);
      return 0;
    case BM_SETSTYLE:
      // Only the low 16 bits, the button style, are replaced; the window style bits in the high
      // word stay.
      w->style = (w->style & ~0xFFFFu) | (DWORD(wp) & 0xFFFF);
      InvalidateTree(w);
      return 0;
    case BM_SETIMAGE: {
      // The previous image is returned to the sender.
      HANDLE old = s->image;
      s->image = (HANDLE)lp;
      InvalidateTree(w);
      return (LRESULT)old;
    }
    case BM_CLICK:
      // A click is simulated as a press then a release. The release is skipped if the window no
      // longer exists after the press.
      if (!IsWindowEnabled(h)) return 0;
      Send(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      if (IsWindow(h)) Send(h, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      // A press takes focus and captures the mouse; the click itself waits for the release.
      if (type == BS_GROUPBOX || !IsWindowEnabled(h)) return 0;
      SetFocus(h);
      SetCapture(h);
      s->pushed = true;
      InvalidateTree(w);
      return 0;
    case WM_LBUTTONUP: {
      // A release with no press pending does nothing. WM_KILLFOCUS clears `pushed`, so losing
      // focus mid-press cancels the click.
      if (!s->pushed) return 0;
      s->pushed = false;
      ReleaseCapture();
      InvalidateTree(w);
      Click(h, s);
      return 0;
    }
    case WM_KEYDOWN:
      // The space bar mirrors the mouse: key down presses, key up clicks only if still pushed.
      if (wp == VK_SPACE && type != BS_GROUPBOX) {
        s->pushed = true;
        InvalidateTree(w);
      }
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && s->pushed) {
        s->pushed = false;
        InvalidateTree(w);
        Click(h, s);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateTree(w);
      if (w->style & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->pushed = false;
      InvalidateTree(w);
      if (w->style & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      PaintButton(h, dc, s);
      EndPaint(h, &ps);
      return 0;
    }
    // Returning 1 skips default erasing; the paint code fills the background itself, or the parent
    // does for owner-drawn buttons.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// Statics.
namespace {
// `ownImage` marks an image the static loaded itself at creation. Only such images are destroyed
// at WM_NCDESTROY.
struct StaticState {
  HANDLE image = nullptr;
  bool ownImage = false;
};
}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<StaticState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  DWORD type = w->style & SS_TYPEMASK;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = (CREATESTRUCTW*)lp;
      // An icon or bitmap static names its picture by the title.
      if ((type == SS_ICON || type == SS_BITMAP) && cs->lpszName) {
        s->image = type == SS_ICON ? (HANDLE)LoadIconW(cs->hInstance, cs->lpszName)
                                   : (HANDLE)LoadBitmapW(cs->hInstance, cs->lpszName);
        s->ownImage = s->image != nullptr;
        return TRUE;
      }
      return DefWindowProcW(h, msg, wp, lp);
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETICON: case STM_SETIMAGE: {
      HANDLE old = s->image;
      // STM_SETICON passes the handle in wParam and STM_SETIMAGE in lParam. Clearing `ownImage`
      // means neither the old nor the new image is destroyed by the static afterwards.
      s->image = msg == STM_SETICON ? (HANDLE)wp : (HANDLE)lp;
      s->ownImage = false;
      InvalidateTree(w);
      return (LRESULT)old;
    }
    case STM_GETICON: case STM_GETIMAGE: return (LRESULT)s->image;
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      // The parent may return a brush and set the text colour on the DC. The colour is read after
      // the send so that choice is used. A zero brush falls back to the button face.
      HBRUSH bg = (HBRUSH)Send(w->parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)h);
      if (!bg) bg = GetSysColorBrush(COLOR_BTNFACE);
      COLORREF tc = GetTextColor(dc);
      // Owner-drawn statics get no fill; the parent paints everything.
      if (type != SS_OWNERDRAW) FillRect(dc, &rc, bg);
      switch (type) {
        case SS_ICON:
          if (s->image) DrawIconEx(dc, 0, 0, (HICON)s->image, 0, 0, 0, nullptr, 0);
          break;
        case SS_BITMAP:
          if (s->image) {
            BITMAP bm{};
            GetObjectW(s->image, sizeof bm, &bm);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, s->image);
            int x = (w->style & SS_CENTERIMAGE) ? (rc.right - bm.bmWidth) / 2 : 0;
            int y = (w->style & SS_CENTERIMAGE) ? (rc.bottom - bm.bmHeight) / 2 : 0;
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
          }
          break;
        case SS_BLACKRECT: FillRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH)); break;
        case SS_GRAYRECT: FillRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW)); break;
        case SS_WHITERECT: FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH)); break;
        case SS_BLACKFRAME: FrameRect(dc, &rc, (HBRUSH)GetStockObject(BLACK_BRUSH)); break;
        case SS_ETCHEDHORZ: DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP); break;
        case SS_ETCHEDFRAME: DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT); break;
        case SS_OWNERDRAW: {
          DRAWITEMSTRUCT di{5 /* ODT_STATIC */, UINT(w->id), 0, ODA_DRAWENTIRE, 0, h, dc, rc, 0};
          Send(w->parent, WM_DRAWITEM, WPARAM(w->id), (LPARAM)&di);
          break;
        }
        default: {
          // Alignment comes from the type. Words wrap unless the type is SS_LEFTNOWORDWRAP.
          // SS_CENTERIMAGE turns the text into one vertically centred line.
          UINT f = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
          if (type != SS_LEFTNOWORDWRAP) f |= DT_WORDBREAK;
          if (w->style & SS_CENTERIMAGE) f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
          DrawCtlText(dc, h, w->text, rc, f, tc);
        }
      }
      // The sunken border is drawn last, over the content.
      if (w->style & SS_SUNKEN) DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      // Owned icons go to DestroyIcon and owned bitmaps to DeleteObject.
      if (s->ownImage && s->image) {
        if (type == SS_ICON) DestroyIcon((HICON)s->image);
        else DeleteObject(s->image);
      }
      s->image = nullptr;
      return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

// Edits.
namespace {
// The limit defaults to 30000 characters. The selection is kept with selStart <= selEnd.
// `modified` is set by edits and cleared by WM_SETTEXT.
struct EditState {
  size_t limit = 30000;
  DWORD selStart = 0, selEnd = 0;
  bool modified = false, focused = false;
};

// EN_UPDATE always goes before EN_CHANGE, both after the text has changed.
void EditChanged(HWND h) {
  NotifyParent(h, EN_UPDATE);
  NotifyParent(h, EN_CHANGE);
}
}  // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = State<EditState>(h);
  Window* w = Get(h);
  if (!s || !w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      if (!(w->style & ES_MULTILINE)) w->exStyle |= 0;
      return DefWindowProcW(h, msg, wp, lp);
    case WM_GETDLGCODE: return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      // Set text is not held to the limit. It resets the selection and the modified flag, yet
      // still notifies the parent.
      std::u16string t = lp ? std::u16string((LPCWSTR)lp) : std::u16string();
      w->text = t;
      s->selStart = s->selEnd = 0;
      s->modified = false;
      InvalidateTree(w);
      EditChanged(h);
      return TRUE;
    }
    case EM_LIMITTEXT:
      // A zero wParam means the largest limit. Longer text is cut without notice; limit 5 turns
      // "abcdefg" into "abcde".
      s->limit = wp ? size_t(wp) : 0x7FFFFFFE;
      if (w->text.size() > s->limit) w->text.resize(s->limit);
      return 0;
    case EM_GETLIMITTEXT: return LRESULT(s->limit);
    case EM_SETSEL: {
      long a = long(wp), b = long(lp), n = long(w->text.size());
      // A negative start clears the selection and puts the caret at the end. Otherwise both ends
      // are clamped and ordered; (7, 2) on 5 characters gives 2..5.
      if (a < 0) { s->selStart = s->selEnd = DWORD(n); return 0; }
      if (b < 0 || b > n) b = n;
      if (a > n) a = n;
      s->selStart = DWORD(std::min(a, b));
      s->selEnd = DWORD(std::max(a, b));
      return 0;
    }
    case EM_GETSEL:
      if (wp) *(DWORD*)wp = s->selStart;
      if (lp) *(DWORD*)lp = s->selEnd;
      // The packed return keeps only 16 bits of each end; the pointer outputs carry the full
      // values.
      return MAKELONG(s->selStart, s->selEnd);
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = wp != 0; return 0;
    case EM_SETREADONLY:
      w->style = wp ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      return TRUE;
    case EM_REPLACESEL: case WM_CHAR: {
      // Read-only blocks typing only; EM_REPLACESEL still edits.
      if (msg == WM_CHAR && (w->style & ES_READONLY)) return 0;
      std::u16string ins;
      if (msg == EM_REPLACESEL) {
        ins = lp ? std::u16string((LPCWSTR)lp) : std::u16string();
      } else {
        WCHAR c = WCHAR(wp);
        // With no selection, backspace widens it one character to the left so the replace below
        // deletes that character. At position 0 it changes nothing.
        if (c == VK_BACK) {
          if (s->selStart == s->selEnd && s->selStart > 0) --s->selStart;
        } else if (c < 0x20) {
          return 0;
        } else {
          if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) {
            MessageBeep(0);  // refused as typed, nothing changes
            return 0;
          }
          ins = std::u16string(1, c);
        }
      }
      size_t a = std::min<size_t>(s->selStart, w->text.size()), b = std::min<size_t>(s->selEnd, w->text.size());
      // Room is what the limit allows once the selection is removed: limit 10, 9 characters, 2
      // selected gives 10 − 7 = 3, so "abcd" is cut to "abc". If nothing fits, the parent gets
      // EN_MAXTEXT and the text stays.
      size_t room = s->limit - std::min(s->limit, w->text.size() - (b - a));
      if (ins.size() > room) {
        ins.resize(room);
        if (ins.empty() && !(msg == WM_CHAR && WCHAR(wp) == VK_BACK)) {
          NotifyParent(h, EN_MAXTEXT);
          return 0;
        }
      }
      // An empty insert over an empty selection changes nothing and sends nothing.
      if (a == b && ins.empty()) return 0;
      w->text.replace(a, b - a, ins);
      // The caret lands just after the inserted text.
      s->selStart = s->selEnd = DWORD(a + ins.size());
      s->modified = true;
      InvalidateTree(w);
      EditChanged(h);
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      // Gaining focus selects the whole text.
      s->selStart = 0;
      s->selEnd = DWORD(w->text.size());
      InvalidateTree(w);
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateTree(w);
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      // Read-only and disabled edits are painted on the button face colour.
      bool ro = (w->style & ES_READONLY) || !IsWindowEnabled(h);
      FillRect(dc, &rc, GetSysColorBrush(ro ? COLOR_BTNFACE : COLOR_WINDOW));
      // Password edits show one asterisk per character.
      std::u16string shown = (w->style & ES_PASSWORD) ? std::u16string(w->text.size(), u'*') : w->text;
      RECT t = rc;
      InflateRect(&t, -2, 0);
      UINT f = (w->style & ES_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
      f |= (w->style & ES_RIGHT) ? DT_RIGHT : (w->style & ES_CENTER) ? DT_CENTER : DT_LEFT;
      // DT_NOPREFIX keeps an ampersand in the text literal instead of underlining the next
      // character.
      DrawCtlText(dc, h, shown, t, f | DT_NOPREFIX, SysColour(COLOR_WINDOWTEXT));
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

}  // namespace kw::user
