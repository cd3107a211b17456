// Device contexts: creation, selection, state, clipping and the raster
// operations that every drawing call ends in.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace kw::gdi {
namespace {

std::mutex& DcLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<void*, std::unique_ptr<Dc>>& Dcs() {
  static auto* t = new std::unordered_map<void*, std::unique_ptr<Dc>>();
  return *t;
}

void InitState(DcState& s) {
  s.pen = GetStockObject(BLACK_PEN);
  s.brush = GetStockObject(WHITE_BRUSH);
  s.font = GetStockObject(SYSTEM_FONT);
  s.bitmap = nullptr;
  s.palette = nullptr;
}

void Mark(HGDIOBJ h, int delta) {
  if (GdiObject* o = AnyObject(h)) o->selectedIn += delta;
}

HDC AddDc(std::unique_ptr<Dc> dc) {
  std::lock_guard<std::mutex> lock(DcLock());
  void* key = dc.get();
  Dcs()[key] = std::move(dc);
  return (HDC)key;
}

}  // namespace

Dc* DcOf(HDC h) {
  std::lock_guard<std::mutex> lock(DcLock());
  auto it = Dcs().find(h);
  return it == Dcs().end() ? nullptr : it->second.get();
}

HDC NewWindowDc(HWND window, std::shared_ptr<Bitmap> target, POINT origin, RECT bounds) {
  auto dc = std::make_unique<Dc>();
  dc->kind = DcKind::Window;
  dc->window = window;
  dc->windowTarget = std::move(target);
  dc->origin = origin;
  dc->bounds = bounds;
  InitState(dc->s);
  return AddDc(std::move(dc));
}

Bitmap* Target(Dc* dc) {
  if (!dc) return nullptr;
  if (dc->kind == DcKind::Window) return dc->windowTarget.get();
  if (dc->kind == DcKind::Memory) {
    GdiObject* b = Object(dc->s.bitmap, ObjKind::Bitmap);
    return b ? b->bitmap.get() : nullptr;
  }
  return nullptr;
}

std::vector<RECT> ClipRects(Dc* dc, const RECT& box) {
  std::vector<RECT> out;
  Bitmap* t = Target(dc);
  if (!t) return out;
  RECT lim{0, 0, t->width, t->height};
  if (dc->kind == DcKind::Window) IntersectRect(&lim, &lim, &dc->bounds);
  RECT r;
  if (!IntersectRect(&r, &lim, &box)) return out;
  if (!dc->s.clip) {
    out.push_back(r);
    return out;
  }
  int n = cairo_region_num_rectangles(dc->s.clip);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(dc->s.clip, i, &c);
    RECT cr{c.x, c.y, c.x + c.width, c.y + c.height}, o;
    if (IntersectRect(&o, &cr, &r)) out.push_back(o);
  }
  return out;
}

uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
  uint32_t v;
  switch (rop2) {
    case R2_BLACK: v = 0; break;
    case R2_NOTMERGEPEN: v = ~(p | d); break;
    case R2_MASKNOTPEN: v = ~p & d; break;
    case R2_NOTCOPYPEN: v = ~p; break;
    case R2_MASKPENNOT: v = p & ~d; break;
    case R2_NOT: v = ~d; break;
    case R2_XORPEN: v = p ^ d; break;
    case R2_NOTMASKPEN: v = ~(p & d); break;
    case R2_MASKPEN: v = p & d; break;
    case R2_NOTXORPEN: v = ~(p ^ d); break;
    case R2_NOP: v = d; break;
    case R2_MERGENOTPEN: v = ~p | d; break;
    case R2_MERGEPENNOT: v = p | ~d; break;
    case R2_MERGEPEN: v = p | d; break;
    case R2_WHITE: v = 0xFFFFFF; break;
    default: v = p; break;
  }
  return v & 0xFFFFFF;
}

uint32_t BrushPixel(Dc* dc, GdiObject* brush, int x, int y) {
  if (brush->brushStyle != BS_PATTERN) return Pix(brush->colour);
  int px = ((x - dc->s.brushOrg.x) % 8 + 8) % 8, py = ((y - dc->s.brushOrg.y) % 8 + 8) % 8;
  uint32_t v = brush->pattern[py * 8 + px];
  // Monochrome patterns take the DC's colours: 0 the text colour, 1 the background.
  if (brush->patternMono) return v ? Pix(dc->s.bkColour) : Pix(dc->s.textColour);
  return v;
}

void ApplyMask(Dc* dc, cairo_surface_t* mask, int x0, int y0, uint32_t colour, GdiObject* brush) {
  Bitmap* t = Target(dc);
  if (!t) return;
  cairo_surface_flush(mask);
  int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  int stride = cairo_image_surface_get_stride(mask);
  const unsigned char* m = cairo_image_surface_get_data(mask);
  bool monoTarget = t->bitsPixel == 1;
  for (const RECT& r : ClipRects(dc, RECT{x0, y0, x0 + mw, y0 + mh})) {
    for (int y = r.top; y < r.bottom; ++y) {
      const unsigned char* mrow = m + size_t(y - y0) * stride;
      uint32_t* row = t->row(y);
      for (int x = r.left; x < r.right; ++x) {
        if (mrow[x - x0] < 128) continue;
        uint32_t p = brush ? BrushPixel(dc, brush, x, y) : colour;
        uint32_t v = Rop2(dc->s.rop2, p, row[x]);
        if (monoTarget) v = v == Pix(dc->s.bkColour) || v == 0xFFFFFF ? 0xFFFFFF : 0;
        row[x] = v;
      }
    }
  }
}

}  // namespace kw::gdi

