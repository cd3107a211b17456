// Painting: backing bitmaps of top-level windows, window DCs, invalidation
// and the paint pass (parents before children, bottom child first), the
// frame and caption of top-level windows, system colours and metrics, edges,
// icons and bitmaps from resources, and pictures of windows.
#include <algorithm>
#include <cstring>
#include <map>

#include "kw/hooks_user.h"
#include "platform/user/user_internal.h"

namespace kw::user {
namespace {

// The classic (unthemed) Windows colour scheme.
COLORREF kSysColours[31] = {
    RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106), RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),      RGB(0, 0, 0),      RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106), RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),      RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),      RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};

// Callback run by NotifyShown; it stays empty until SetOnShown installs one, and NotifyShown skips
// the call while it is empty.
std::function<void(HWND)> g_onShown;

// Draws a window's frame straight into its top-level window's backing bitmap, through a DC whose
// origin is the bitmap's corner and whose bounds cover the whole bitmap, so it can draw outside
// the client area. A child window is framed only when it has a client edge, a static edge or
// WS_BORDER.
void DrawNonClient(Window* w) {
  if (w->style & WS_CHILD) {
    if (!(w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) && !(w->style & WS_BORDER)) return;
  }
  RECT in = Insets(w);
  // Insets are the distances from the window rect to the client area; with no left and no top
  // inset there is no frame to draw.
  if (in.left == 0 && in.top == 0) return;
  Window* top = TopLevel(w);
  POINT co = ClientOriginInTop(w);
  // outer is the window rect in backing coordinates: step back from the client origin by the left
  // and top insets, then span the full window size. E.g. client origin (10,30), insets left 4 and
  // top 26, size 200x150 gives {6,4,206,154}.
  RECT outer{co.x - in.left, co.y - in.top, co.x - in.left + (w->rect.right - w->rect.left),
             co.y - in.top + (w->rect.bottom - w->rect.top)};
  RECT bounds{0, 0, top->backing->width, top->backing->height};
  HDC dc = gdi::NewWindowDc(w->handle, top->backing, POINT{0, 0}, bounds);
  RECT r = outer;
  // WS_CAPTION is two style bits, so the equality test requires both; a window with only
  // WS_DLGFRAME still gets the raised frame but no caption bar.
  if ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_DLGFRAME)) {
    // BF_ADJUST shrinks r by the two edge rings; the FrameRect ring and the inflate then take one
    // more pixel, so r ends at the inner corner where the caption starts.
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
      // The caption bar is 18 pixels tall across the inner width; its text starts 4 pixels in and
      // is vertically centred.
      RECT cap{r.left, r.top, r.right, r.top + 18};
      HBRUSH b = CreateSolidBrush(RGB(10, 36, 106));
      FillRect(dc, &cap, b);
      DeleteObject(b);
      LOGFONTW lf{};
      lf.lfHeight = -11;
      lf.lfWeight = FW_BOLD;
      // Copies 13 UTF-16 units: the 12 characters of the face name and the terminator.
      std::memcpy(lf.lfFaceName, u"MS Shell Dlg", 13 * 2);
      HFONT f = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(dc, f);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      RECT tr = cap;
      tr.left += 4;
      DrawTextW(dc, w->text.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      // The previous font is selected back before the new one is deleted, so the deleted font is
      // never left selected in the DC.
      SelectObject(dc, old);
      DeleteObject(f);
    }
  }
  // The sunken client edge lies 2 pixels outside the client area on every side: its width is the
  // window width minus both side insets, plus 4.
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    RECT e{co.x - 2, co.y - 2, co.x + (w->rect.right - w->rect.left) - in.left - in.right + 2,
           co.y + (w->rect.bottom - w->rect.top) - in.top - in.bottom + 2};
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
  } else if (w->exStyle & WS_EX_STATICEDGE) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  } else if ((w->style & WS_BORDER) && (w->style & WS_CAPTION) != WS_CAPTION) {
    FrameRect(dc, &outer, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  DeleteDC(dc);
}

}  // namespace

// Indexes outside 0..30 give 0 (black) rather than reading past the table.
COLORREF SysColour(int index) { return index >= 0 && index < 31 ? kSysColours[index] : 0; }

