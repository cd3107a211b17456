// GDI objects and device contexts of the layer. Bitmaps hold 0x00RRGGBB
// pixels (cairo's RGB24 layout), monochrome ones only black and white;
// regions are sets of rectangles (cairo regions); shapes and text are
// rasterised by cairo without antialiasing into coverage masks that the
// layer's own raster operations combine with the target.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "windows.h"

namespace kw::gdi {

enum class ObjKind { Pen = OBJ_PEN, Brush = OBJ_BRUSH, Font = OBJ_FONT, Bitmap = OBJ_BITMAP, Region = OBJ_REGION,
                     Palette = OBJ_PAL };

struct Bitmap;

struct GdiObject {
  ObjKind kind;
  bool stock = false;
  int selectedIn = 0;  // DCs that have it selected (a selected bitmap cannot be selected twice)
  // Pen
  int penStyle = PS_SOLID, penWidth = 1;
  COLORREF colour = 0;
  // Brush
  int brushStyle = BS_SOLID;
  std::vector<uint32_t> pattern;  // 8 x 8 for pattern brushes
  bool patternMono = false;
  // Font
  LOGFONTW font{};
  // Bitmap
  std::shared_ptr<Bitmap> bitmap;
  // Region
  cairo_region_t* region = nullptr;
  // Palette
  std::vector<PALETTEENTRY> entries;
  ~GdiObject();
};

struct Bitmap {
  int width = 0, height = 0;
  int bitsPixel = 32;  // 1 for monochrome bitmaps
  std::vector<uint32_t> pixels;
  uint32_t* row(int y) { return pixels.data() + size_t(y) * width; }
};

// Objects are validated through the table: a stale or foreign handle fails.
GdiObject* Object(HGDIOBJ h, ObjKind kind);
GdiObject* AnyObject(HGDIOBJ h);
HGDIOBJ NewObject(std::unique_ptr<GdiObject> obj);
std::shared_ptr<Bitmap> MakeBitmap(int w, int h, int bitsPixel);
HBITMAP WrapBitmap(std::shared_ptr<Bitmap> bmp);

enum class DcKind { Memory, Window, Printer };

struct DcState {
  HGDIOBJ pen, brush, font, bitmap, palette;
  COLORREF textColour = 0, bkColour = 0xFFFFFF;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, polyFill = ALTERNATE, stretchMode = 1;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT pos{0, 0}, viewportOrg{0, 0}, brushOrg{0, 0};
  cairo_region_t* clip = nullptr;  // extra clip in device coordinates; null = none
};

// A device context. Window DCs draw into the backing bitmap of their
// top-level window, offset to the window's client area and limited to it;
// memory DCs into their selected bitmap. A printer DC (a later step) has
// kind Printer and turns each drawing call into calls of the driver's hooks:
// every drawing call asks Target() first and draws only into bitmaps.
struct Dc {
  DcKind kind = DcKind::Memory;
  HWND window = nullptr;
  std::shared_ptr<Bitmap> windowTarget;  // window DCs
  POINT origin{0, 0};                    // device position of logical 0,0 before the viewport
  RECT bounds{0, 0, 0, 0};               // window DCs: the visible part of the window, device coordinates
  DcState s;
  std::vector<DcState> saved;
};

Dc* DcOf(HDC h);
HDC NewWindowDc(HWND window, std::shared_ptr<Bitmap> target, POINT origin, RECT bounds);
// The bitmap a DC draws into (null for a printer DC or a memory DC without bitmap).
Bitmap* Target(Dc* dc);
// The drawable rectangles of the DC intersected with `box` (device coordinates).
std::vector<RECT> ClipRects(Dc* dc, const RECT& box);
inline POINT ToDevice(Dc* dc, int x, int y) {
  return POINT{x + dc->origin.x + dc->s.viewportOrg.x, y + dc->origin.y + dc->s.viewportOrg.y};
}

inline uint32_t Pix(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }
inline COLORREF Ref(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst);
// Combines a coverage mask (A8, at device position x0, y0) into the DC's
// target with a solid colour or the brush, through ROP2 and the clip.
void ApplyMask(Dc* dc, cairo_surface_t* mask, int x0, int y0, uint32_t colour, GdiObject* brush);
// Pattern colour of a brush at a device position.
uint32_t BrushPixel(Dc* dc, GdiObject* brush, int x, int y);
cairo_region_t* RegionOf(HRGN rgn);

// Fonts.
struct FontFace;
struct RealFont {
  cairo_scaled_font_t* primary = nullptr;
  cairo_scaled_font_t* fallback = nullptr;  // glyphs the primary lacks (Japanese)
  int ascent = 0, descent = 0, internalLeading = 0, aveCharWidth = 0, maxCharWidth = 0;
  double angle = 0;  // escapement in radians, counter-clockwise
  bool underline = false;
};
RealFont* Realize(const LOGFONTW& lf);
// Glyph runs of a text with integer advances; returns the total advance.
struct PlacedGlyph {
  cairo_scaled_font_t* font;
  unsigned long index;
  int x;  // advance from the start
};
int LayoutText(RealFont* f, const WCHAR* text, int count, std::vector<PlacedGlyph>* out);

bool WritePng(const Bitmap& bmp, const std::string& path);
// A packed DIB (header, colour table, bits) of 1, 4, 8, 24 or 32 bits per
// pixel; null when a size does not fit the bytes available.
std::shared_ptr<Bitmap> DibToBitmap(const BITMAPINFO* info, const void* bits, size_t avail, size_t bitsAvail);
bool Blt(Dc* dst, int x, int y, int w, int h, Dc* src, int sx, int sy, int sw, int sh, DWORD rop);

}  // namespace kw::gdi