using namespace kw::gdi;

KW_API HDC WINAPI CreateCompatibleDC(HDC) {
  auto dc = std::make_unique<Dc>();
  dc->kind = DcKind::Memory;
  InitState(dc->s);
  // A new memory DC holds a 1 x 1 monochrome bitmap, as on Windows.
  dc->s.bitmap = WrapBitmap(MakeBitmap(1, 1, 1));
  Mark(dc->s.bitmap, 1);
  HGDIOBJ own = dc->s.bitmap;
  HDC h = AddDc(std::move(dc));
  DcOf(h)->saved.clear();
  (void)own;
  return h;
}

KW_API BOOL WINAPI DeleteDC(HDC h) {
  std::unique_ptr<Dc> dc;
  {
    std::lock_guard<std::mutex> lock(DcLock());
    auto it = Dcs().find(h);
    if (it == Dcs().end()) return FALSE;
    dc = std::move(it->second);
    Dcs().erase(it);
  }
  // Drops this DC's hold on each object in its current selection; Mark ignores null slots.
  for (HGDIOBJ o : {dc->s.pen, dc->s.brush, dc->s.font, dc->s.bitmap, dc->s.palette}) Mark(o, -1);
  if (dc->s.clip) cairo_region_destroy(dc->s.clip);
  for (auto& s : dc->saved)
    if (s.clip) cairo_region_destroy(s.clip);
  return TRUE;
}

KW_API HGDIOBJ WINAPI SelectObject(HDC h, HGDIOBJ obj) {
  Dc* dc = DcOf(h);
  GdiObject* o = AnyObject(obj);
  if (!dc || !o) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case ObjKind::Pen: slot = &dc->s.pen; break;
    case ObjKind::Brush: slot = &dc->s.brush; break;
    case ObjKind::Font: slot = &dc->s.font; break;
    case ObjKind::Bitmap:
      if (dc->kind != DcKind::Memory || (o->selectedIn > 0 && dc->s.bitmap != obj)) return nullptr;
      slot = &dc->s.bitmap;
      break;
    case ObjKind::Region: {
      int r = SelectClipRgn(h, (HRGN)obj);
      return (HGDIOBJ)(intptr_t)r;
    }
    case ObjKind::Palette: slot = &dc->s.palette; break;
  }
  HGDIOBJ old = *slot;
  Mark(old, -1);
  *slot = obj;
  Mark(obj, 1);
  return old;
}

KW_API HGDIOBJ WINAPI GetCurrentObject(HDC h, UINT type) {
  Dc* dc = DcOf(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
    case OBJ_PAL: return dc->s.palette;
    default: return nullptr;
  }
}

KW_API int WINAPI SaveDC(HDC h) {
  Dc* dc = DcOf(h);
  if (!dc) return 0;
  DcState copy = dc->s;
  if (copy.clip) copy.clip = cairo_region_copy(copy.clip);
  for (HGDIOBJ o : {copy.pen, copy.brush, copy.font, copy.bitmap, copy.palette}) Mark(o, 1);
  dc->saved.push_back(copy);
  return int(dc->saved.size());
}

KW_API BOOL WINAPI RestoreDC(HDC h, int level) {
  Dc* dc = DcOf(h);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  int idx = level < 0 ? n + level : level - 1;
  if (idx < 0 || idx >= n) return FALSE;
  for (HGDIOBJ o : {dc->s.pen, dc->s.brush, dc->s.font, dc->s.bitmap, dc->s.palette}) Mark(o, -1);
  if (dc->s.clip) cairo_region_destroy(dc->s.clip);
  dc->s = dc->saved[idx];
  for (int i = n - 1; i > idx; --i) {
    for (HGDIOBJ o : {dc->saved[i].pen, dc->saved[i].brush, dc->saved[i].font, dc->saved[i].bitmap,
                      dc->saved[i].palette})
      Mark(o, -1);
    if (dc->saved[i].clip) cairo_region_destroy(dc->saved[i].clip);
  }
  dc->saved.resize(idx);
  return TRUE;
}

