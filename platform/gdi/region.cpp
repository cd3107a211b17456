// Regions: sets of rectangles. Polygons and ellipses are rasterised
// (without antialiasing) and kept as their pixel rows.
#include <cmath>
#include <functional>

#include "platform/gdi/gdi_internal.h"

namespace kw::gdi {
namespace {

// Gives the cairo region to a new Region object; CombineRgn later destroys and replaces that
// pointer, so the object owns it.
HRGN NewRegion(cairo_region_t* r) {
  auto o = std::make_unique<GdiObject>();
  o->kind = ObjKind::Region;
  o->region = r;
  return (HRGN)NewObject(std::move(o));
}

// Rows of the covered pixels of a path drawn by `draw` in the box.
cairo_region_t* RegionFromPath(RECT box, const std::function<void(cairo_t*)>& draw) {
  cairo_region_t* region = cairo_region_create();
  int w = box.right - box.left, h = box.bottom - box.top;
  // A degenerate or reversed box, or a side over 16384 pixels, gives an empty region and no mask
  // is drawn.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return region;
  // The path is drawn without antialiasing into an 8-bit alpha mask whose pixel (0,0) is the box's
  // top-left corner; a pixel counts as covered when its alpha is at least 128.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, -box.left, -box.top);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      while (x < w && d[y * stride + x] < 128) ++x;
      int start = x;
      while (x < w && d[y * stride + x] >= 128) ++x;
      // Each run of covered pixels in a row is added as a one-pixel-high rectangle.
      if (x > start) {
        cairo_rectangle_int_t r{box.left + start, box.top + y, x - start, 1};
        cairo_region_union_rectangle(region, &r);
      }
    }
  }
  cairo_surface_destroy(s);
  return region;
}

}  // namespace
}  // namespace kw::gdi

using namespace kw::gdi;

KW_API HRGN WINAPI CreateRectRgn(int l, int t, int r, int b) {
  // Reversed corners are swapped, so (10,10,0,0) gives the same 10x10 rectangle as (0,0,10,10).
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  cairo_rectangle_int_t rc{l, t, r - l, b - t};
  return NewRegion(cairo_region_create_rectangle(&rc));
}