// Sends the frame and WM_PAINT to each marked window before its children, so children draw over
// their parent. A hidden window ends the walk for its whole subtree.
void PaintTree(Window* w) {
  if (!w || !IsShown(w)) return;
  HWND h = w->handle;
  if (w->needsPaint) {
    DrawNonClient(w);
    Send(h, WM_PAINT, 0, 0);
    // The window procedure may destroy the window during WM_PAINT, so the pointer is looked up
    // again by handle and the walk stops if it is gone.
    w = Get(h);
    if (!w) return;
    // Cleared after WM_PAINT even if the handler never called BeginPaint or EndPaint, so an
    // unhandled paint is not repeated on every pass.
    w->needsPaint = false;
  }
  // The child list is copied so that windows created or destroyed while painting do not disturb
  // the loop; walking it from the end paints the last-listed child first.
  std::vector<HWND> kids(w->children.rbegin(), w->children.rend());
  for (HWND c : kids) PaintTree(Get(c));
}

// Starts a walk only at non-child windows; children are reached through their ancestors'
// PaintTree.
void PaintAll() {
  for (HWND h : AllWindows()) {
    Window* w = Get(h);
    if (w && !(w->style & WS_CHILD)) PaintTree(w);
  }
}

void NotifyShown(HWND h) {
  if (g_onShown) g_onShown(h);
}