KW_API int WINAPI GetDeviceCaps(HDC h, int index) {
  Dc* dc = DcOf(h);
  Bitmap* t = Target(dc);
  switch (index) {
    case HORZRES: return t ? t->width : 1024;
    case VERTRES: return t ? t->height : 768;
    case BITSPIXEL: return t && t->bitsPixel == 1 ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case RASTERCAPS: return 0;  // no palette device
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

#define KW_DC_SET(name, type, field)               \
  KW_API type WINAPI name(HDC h, type v) {         \
    Dc* dc = DcOf(h);                              \
    if (!dc) return 0;                             \
    type old = (type)dc->s.field;                  \
    dc->s.field = v;                               \
    return old;                                    \
  }
KW_DC_SET(SetBkMode, int, bkMode)
KW_DC_SET(SetROP2, int, rop2)
KW_DC_SET(SetTextAlign, UINT, textAlign)
KW_DC_SET(SetPolyFillMode, int, polyFill)
KW_DC_SET(SetStretchBltMode, int, stretchMode)
#undef KW_DC_SET

KW_API COLORREF WINAPI SetTextColor(HDC h, COLORREF c) {
  Dc* dc = DcOf(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.textColour;
  dc->s.textColour = c & 0xFFFFFF;
  return old;
}
KW_API COLORREF WINAPI GetTextColor(HDC h) {
  Dc* dc = DcOf(h);
  return dc ? dc->s.textColour : CLR_INVALID;
}
KW_API COLORREF WINAPI SetBkColor(HDC h, COLORREF c) {
  Dc* dc = DcOf(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.bkColour;
  dc->s.bkColour = c & 0xFFFFFF;
  return old;
}
KW_API COLORREF WINAPI GetBkColor(HDC h) {
  Dc* dc = DcOf(h);
  return dc ? dc->s.bkColour : CLR_INVALID;
}

static BOOL SetPoint(HDC h, POINT DcState::*field, int x, int y, LPPOINT old, bool offset) {
  Dc* dc = DcOf(h);
  if (!dc) return FALSE;
  if (old) *old = dc->s.*field;
  if (offset) {
    (dc->s.*field).x += x;
    (dc->s.*field).y += y;
  } else {
    dc->s.*field = POINT{x, y};
  }
  return TRUE;
}
KW_API BOOL WINAPI SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  return SetPoint(h, &DcState::viewportOrg, x, y, old, false);
}
KW_API BOOL WINAPI OffsetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
  return SetPoint(h, &DcState::viewportOrg, x, y, old, true);
}
KW_API BOOL WINAPI SetBrushOrgEx(HDC h, int x, int y, LPPOINT old) {
  return SetPoint(h, &DcState::brushOrg, x, y, old, false);
}
KW_API BOOL WINAPI MoveToEx(HDC h, int x, int y, LPPOINT old) { return SetPoint(h, &DcState::pos, x, y, old, false); }

// Clip regions are given in device units relative to the DC's origin (the
// window's client area), as on Windows.
KW_API int WINAPI SelectClipRgn(HDC h, HRGN rgn) {
  Dc* dc = DcOf(h);
  if (!dc) return ERROR;
  if (dc->s.clip) cairo_region_destroy(dc->s.clip);
  dc->s.clip = nullptr;
  if (!rgn) return SIMPLEREGION;
  cairo_region_t* r = RegionOf(rgn);
  if (!r) return ERROR;
  dc->s.clip = cairo_region_copy(r);
  cairo_region_translate(dc->s.clip, dc->origin.x, dc->origin.y);
  return cairo_region_is_empty(dc->s.clip) ? NULLREGION : SIMPLEREGION;
}

KW_API int WINAPI IntersectClipRect(HDC h, int l, int t, int r, int b) {
  Dc* dc = DcOf(h);
  if (!dc) return ERROR;
  POINT a = ToDevice(dc, l, t), z = ToDevice(dc, r, b);
  cairo_rectangle_int_t rc{a.x, a.y, std::max(0, int(z.x - a.x)), std::max(0, int(z.y - a.y))};
  if (!dc->s.clip) {
    dc->s.clip = cairo_region_create_rectangle(&rc);
  } else {
    cairo_region_intersect_rectangle(dc->s.clip, &rc);
  }
  return cairo_region_is_empty(dc->s.clip) ? NULLREGION : SIMPLEREGION;
}

KW_API int WINAPI GetClipBox(HDC h, LPRECT out) {
  Dc* dc = DcOf(h);
  if (!dc || !out) return ERROR;
  Bitmap* t = Target(dc);
  RECT all{0, 0, t ? t->width : 0, t ? t->height : 0};
  auto rects = ClipRects(dc, all);
  RECT u{0, 0, 0, 0};
  for (auto& r : rects) UnionRect(&u, &u, &r);
  POINT o = ToDevice(dc, 0, 0);
  OffsetRect(&u, -o.x, -o.y);
  *out = u;
  return rects.empty() ? NULLREGION : SIMPLEREGION;
}

// A true-colour display: palettes change nothing.
KW_API HPALETTE WINAPI SelectPalette(HDC h, HPALETTE pal, BOOL) {
  Dc* dc = DcOf(h);
  if (!dc) return nullptr;
  HPALETTE old = (HPALETTE)dc->s.palette;
  Mark(old, -1);
  dc->s.palette = pal;
  Mark(pal, 1);
  return old;
}
KW_API UINT WINAPI RealizePalette(HDC) { return 0; }
KW_API UINT WINAPI GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }
KW_API COLORREF WINAPI GetNearestColor(HDC, COLORREF c) { return c & 0xFFFFFF; }
