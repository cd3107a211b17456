// GDI objects: creation, the stock objects, selection and deletion.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace kw::gdi {
namespace {

std::mutex& TableLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<void*, std::unique_ptr<GdiObject>>& Table() {
  static auto* t = new std::unordered_map<void*, std::unique_ptr<GdiObject>>();
  return *t;
}

HGDIOBJ MakeStock(int index) {
  auto o = std::make_unique<GdiObject>();
  o->stock = true;
  switch (index) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: case DC_BRUSH: {
      static const COLORREF c[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
      o->kind = ObjKind::Brush;
      o->colour = index == DC_BRUSH ? 0xFFFFFF : c[index];
      break;
    }
    case NULL_BRUSH: o->kind = ObjKind::Brush; o->brushStyle = BS_NULL; break;
    case WHITE_PEN: o->kind = ObjKind::Pen; o->colour = 0xFFFFFF; break;
    case BLACK_PEN: case DC_PEN: o->kind = ObjKind::Pen; break;
    case NULL_PEN: o->kind = ObjKind::Pen; o->penStyle = PS_NULL; break;
    case SYSTEM_FONT: case DEFAULT_GUI_FONT:
      o->kind = ObjKind::Font;
      o->font.lfHeight = -11;
      o->font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      std::memcpy(o->font.lfFaceName, u"MS Shell Dlg", 13 * sizeof(WCHAR));
      break;
    default: return nullptr;
  }
  return NewObject(std::move(o));
}

}  // namespace

GdiObject::~GdiObject() {
  if (region) cairo_region_destroy(region);
}

HGDIOBJ NewObject(std::unique_ptr<GdiObject> obj) {
  std::lock_guard<std::mutex> lock(TableLock());
  void* key = obj.get();
  Table()[key] = std::move(obj);
  return key;
}

GdiObject* AnyObject(HGDIOBJ h) {
  std::lock_guard<std::mutex> lock(TableLock());
  auto it = Table().find(h);
  return it == Table().end() ? nullptr : it->second.get();
}

GdiObject* Object(HGDIOBJ h, ObjKind kind) {
  GdiObject* o = AnyObject(h);
  return o && o->kind == kind ? o : nullptr;
}

std::shared_ptr<Bitmap> MakeBitmap(int w, int h, int bitsPixel) {
  if (w < 0 || h < 0 || w > 16384 || h > 16384) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->width = w;
  b->height = h;
  b->bitsPixel = bitsPixel == 1 ? 1 : 32;
  b->pixels.assign(size_t(w) * h, bitsPixel == 1 ? 0 : 0);
  return b;
}

HBITMAP WrapBitmap(std::shared_ptr<Bitmap> bmp) {
  if (!bmp) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = ObjKind::Bitmap;
  o->bitmap = std::move(bmp);
  return (HBITMAP)NewObject(std::move(o));
}

cairo_region_t* RegionOf(HRGN rgn) {
  GdiObject* o = Object(rgn, ObjKind::Region);
  return o ? o->region : nullptr;
}

}  // namespace kw::gdi

using namespace kw::gdi;

KW_API HGDIOBJ WINAPI GetStockObject(int index) {
  static HGDIOBJ stock[20] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 20; ++i) stock[i] = MakeStock(i);
  });
  return index >= 0 && index < 20 ? stock[index] : nullptr;
}

KW_API BOOL WINAPI DeleteObject(HGDIOBJ h) {
  std::lock_guard<std::mutex> lock(TableLock());
  auto it = Table().find(h);
  if (it == Table().end()) return FALSE;
  if (it->second->stock) return TRUE;
  if (it->second->selectedIn > 0) return FALSE;  // still selected: Windows refuses too
  Table().erase(it);
  return TRUE;
}

KW_API DWORD WINAPI GetObjectType(HGDIOBJ h) {
  if (DcOf((HDC)h)) return DcOf((HDC)h)->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
  GdiObject* o = AnyObject(h);
  return o ? DWORD(o->kind) : 0;
}

KW_API int WINAPI GetObjectW(HGDIOBJ h, int size, LPVOID out) {
  GdiObject* o = AnyObject(h);
  if (!o) return 0;
  switch (o->kind) {
    case ObjKind::Pen: {
      LOGPEN lp{UINT(o->penStyle), {o->penWidth, 0}, o->colour};
      if (!out) return sizeof lp;
      if (size < (int)sizeof lp) return 0;
      std::memcpy(out, &lp, sizeof lp);
      return sizeof lp;
    }
    case ObjKind::Brush: {
      LOGBRUSH lb{UINT(o->brushStyle), o->colour, 0};
      if (!out) return sizeof lb;
      if (size < (int)sizeof lb) return 0;
      std::memcpy(out, &lb, sizeof lb);
      return sizeof lb;
    }
    case ObjKind::Font:
      if (!out) return sizeof(LOGFONTW);
      if (size < (int)sizeof(LOGFONTW)) return 0;
      std::memcpy(out, &o->font, sizeof(LOGFONTW));
      return sizeof(LOGFONTW);
    case ObjKind::Bitmap: {
      BITMAP bm{0, o->bitmap->width, o->bitmap->height, o->bitmap->bitsPixel == 1 ? ((o->bitmap->width + 15) / 16) * 2
                                                                                 : o->bitmap->width * 4,
                1, WORD(o->bitmap->bitsPixel), nullptr};
      if (!out) return sizeof bm;
      if (size < (int)sizeof bm) return 0;
      std::memcpy(out, &bm, sizeof bm);
      return sizeof bm;
    }
    case ObjKind::Palette:
      if (out && size >= 2) *(WORD*)out = WORD(o->entries.size());
      return 2;
    default: return 0;
  }
}

