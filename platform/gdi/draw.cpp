// Lines and shapes: one-pixel pens by the layer's own line walk (the last
// point excluded, as GDI draws), wider pens, fills and ellipses through
// cairo coverage masks.
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"

namespace kw::gdi {
namespace {

struct Mask {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  RECT box{};
  explicit Mask(RECT b) : box(b) {
    int w = std::max(1, int(b.right - b.left)), h = std::max(1, int(b.bottom - b.top));
    surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -b.left, -b.top);
  }
  ~Mask() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Apply(Dc* dc, uint32_t colour, GdiObject* brush) {
    cairo_surface_flush(surface);
    ApplyMask(dc, surface, box.left, box.top, colour, brush);
  }
};

RECT BoxOf(const POINT* p, int n, int grow) {
  RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < n; ++i) {
    r.left = std::min(r.left, p[i].x);
    r.top = std::min(r.top, p[i].y);
    r.right = std::max(r.right, p[i].x);
    r.bottom = std::max(r.bottom, p[i].y);
  }
  InflateRect(&r, grow, grow);
  return r;
}

void PlotPixel(Dc* dc, int x, int y, uint32_t colour) {
  Bitmap* t = Target(dc);
  for (const RECT& r : ClipRects(dc, RECT{x, y, x + 1, y + 1})) {
    (void)r;
    t->row(y)[x] = Rop2(dc->s.rop2, colour, t->row(y)[x]);
  }
}