HFONT DefaultGuiFont() { return (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

// Uses the font assigned to the window, otherwise the stock GUI font, which is also the answer for
// an unknown handle.
HFONT FontOf(HWND h) {
  Window* w = Get(h);
  if (w && w->font) return w->font;
  return DefaultGuiFont();
}

// Average character width as used for dialog units: the extent of the 52 letters, divided by 26,
// then halved with rounding. E.g. an extent of 312 gives 12, then (12+1)/2 = 6. The height is the
// font's tmHeight; a null font measures the stock GUI font.
SIZE BaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SIZE s{};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{(s.cx / 26 + 1) / 2, tm.tmHeight};
}

// Only the font is restored afterwards; the transparent background mode and text colour stay set
// on the DC. A disabled window's text uses the grey-text system colour instead of colour.
void DrawCtlText(HDC dc, HWND h, const std::u16string& text, RECT rc, UINT format, COLORREF colour) {
  HGDIOBJ old = SelectObject(dc, FontOf(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, IsWindowEnabled(h) ? colour : SysColour(COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), int(text.size()), &rc, format);
  SelectObject(dc, old);
}

void SetOnShown(std::function<void(HWND)> cb) { g_onShown = std::move(cb); }

}  // namespace kw::user

using namespace kw::user;
namespace gdi = kw::gdi;

// The DC draws into the top-level window's backing bitmap, with its origin at the client area's
// corner and bounded by the visible part of the client area; an unknown handle gives null.
KW_API HDC WINAPI GetDC(HWND h) {
  Window* w = Get(h);
  if (!w) return nullptr;
  Window* top = TopLevel(w);
  return gdi::NewWindowDc(h, top->backing, ClientOriginInTop(w), VisibleClientInTop(w));
}

// Moves the origin back by the left and top insets to the window rect's corner, and bounds drawing
// by the whole window rect, frame included.
KW_API HDC WINAPI GetWindowDC(HWND h) {
  Window* w = Get(h);
  if (!w) return nullptr;
  Window* top = TopLevel(w);
  POINT o = ClientOriginInTop(w);
  RECT in = Insets(w);
  o.x -= in.left;
  o.y -= in.top;
  RECT b{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return gdi::NewWindowDc(h, top->backing, o, b);
}

// Each DC from GetDC or GetWindowDC is made fresh for that call, so releasing it just deletes it;
// the window argument is not used.
KW_API int WINAPI ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

// rcPaint is always the whole client area, since invalidation here is per window. WM_ERASEBKGND is
// sent only while needsErase is set, and fErase becomes TRUE when the handler returns zero,
// meaning the background is still unerased.
KW_API HDC WINAPI BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  Window* w = Get(h);
  if (!w || !ps) return nullptr;
  HDC dc = GetDC(h);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  GetClientRect(h, &ps->rcPaint);
  if (w->needsErase) {
    w->needsErase = false;
    ps->fErase = !Send(h, WM_ERASEBKGND, (WPARAM)dc, 0);
  }
  return dc;
}

KW_API BOOL WINAPI EndPaint(HWND h, const PAINTSTRUCT* ps) {
  // Clears the flag here as well, so a paint done outside PaintTree also counts as done.
  if (Window* w = Get(h)) w->needsPaint = false;
  if (ps && ps->hdc) DeleteDC(ps->hdc);
  return TRUE;
}

// The rectangle and erase flag are ignored: whole windows are marked through InvalidateTree, and a
// null handle marks every window.
KW_API BOOL WINAPI InvalidateRect(HWND h, const RECT*, BOOL) {
  if (!h) {
    for (HWND x : AllWindows()) InvalidateTree(Get(x));
    return TRUE;
  }
  Window* w = Get(h);
  if (!w) return FALSE;
  InvalidateTree(w);
  return TRUE;
}

// Clears only this window's flag; its children keep theirs.
KW_API BOOL WINAPI ValidateRect(HWND h, const RECT*) {
  Window* w = Get(h);
  if (!w) return FALSE;
  w->needsPaint = false;
  return TRUE;
}

// Paints at once, recursing into children, instead of waiting for the next PaintAll.
KW_API BOOL WINAPI UpdateWindow(HWND h) {
  Window* w = Get(h);
  if (!w) return FALSE;
  PaintTree(w);
  return TRUE;
}

// Only RDW_INVALIDATE and RDW_UPDATENOW act; the region and other flags are ignored, and TRUE is
// returned even for an unknown window.
KW_API BOOL WINAPI RedrawWindow(HWND h, const RECT* rc, HRGN, UINT flags) {
  if (flags & RDW_INVALIDATE) InvalidateRect(h, rc, TRUE);
  if (flags & RDW_UPDATENOW) UpdateWindow(h);
  return TRUE;
}

KW_API HWND WINAPI WindowFromDC(HDC dc) {
  gdi::Dc* d = gdi::DcOf(dc);
  return d ? d->window : nullptr;
}

KW_API DWORD WINAPI GetSysColor(int index) { return SysColour(index); }

// Each index gets one brush, created on first request and kept for the process; later calls return
// that same brush. Indexes outside 0..30 give null.
KW_API HBRUSH WINAPI GetSysColorBrush(int index) {
  static std::map<int, HBRUSH> brushes;
  if (index < 0 || index >= 31) return nullptr;
  auto it = brushes.find(index);
  if (it != brushes.end()) return it->second;
  return brushes[index] = CreateSolidBrush(SysColour(index));
}

// Fixed values for a 1024x768 screen; any metric not listed gives 0.
KW_API int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1024;
    case SM_CYSCREEN: return 768;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    default: return 0;
  }
}