KW_API HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
  auto o = std::make_unique<GdiObject>();
  o->kind = ObjKind::Pen;
  o->penStyle = style & 0xF;
  o->penWidth = width < 1 ? 1 : width;
  o->colour = colour & 0xFFFFFF;
  return (HPEN)NewObject(std::move(o));
}

KW_API HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
  auto o = std::make_unique<GdiObject>();
  o->kind = ObjKind::Brush;
  o->colour = colour & 0xFFFFFF;
  return (HBRUSH)NewObject(std::move(o));
}

KW_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  if (lb->lbStyle == BS_NULL) return (HBRUSH)GetStockObject(NULL_BRUSH);
  return CreateSolidBrush(lb->lbColor);
}

KW_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
  GdiObject* b = Object(bitmap, ObjKind::Bitmap);
  if (!b || b->bitmap->width < 1 || b->bitmap->height < 1) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = ObjKind::Brush;
  o->brushStyle = BS_PATTERN;
  o->patternMono = b->bitmap->bitsPixel == 1;
  o->pattern.resize(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      o->pattern[y * 8 + x] = b->bitmap->pixels[size_t(y % b->bitmap->height) * b->bitmap->width + x % b->bitmap->width];
  return (HBRUSH)NewObject(std::move(o));
}

KW_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = ObjKind::Font;
  o->font = *lf;
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)NewObject(std::move(o));
}

KW_API HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

KW_API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (planes != 1) return nullptr;
  auto b = MakeBitmap(width, height, bitCount == 1 ? 1 : 32);
  if (!b) return nullptr;
  if (bits && bitCount == 1) {
    int stride = ((width + 15) / 16) * 2;  // monochrome rows are WORD aligned
    const BYTE* p = (const BYTE*)bits;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        b->pixels[size_t(y) * width + x] = (p[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
  } else if (bits && bitCount == 32) {
    std::memcpy(b->pixels.data(), bits, b->pixels.size() * 4);
    for (auto& px : b->pixels) px &= 0xFFFFFF;
  }
  return WrapBitmap(b);
}

KW_API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  Dc* d = DcOf(dc);
  int bits = 32;
  if (d && d->kind == DcKind::Memory) {
    GdiObject* sel = Object(d->s.bitmap, ObjKind::Bitmap);
    if (sel && sel->bitmap->bitsPixel == 1) bits = 1;
  }
  return WrapBitmap(MakeBitmap(width, height, bits));
}

namespace kw::gdi {
// Reads a packed DIB (header, colour table, bits) of 1, 4, 8, 24 or 32 bits
// into a bitmap. Every size is checked against `avail` bytes.
std::shared_ptr<Bitmap> DibToBitmap(const BITMAPINFO* info, const void* bits, size_t avail, size_t bitsAvail) {
  if (!info || avail < sizeof(BITMAPINFOHEADER)) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40 || h.biCompression != BI_RGB || h.biPlanes != 1) return nullptr;
  int w = h.biWidth, hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int bpp = h.biBitCount;
  if (w <= 0 || hh <= 0 || w > 8192 || hh > 8192) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
  size_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  if (colours > 256 || h.biSize + colours * 4 > avail) return nullptr;
  const RGBQUAD* table = (const RGBQUAD*)((const BYTE*)info + h.biSize);
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  if (stride * hh > bitsAvail) return nullptr;
  bool mono = bpp == 1 && colours == 2 && table[0].rgbRed == 0 && table[0].rgbGreen == 0 && table[0].rgbBlue == 0 &&
              table[1].rgbRed == 255 && table[1].rgbGreen == 255 && table[1].rgbBlue == 255;
  auto b = MakeBitmap(w, hh, mono ? 1 : 32);
  const BYTE* src = (const BYTE*)bits;
  for (int y = 0; y < hh; ++y) {
    const BYTE* row = src + stride * size_t(h.biHeight < 0 ? y : hh - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint32_t px = 0;
      if (bpp <= 8) {
        unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                                    : (row[x / 8] >> (7 - x % 8)) & 1;
        if (idx < colours) px = (uint32_t(table[idx].rgbRed) << 16) | (table[idx].rgbGreen << 8) | table[idx].rgbBlue;
      } else {
        const BYTE* p = row + x * (bpp / 8);
        px = (uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
      }
      b->pixels[size_t(y) * w + x] = px;
    }
  }
  return b;
}
}  // namespace kw::gdi

KW_API HBITMAP WINAPI CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                     const BITMAPINFO* info, UINT) {
  if (!header) return nullptr;
  if (!(init & CBM_INIT) || !bits || !info)
    return WrapBitmap(MakeBitmap(header->biWidth, header->biHeight < 0 ? -header->biHeight : header->biHeight, 32));
  return WrapBitmap(DibToBitmap(info, bits, SIZE_MAX / 2, SIZE_MAX / 2));
}

KW_API HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  int h = info->bmiHeader.biHeight;
  auto b = MakeBitmap(info->bmiHeader.biWidth, h < 0 ? -h : h, 32);
  if (!b) return nullptr;
  // The bits are the layer's own top-down rows (32 bits, 0x00RRGGBB).
  if (bits) *bits = b->pixels.data();
  return WrapBitmap(b);
}

KW_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries > 256) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = ObjKind::Palette;
  o->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return (HPALETTE)NewObject(std::move(o));
}
