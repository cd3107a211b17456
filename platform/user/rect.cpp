// Rectangle helpers.
#include <algorithm>

#include "windows.h"

// Stores the four coordinates exactly as given, without ordering them, so left may end up greater
// than right; only a null pointer fails.
KW_API BOOL WINAPI SetRect(LPRECT rc, int l, int t, int r, int b) {
  if (!rc) return FALSE;
  *rc = RECT{l, t, r, b};
  return TRUE;
}
KW_API BOOL WINAPI SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }
// A null pointer counts as empty, and so does a zero or negative width or height: {5, 5, 5, 9} is
// empty, and so is {10, 0, 0, 10}.
KW_API BOOL WINAPI IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }
// Positive amounts grow the rectangle on both sides and negative ones shrink it: {10, 10, 20, 20}
// with dx 2 and dy 3 becomes {8, 7, 22, 23}.
KW_API BOOL WINAPI InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left -= dx;
  rc->right += dx;
  rc->top -= dy;
  rc->bottom += dy;
  return TRUE;
}
KW_API BOOL WINAPI OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  *rc = RECT{rc->left + dx, rc->top + dy, rc->right + dx, rc->bottom + dy};
  return TRUE;
}
// Right and bottom edges are exclusive: (20, 15) is outside {10, 10, 20, 20}, while (10, 10) is
// inside.
KW_API BOOL WINAPI PtInRect(const RECT* rc, POINT pt) {
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
// The result is built in a local before out is written, so out may be the same rectangle as a or
// b, as VisibleClientInTop does. Rectangles that only touch, such as {0,0,10,10} and {10,0,20,10},
// yield left 10 and right 10, so out is emptied and FALSE returned.
KW_API BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (r.right <= r.left || r.bottom <= r.top) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}
KW_API BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty side is ignored; when both are empty, out gets b and the result is FALSE.
  if (IsRectEmpty(a)) { *out = *b; return !IsRectEmpty(b); }
  if (IsRectEmpty(b)) { *out = *a; return TRUE; }
  *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}
KW_API BOOL WINAPI CopyRect(LPRECT out, const RECT* in) {
  if (!out || !in) return FALSE;
  *out = *in;
  return TRUE;
}
// Returns FALSE if either pointer is null, even when both are.
KW_API BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