// Each call of side draws one-pixel lines on the requested sides, top and left in the first
// colour, bottom and right in the second, then shrinks r by one so the next ring lies inside it.
KW_API BOOL WINAPI DrawEdge(HDC dc, LPRECT rc, UINT edge, UINT flags) {
  if (!rc) return FALSE;
  RECT r = *rc;
  auto side = [&](COLORREF topLeft, COLORREF bottomRight) {
    HBRUSH a = CreateSolidBrush(topLeft), b = CreateSolidBrush(bottomRight);
    RECT s;
    if (flags & BF_TOP) { s = {r.left, r.top, r.right, r.top + 1}; FillRect(dc, &s, a); }
    if (flags & BF_LEFT) { s = {r.left, r.top, r.left + 1, r.bottom}; FillRect(dc, &s, a); }
    if (flags & BF_BOTTOM) { s = {r.left, r.bottom - 1, r.right, r.bottom}; FillRect(dc, &s, b); }
    if (flags & BF_RIGHT) { s = {r.right - 1, r.top, r.right, r.bottom}; FillRect(dc, &s, b); }
    DeleteObject(a);
    DeleteObject(b);
    InflateRect(&r, -1, -1);
  };
  COLORREF hi = SysColour(COLOR_3DHIGHLIGHT), lt = SysColour(COLOR_3DLIGHT), sh = SysColour(COLOR_3DSHADOW),
           dk = SysColour(COLOR_3DDKSHADOW);
  // Flat or mono borders draw a single shadow-coloured ring when any border bit is set.
  if (flags & (BF_FLAT | BF_MONO)) {
    if (edge & 0xF) side(sh, sh);
  } else {
    // When both raised and sunken bits are set for the same ring, the raised style wins.
    if (edge & BDR_RAISEDOUTER) side(lt, dk);
    else if (edge & BDR_SUNKENOUTER) side(sh, hi);
    if (edge & BDR_RAISEDINNER) side(hi, sh);
    else if (edge & BDR_SUNKENINNER) side(dk, lt);
  }
  // With BF_ADJUST the caller's rect shrinks by the rings drawn; EDGE_RAISED draws two, so each
  // side moves in by 2.
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

// Inversion undoes itself, so a second call with the same rect removes the frame.
KW_API BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rc) {
  if (!rc) return FALSE;
  // A dotted frame by exclusive or: every other pixel.
  for (int x = rc->left; x < rc->right; x += 2) {
    RECT a{x, rc->top, x + 1, rc->top + 1}, b{x, rc->bottom - 1, x + 1, rc->bottom};
    InvertRect(dc, &a);
    InvertRect(dc, &b);
  }
  // Starts at top+2 and stops before bottom-1 so the corner pixels inverted by the first loop are
  // not inverted again, which would cancel them.
  for (int y = rc->top + 2; y < rc->bottom - 1; y += 2) {
    RECT a{rc->left, y, rc->left + 1, y + 1}, b{rc->right - 1, y, rc->right, y + 1};
    InvertRect(dc, &a);
    InvertRect(dc, &b);
  }
  return TRUE;
}

// Forwards to DrawTextW; the extra parameter block is ignored.
KW_API int WINAPI DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rc, UINT format, void*) {
  return DrawTextW(dc, text, count, rc, format);
}