// Device coordinates; the end point itself is not drawn.
void ThinLine(Dc* dc, POINT a, POINT b, uint32_t colour) {
  int dx = std::abs(int(b.x - a.x)), dy = -std::abs(int(b.y - a.y));
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1, err = dx + dy;
  int x = a.x, y = a.y;
  while (!(x == b.x && y == b.y)) {
    PlotPixel(dc, x, y, colour);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

void StrokePoints(Dc* dc, const POINT* pts, int n, bool close) {
  GdiObject* pen = Object(dc->s.pen, ObjKind::Pen);
  if (!pen || pen->penStyle == PS_NULL || n < 2) return;
  std::vector<POINT> d(n);
  for (int i = 0; i < n; ++i) d[i] = ToDevice(dc, pts[i].x, pts[i].y);
  if (close) d.push_back(d[0]);
  uint32_t c = Pix(pen->colour);
  if (pen->penWidth <= 1) {
    for (size_t i = 0; i + 1 < d.size(); ++i) ThinLine(dc, d[i], d[i + 1], c);
    return;
  }
  Mask m(BoxOf(d.data(), int(d.size()), pen->penWidth + 2));
  cairo_move_to(m.cr, d[0].x + 0.5, d[0].y + 0.5);
  for (size_t i = 1; i < d.size(); ++i) cairo_line_to(m.cr, d[i].x + 0.5, d[i].y + 0.5);
  if (close) cairo_close_path(m.cr);
  cairo_set_line_width(m.cr, pen->penWidth);
  cairo_set_line_cap(m.cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(m.cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(m.cr);
  m.Apply(dc, c, nullptr);
}

GdiObject* FillBrush(Dc* dc) {
  GdiObject* b = Object(dc->s.brush, ObjKind::Brush);
  return b && b->brushStyle != BS_NULL ? b : nullptr;
}

}  // namespace
}  // namespace kw::gdi

using namespace kw::gdi;

KW_API BOOL WINAPI LineTo(HDC h, int x, int y) {
  Dc* dc = DcOf(h);
  if (!dc) return FALSE;
  POINT pts[2] = {dc->s.pos, {x, y}};
  if (Target(dc)) StrokePoints(dc, pts, 2, false);
  dc->s.pos = POINT{x, y};
  return TRUE;
}

KW_API BOOL WINAPI Polyline(HDC h, const POINT* pts, int n) {
  Dc* dc = DcOf(h);
  if (!dc || !pts || n < 2) return FALSE;
  if (Target(dc)) StrokePoints(dc, pts, n, false);
  return TRUE;
}

KW_API BOOL WINAPI Polygon(HDC h, const POINT* pts, int n) {
  Dc* dc = DcOf(h);
  if (!dc || !pts || n < 2) return FALSE;
  if (!Target(dc)) return TRUE;
  if (GdiObject* b = FillBrush(dc)) {
    std::vector<POINT> d(n);
    for (int i = 0; i < n; ++i) d[i] = ToDevice(dc, pts[i].x, pts[i].y);
    Mask m(BoxOf(d.data(), n, 2));
    cairo_set_fill_rule(m.cr, dc->s.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(m.cr, d[0].x, d[0].y);
    for (int i = 1; i < n; ++i) cairo_line_to(m.cr, d[i].x, d[i].y);
    cairo_close_path(m.cr);
    cairo_fill(m.cr);
    m.Apply(dc, 0, b);
  }
  StrokePoints(dc, pts, n, true);
  return TRUE;
}

KW_API BOOL WINAPI Rectangle(HDC h, int l, int t, int r, int b) {
  Dc* dc = DcOf(h);
  if (!dc) return FALSE;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  if (!Target(dc)) return TRUE;
  GdiObject* pen = Object(dc->s.pen, ObjKind::Pen);
  bool hasPen = pen && pen->penStyle != PS_NULL;
  if (GdiObject* br = FillBrush(dc)) {
    POINT a = ToDevice(dc, l + (hasPen ? 1 : 0), t + (hasPen ? 1 : 0));
    POINT z = ToDevice(dc, r - (hasPen ? 1 : 0), b - (hasPen ? 1 : 0));
    for (const RECT& c : ClipRects(dc, RECT{a.x, a.y, z.x, z.y}))
      for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
          Target(dc)->row(y)[x] = Rop2(dc->s.rop2, BrushPixel(dc, br, x, y), Target(dc)->row(y)[x]);
  }
  if (hasPen && r - l > 0 && b - t > 0) {
    int w = pen->penWidth;
    HBRUSH penBrush = CreateSolidBrush(pen->colour);
    GdiObject* pb = Object(penBrush, ObjKind::Brush);
    RECT sides[4] = {{l, t, r, t + w}, {l, b - w, r, b}, {l, t, l + w, b}, {r - w, t, r, b}};
    for (RECT s : sides) {
      POINT a = ToDevice(dc, s.left, s.top), z = ToDevice(dc, s.right, s.bottom);
      for (const RECT& c : ClipRects(dc, RECT{a.x, a.y, z.x, z.y}))
        for (int y = c.top; y < c.bottom; ++y)
          for (int x = c.left; x < c.right; ++x)
            Target(dc)->row(y)[x] = Rop2(dc->s.rop2, Pix(pb->colour), Target(dc)->row(y)[x]);
    }
    DeleteObject(penBrush);
  }
  return TRUE;
}

KW_API BOOL WINAPI Ellipse(HDC h, int l, int t, int r, int b) {
  Dc* dc = DcOf(h);
  if (!dc) return FALSE;
  if (!Target(dc) || r - l < 1 || b - t < 1) return TRUE;
  POINT a = ToDevice(dc, l, t), z = ToDevice(dc, r, b);
  double cx = (a.x + z.x) / 2.0, cy = (a.y + z.y) / 2.0, rx = (z.x - a.x) / 2.0, ry = (z.y - a.y) / 2.0;
  auto path = [&](cairo_t* cr, double inset) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, std::max(0.01, rx - inset), std::max(0.01, ry - inset));
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
  };
  GdiObject* pen = Object(dc->s.pen, ObjKind::Pen);
  if (GdiObject* br = FillBrush(dc)) {
    Mask m(RECT{a.x - 1, a.y - 1, z.x + 1, z.y + 1});
    path(m.cr, 0);
    cairo_fill(m.cr);
    m.Apply(dc, 0, br);
  }
  if (pen && pen->penStyle != PS_NULL) {
    Mask m(RECT{a.x - 1, a.y - 1, z.x + 1, z.y + 1});
    double w = pen->penWidth;
    path(m.cr, w / 2.0);
    cairo_set_line_width(m.cr, w);
    cairo_stroke(m.cr);
    m.Apply(dc, Pix(pen->colour), nullptr);
  }
  return TRUE;
}

KW_API COLORREF WINAPI SetPixel(HDC h, int x, int y, COLORREF c) {
  Dc* dc = DcOf(h);
  Bitmap* t = Target(dc);
  if (!t) return CLR_INVALID;
  POINT d = ToDevice(dc, x, y);
  if (ClipRects(dc, RECT{d.x, d.y, d.x + 1, d.y + 1}).empty()) return CLR_INVALID;
  t->row(d.y)[d.x] = t->bitsPixel == 1 ? (Pix(c) == 0 ? 0 : 0xFFFFFF) : Pix(c);
  return Ref(t->row(d.y)[d.x]);
}

KW_API COLORREF WINAPI GetPixel(HDC h, int x, int y) {
  Dc* dc = DcOf(h);
  Bitmap* t = Target(dc);
  if (!t) return CLR_INVALID;
  POINT d = ToDevice(dc, x, y);
  if (ClipRects(dc, RECT{d.x, d.y, d.x + 1, d.y + 1}).empty()) return CLR_INVALID;
  return Ref(t->row(d.y)[d.x]);
}