KW_API HRGN WINAPI CreateRectRgnIndirect(const RECT* rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

KW_API HRGN WINAPI CreateEllipticRgn(int l, int t, int r, int b) {
  return NewRegion(RegionFromPath(RECT{l, t, r, b}, [&](cairo_t* cr) {
    // Centres a unit circle in the box and stretches it to the half-sizes: box (0,0,20,10) gives
    // radii 10 and 5 around (10,5).
    cairo_translate(cr, (l + r) / 2.0, (t + b) / 2.0);
    cairo_scale(cr, std::max(0.01, (r - l) / 2.0), std::max(0.01, (b - t) / 2.0));
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
  }));
}

KW_API HRGN WINAPI CreatePolygonRgn(const POINT* pts, int n, int mode) {
  // Fewer than three points, or none, give an empty region object rather than a null handle.
  if (!pts || n < 3) return NewRegion(cairo_region_create());
  RECT box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (int i = 1; i < n; ++i) {
    box.left = std::min(box.left, pts[i].x);
    box.top = std::min(box.top, pts[i].y);
    box.right = std::max(box.right, pts[i].x);
    box.bottom = std::max(box.bottom, pts[i].y);
  }
  return NewRegion(RegionFromPath(box, [&](cairo_t* cr) {
    // WINDING fills every area the outline winds around; any other mode uses even-odd, so
    // self-overlapping parts are left hollow.
    cairo_set_fill_rule(cr, mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
    cairo_close_path(cr);
    cairo_fill(cr);
  }));
}

// Classifies a region for the GDI return value: empty, one rectangle, or several.
static int Kind(cairo_region_t* r) {
  if (cairo_region_is_empty(r)) return NULLREGION;
  return cairo_region_num_rectangles(r) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

KW_API int WINAPI CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  GdiObject* d = Object(dst, ObjKind::Region);
  cairo_region_t* ra = RegionOf(a);
  // RGN_COPY reads only a, so b is not looked at then.
  cairo_region_t* rb = mode == RGN_COPY ? nullptr : RegionOf(b);
  if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
  // The result is built in a fresh copy of a before dst's old region is destroyed, so dst may be
  // the same handle as a or b.
  cairo_region_t* out = cairo_region_copy(ra);
  switch (mode) {
    case RGN_AND: cairo_region_intersect(out, rb); break;
    case RGN_OR: cairo_region_union(out, rb); break;
    case RGN_XOR: cairo_region_xor(out, rb); break;
    case RGN_DIFF: cairo_region_subtract(out, rb); break;
    case RGN_COPY: break;
    default: cairo_region_destroy(out); return ERROR;
  }
  cairo_region_destroy(d->region);
  d->region = out;
  return Kind(out);
}

KW_API BOOL WINAPI PtInRegion(HRGN rgn, int x, int y) {
  cairo_region_t* r = RegionOf(rgn);
  return r && cairo_region_contains_point(r, x, y) ? TRUE : FALSE;
}

KW_API int WINAPI GetRgnBox(HRGN rgn, LPRECT out) {
  cairo_region_t* r = RegionOf(rgn);
  if (!r || !out) return ERROR;
  cairo_rectangle_int_t e;
  cairo_region_get_extents(r, &e);
  *out = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  return Kind(r);
}

KW_API BOOL WINAPI OffsetRgn(HRGN rgn, int dx, int dy) {
  cairo_region_t* r = RegionOf(rgn);
  if (!r) return ERROR;
  cairo_region_translate(r, dx, dy);
  return Kind(r);
}

KW_API BOOL WINAPI FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
  cairo_region_t* r = RegionOf(rgn);
  if (!r || !DcOf(h)) return FALSE;
  // Each rectangle of the region is filled separately with FillRect; an empty region fills nothing
  // yet still returns TRUE.
  for (int i = 0; i < cairo_region_num_rectangles(r); ++i) {
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(r, i, &c);
    RECT rc{c.x, c.y, c.x + c.width, c.y + c.height};
    FillRect(h, &rc, brush);
  }
  return TRUE;
}

KW_API BOOL WINAPI PaintRgn(HDC h, HRGN rgn) {
  Dc* dc = DcOf(h);
  if (!dc) return FALSE;
  return FillRgn(h, rgn, (HBRUSH)dc->s.brush);
}

// The frame is the region less itself shrunk by w and h on every side.
KW_API BOOL WINAPI FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int w, int hh) {
  cairo_region_t* r = RegionOf(rgn);
  if (!r || w < 1 || hh < 1) return FALSE;
  cairo_region_t* inner = cairo_region_copy(r);
  // Runs twice, with dx = -w and +w; a pixel stays in inner only if it and the pixels w to its
  // left and right are in the region, e.g. for x 0..10 and w 2 inner keeps x 2..8.
  for (int dx = -w; dx <= w; dx += 2 * w) {
    cairo_region_t* m = cairo_region_copy(r);
    cairo_region_translate(m, dx, 0);
    cairo_region_intersect(inner, m);
    cairo_region_destroy(m);
  }
  // The same erosion vertically by hh, for dy = -hh and +hh.
  for (int dy = -hh; dy <= hh; dy += 2 * hh) {
    cairo_region_t* m = cairo_region_copy(r);
    cairo_region_translate(m, 0, dy);
    cairo_region_intersect(inner, m);
    cairo_region_destroy(m);
  }
  // Removing the eroded part leaves a band w wide at left and right and hh high at top and bottom;
  // for x 0..10 and w 2 that is 0..2 and 8..10.
  cairo_region_t* frame = cairo_region_copy(r);
  cairo_region_subtract(frame, inner);
  cairo_region_destroy(inner);
  HRGN fr = NewRegion(frame);
  BOOL ok = FillRgn(h, fr, brush);
  DeleteObject(fr);
  return ok;
}