namespace gdi = kw::gdi;
// Bitmaps and icons from resources. An icon is kept as its colour bitmap and
// its mask (1 = transparent).
namespace {
// An icon's two bitmaps belong to its table entry until DestroyIcon deletes them.
struct Icon {
  HBITMAP colour = nullptr, mask = nullptr;
};
// Allocated once and never freed, so the table stays valid until the process exits.
std::map<HICON, Icon>& Icons() {
  static auto* m = new std::map<HICON, Icon>();
  return *m;
}
// Each new icon takes this value as its handle and advances it by 4, so handles are never reused.
uintptr_t g_nextIcon = 0x7000;

// Picks the image in the icon group closest to want pixels, then splits it into a colour bitmap
// and a mask; any missing or short data gives null.
HICON IconFromResource(HINSTANCE inst, LPCWSTR name, int want) {
  HRSRC g = FindResourceW(inst, name, MAKEINTRESOURCEW(14));
  if (!g) return nullptr;
  const BYTE* dir = (const BYTE*)LockResource(LoadResource(inst, g));
  DWORD gsize = SizeofResource(inst, g);
  if (!dir || gsize < 6) return nullptr;
  // The entry count is the little-endian word at bytes 4-5; 14-byte entries follow from byte 6,
  // and the loop stops early if the resource is too short for the next entry.
  WORD count = WORD(dir[4] | (dir[5] << 8));
  int best = -1, bestScore = 1 << 30;
  WORD bestId = 0;
  for (int i = 0; i < count && 6 + (i + 1) * 14u <= gsize; ++i) {
    const BYTE* e = dir + 6 + i * 14;
    // A width byte of 0 stands for 256.
    int w = e[0] ? e[0] : 256;
    int bits = e[6] | (e[7] << 8);
    // Width closeness dominates and colour depth breaks ties: each pixel of difference costs 64,
    // each bit of depth subtracts 1. With want 32, a 32-pixel 32-bit entry scores -32 and a
    // 48-pixel 32-bit one 992, so the first wins; equal scores keep the earlier entry.
    int score = std::abs(w - want) * 64 - bits;
    if (score < bestScore) {
      bestScore = score;
      best = i;
      // Bytes 12-13 of the entry hold the id of the image resource loaded next.
      bestId = WORD(e[12] | (e[13] << 8));
    }
  }
  if (best < 0) return nullptr;
  HRSRC r = FindResourceW(inst, MAKEINTRESOURCEW(bestId), MAKEINTRESOURCEW(3));
  if (!r) return nullptr;
  const BYTE* data = (const BYTE*)LockResource(LoadResource(inst, r));
  DWORD size = SizeofResource(inst, r);
  if (!data || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.biSize < 40 || h.biSize > size || h.biHeight <= 0 || h.biWidth <= 0 || h.biWidth > 256) return nullptr;
  // The stored height spans the colour rows and the mask rows together, so the image is half as
  // tall.
  int w = h.biWidth, hh = h.biHeight / 2;
  if (hh <= 0) return nullptr;
  // The colour part: the header with half the height.
  std::vector<BYTE> info(data, data + size);
  BITMAPINFOHEADER ch = h;
  ch.biHeight = hh;
  std::memcpy(info.data(), &ch, sizeof ch);
  // Images of 8 bits or fewer carry a palette of biClrUsed entries, or 2^bits when that is 0, each
  // 4 bytes; pixels follow it. Rows pad to 4 bytes: 32 pixels at 4 bits gives (128+31)/32*4 = 16.
  size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  size_t bitsOff = h.biSize + colours * 4;
  size_t stride = ((size_t(w) * h.biBitCount + 31) / 32) * 4;
  if (bitsOff + stride * hh > size) return nullptr;
  auto colour = gdi::DibToBitmap((const BITMAPINFO*)info.data(), info.data() + bitsOff, bitsOff, size - bitsOff);
  if (!colour) return nullptr;
  auto mask = gdi::MakeBitmap(w, hh, 1);
  // The 1-bit mask follows the colour rows, each row padded to 4 bytes, and is stored bottom-up,
  // hence row hh-1-y; bits past the end of the resource count as transparent.
  size_t mstride = ((size_t(w) + 31) / 32) * 4, moff = bitsOff + stride * hh;
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < w; ++x) {
      bool transparent = true;
      if (moff + mstride * (hh - 1 - y) + x / 8 < size)
        transparent = (data[moff + mstride * (hh - 1 - y) + x / 8] >> (7 - x % 8)) & 1;
      // Transparent pixels become white and opaque ones black, the form DrawIconEx's AND pass
      // uses.
      mask->pixels[size_t(y) * w + x] = transparent ? 0xFFFFFF : 0;
    }
  HICON icon = (HICON)g_nextIcon;
  g_nextIcon += 4;
  Icons()[icon] = Icon{gdi::WrapBitmap(colour), gdi::WrapBitmap(mask)};
  return icon;
}
}  // namespace

namespace kw::user {
// Returns the colour bitmap, still owned by the icon table; unknown handles give null.
HBITMAP IconBitmap(HICON icon) {
  auto it = Icons().find(icon);
  return it == Icons().end() ? nullptr : it->second.colour;
}
}  // namespace kw::user

KW_API HICON WINAPI LoadIconW(HINSTANCE inst, LPCWSTR name) {
  if (!inst) return nullptr;  // system icons are not drawn headless
  return IconFromResource(inst, name, 32);
}

// Reads a bitmap resource that starts at its info header; pixel data follows the header and a
// palette sized as for icons.
KW_API HBITMAP WINAPI LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
  HRSRC r = FindResourceW(inst, name, RT_BITMAP);
  if (!r) return nullptr;
  const BYTE* data = (const BYTE*)LockResource(LoadResource(inst, r));
  DWORD size = SizeofResource(inst, r);
  if (!data || size < 40) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.biSize < 40 || h.biSize > size) return nullptr;
  size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  size_t off = h.biSize + colours * 4;
  if (off > size) return nullptr;
  return gdi::WrapBitmap(gdi::DibToBitmap((const BITMAPINFO*)data, data + off, off, size - off));
}

KW_API HANDLE WINAPI LoadImageW(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int, UINT) {
  if (type == IMAGE_BITMAP) return LoadBitmapW(inst, name);
  // The height and load flags are ignored; a width of 0 loads the 32-pixel choice, and a null
  // instance gives null.
  if (type == IMAGE_ICON) return inst ? IconFromResource(inst, name, cx ? cx : 32) : nullptr;
  return nullptr;
}

// Draws with transparency in two passes: SRCAND with the mask keeps the destination where the mask
// is white and blackens it where black, then SRCINVERT XORs the colour bitmap in. Text and
// background colours are set to black and white for the 1-bit mask and restored after. A zero size
// uses the colour bitmap's own size.
KW_API BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  auto it = Icons().find(icon);
  if (it == Icons().end()) return FALSE;
  BITMAP bm;
  GetObjectW(it->second.colour, sizeof bm, &bm);
  if (!cx) cx = bm.bmWidth;
  if (!cy) cy = bm.bmHeight;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, it->second.mask);
  COLORREF tc = SetTextColor(dc, 0), bc = SetBkColor(dc, 0xFFFFFF);
  StretchBlt(dc, x, y, cx, cy, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCAND);
  SelectObject(mem, it->second.colour);
  StretchBlt(dc, x, y, cx, cy, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCINVERT);
  SetTextColor(dc, tc);
  SetBkColor(dc, bc);
  SelectObject(mem, old);
  DeleteDC(mem);
  return TRUE;
}

// Draws at the icon's natural size.
KW_API BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, 0); }

// An unknown handle gives FALSE, so a second destroy of the same icon fails.
KW_API BOOL WINAPI DestroyIcon(HICON icon) {
  auto it = Icons().find(icon);
  if (it == Icons().end()) return FALSE;
  DeleteObject(it->second.colour);
  DeleteObject(it->second.mask);
  Icons().erase(it);
  return TRUE;
}

namespace kw::hooks {

void UserPaintAll() { PaintAll(); }

void UserOnShown(std::function<void(HWND)> cb) { kw::user::SetOnShown(std::move(cb)); }

// Repaints the whole top-level window of h, then copies h's window rect, or the full backing for a
// top-level window, clipped to the backing. A hidden top-level window is marked visible only for
// the paint so PaintTree does not skip it. Fails when the clipped area is empty.
static bool CaptureBitmap(HWND h, gdi::Bitmap* out) {
  Window* w = Get(h);
  if (!w) return false;
  Window* top = TopLevel(w);
  InvalidateTree(top);
  bool hidden = !(top->style & WS_VISIBLE);
  if (hidden) top->style |= WS_VISIBLE;
  PaintTree(top);
  if (hidden) top->style &= ~WS_VISIBLE;
  POINT o = ClientOriginInTop(w);
  RECT in = Insets(w);
  RECT r = w == top ? RECT{0, 0, top->backing->width, top->backing->height}
                    : RECT{o.x - in.left, o.y - in.top, o.x - in.left + (w->rect.right - w->rect.left),
                           o.y - in.top + (w->rect.bottom - w->rect.top)};
  RECT lim{0, 0, top->backing->width, top->backing->height};
  IntersectRect(&r, &r, &lim);
  out->width = r.right - r.left;
  out->height = r.bottom - r.top;
  // Copies each row from the backing at the clipped offset, 4 bytes per pixel.
  out->pixels.resize(size_t(out->width) * out->height);
  for (int y = 0; y < out->height; ++y)
    std::memcpy(out->pixels.data() + size_t(y) * out->width, top->backing->row(r.top + y) + r.left,
                size_t(out->width) * 4);
  return out->width > 0 && out->height > 0;
}

bool UserSavePng(HWND h, const std::string& path) {
  gdi::Bitmap b;
  // Fails when the capture is empty or the PNG cannot be written.
  return CaptureBitmap(h, &b) && gdi::WritePng(b, path);
}

bool UserCapture(HWND h, int* width, int* height, std::vector<uint32_t>* pixels) {
  gdi::Bitmap b;
  // The output parameters are written only after a successful capture.
  if (!CaptureBitmap(h, &b)) return false;
  *width = b.width;
  *height = b.height;
  *pixels = std::move(b.pixels);
  return true;
}

}  // namespace kw::hooks
