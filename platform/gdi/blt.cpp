// Block transfers with ternary raster operations (pattern, source,
// destination), colour conversion between monochrome and colour bitmaps as
// GDI does it, and the rectangle fills built on them.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"

namespace kw::gdi {
namespace {

// The ROP3 code is the truth table over the bits of P (0xF0), S (0xCC) and D (0xAA).
uint32_t Rop3(BYTE code, uint32_t p, uint32_t s, uint32_t d) {
  // Common codes take shortcuts; 0x55 inverts the destination, and 0xFF sets all 24 colour bits.
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x5A: return p ^ d;
    default: break;
  }
  // Each set bit i is a minterm: bit 2 of i picks P or ~P, bit 1 picks S or ~S, and bit 0 picks D
  // or ~D. For 0xC0, bits 6 and 7 give P&S&~D | P&S&D, which is P&S. The mask drops the high byte
  // that the complements set.
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1 << i))) continue;
    uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= term;
  }
  return r & 0xFFFFFF;
}

// Compares the code's bits where S is 1 with those where S is 0; if they are equal, S cannot
// change the result. SRCCOPY 0xCC gives 0x33 against 0x00, so it uses a source; PATCOPY 0xF0 gives
// 0x30 against 0x30, so it does not.
bool UsesSource(BYTE code) { return ((code >> 2) & 0x33) != (code & 0x33); }
// Same test for P: 0xF0 gives 0x0F against 0x00 and uses a pattern, while 0xCC gives 0x0C on both
// sides and does not.
bool UsesPattern(BYTE code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

}  // namespace

// Source pixel as seen by the destination: monochrome to colour takes the
// destination's text (0) and background (1) colours; colour to monochrome
// gives 1 where the source equals the source DC's background colour.
static uint32_t Convert(Dc* src, Bitmap* sb, Dc* dst, Bitmap* db, uint32_t v) {
  if (sb->bitsPixel == 1 && db->bitsPixel != 1) return v ? Pix(dst->s.bkColour) : Pix(dst->s.textColour);
  if (sb->bitsPixel != 1 && db->bitsPixel == 1) return v == Pix(src->s.bkColour) ? 0xFFFFFF : 0;
  return v;
}

// A negative width or height mirrors the source, and sw or sh of 0 means the destination size.
bool Blt(Dc* dst, int x, int y, int w, int h, Dc* src, int sx, int sy, int sw, int sh, DWORD rop) {
  Bitmap* db = Target(dst);
  if (!db) return dst != nullptr;  // nothing drawable (a printer DC draws elsewhere)
  // The ROP3 code sits in bits 16 to 23 of rop.
  BYTE code = BYTE(rop >> 16);
  Bitmap* sb = nullptr;
  POINT so{0, 0};
  std::vector<uint32_t> copy;
  if (UsesSource(code)) {
    sb = Target(src);
    if (!sb) return false;
    so = ToDevice(src, sx, sy);
    // Reading from this snapshot means pixels already written are not read back when source and
    // destination overlap.
    copy = sb->pixels;  // the source may be the destination
  }
  GdiObject* brush = UsesPattern(code) ? Object(dst->s.brush, ObjKind::Brush) : nullptr;
  // A missing or hollow brush leaves the pattern value at 0.
  if (UsesPattern(code) && (!brush || brush->brushStyle == BS_NULL)) brush = nullptr;
  bool flipX = w < 0, flipY = h < 0;
  int aw = std::abs(w), ah = std::abs(h);
  POINT d = ToDevice(dst, flipX ? x - aw : x, flipY ? y - ah : y);
  // Empty areas succeed without drawing.
  if (aw == 0 || ah == 0) return true;
  if (sw == 0) sw = aw;
  if (sh == 0) sh = ah;
  for (const RECT& c : ClipRects(dst, RECT{d.x, d.y, d.x + aw, d.y + ah})) {
    for (int py = c.top; py < c.bottom; ++py) {
      uint32_t* row = db->row(py);
      for (int px = c.left; px < c.right; ++px) {
        uint32_t s = 0;
        if (sb) {
          int rx = px - d.x, ry = py - d.y;
          if (flipX) rx = aw - 1 - rx;
          if (flipY) ry = ah - 1 - ry;
          // Destination offsets scale to source offsets: with aw 200 and sw 100, rx 150 maps to
          // 75. A pixel whose source falls outside the source bitmap is left unchanged.
          int qx = so.x + int((long long)rx * std::abs(sw) / aw), qy = so.y + int((long long)ry * std::abs(sh) / ah);
          if (qx < 0 || qy < 0 || qx >= sb->width || qy >= sb->height) continue;
          s = Convert(src, sb, dst, db, copy[size_t(qy) * sb->width + qx]);
        }
        uint32_t p = brush ? BrushPixel(dst, brush, px, py) : 0;
        uint32_t v = Rop3(code, p, s, row[px]);
        // A monochrome target keeps only 0xFFFFFF; any other result becomes 0.
        if (db->bitsPixel == 1) v = v == 0 ? 0 : (v == 0xFFFFFF ? 0xFFFFFF : 0);
        row[px] = v;
      }
    }
  }
  return true;
}

}  // namespace kw::gdi

using namespace kw::gdi;

KW_API BOOL WINAPI BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  Dc* d = DcOf(dst);
  if (!d) return FALSE;
  return Blt(d, x, y, w, h, DcOf(src), sx, sy, w, h, rop) ? TRUE : FALSE;
}

KW_API BOOL WINAPI StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  Dc* d = DcOf(dst);
  // A zero source size is refused here, while BitBlt and PatBlt pass the destination size instead.
  if (!d || sw == 0 || sh == 0) return FALSE;
  return Blt(d, x, y, w, h, DcOf(src), sx, sy, sw, sh, rop) ? TRUE : FALSE;
}

KW_API BOOL WINAPI PatBlt(HDC dst, int x, int y, int w, int h, DWORD rop) {
  Dc* d = DcOf(dst);
  if (!d) return FALSE;
  // Blt reads only the code byte, which the mask keeps.
  return Blt(d, x, y, w, h, nullptr, 0, 0, w, h, rop & 0x00FF00FFu) ? TRUE : FALSE;
}

KW_API int WINAPI FillRect(HDC h, const RECT* rc, HBRUSH brush) {
  Dc* dc = DcOf(h);
  if (!dc || !rc) return 0;
  // A system colour index + 1 stands for that colour's brush.
  if ((uintptr_t)brush <= 31) brush = GetSysColorBrush(int((uintptr_t)brush) - 1);
  // A handle that is not a brush object, including a failed system colour lookup, fills nothing
  // and returns 0.
  if (!Object(brush, ObjKind::Brush)) return 0;
  // The brush is selected only for the PATCOPY fill, and the old one is restored afterwards.
  HGDIOBJ old = SelectObject(h, brush);
  PatBlt(h, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, PATCOPY);
  SelectObject(h, old);
  return 1;
}

KW_API int WINAPI FrameRect(HDC h, const RECT* rc, HBRUSH brush) {
  if (!rc || rc->right <= rc->left || rc->bottom <= rc->top) return 0;
  // Top, bottom, left and right strips one pixel wide; the corners are painted twice, which gives
  // the same pixels under PATCOPY.
  RECT s[4] = {{rc->left, rc->top, rc->right, rc->top + 1},
               {rc->left, rc->bottom - 1, rc->right, rc->bottom},
               {rc->left, rc->top, rc->left + 1, rc->bottom},
               {rc->right - 1, rc->top, rc->right, rc->bottom}};
  // Stops and returns 0 at the first strip that fails.
  for (auto& r : s)
    if (!FillRect(h, &r, brush)) return 0;
  return 1;
}

KW_API BOOL WINAPI InvertRect(HDC h, const RECT* rc) {
  if (!rc) return FALSE;
  // DSTINVERT uses neither pattern nor source, so only the DC's clip limits it.
  return PatBlt(h, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, DSTINVERT);
}

KW_API int WINAPI StretchDIBits(HDC h, int x, int y, int w, int hh, int sx, int sy, int sw, int sh, const void* bits,
                                const BITMAPINFO* info, UINT, DWORD rop) {
  auto bmp = DibToBitmap(info, bits, SIZE_MAX / 2, SIZE_MAX / 2);
  if (!bmp) return 0;
  HBITMAP hb = WrapBitmap(bmp);
  HDC mem = CreateCompatibleDC(h);
  HGDIOBJ old = SelectObject(mem, hb);
  // DIB source rows count from the bottom.
  int top = bmp->height - sy - sh;
  // With height 100, sy 10 and sh 20, top is 70, so rows 70 to 89 counted from the top are read.
  BOOL ok = StretchBlt(h, x, y, w, hh, mem, sx, top, sw, sh, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(hb);
  // Success reports sh lines, and failure reports 0.
  return ok ? sh : 0;
}

KW_API int WINAPI GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT) {
  GdiObject* o = Object(bitmap, ObjKind::Bitmap);
  if (!o || !info) return 0;
  Bitmap& b = *o->bitmap;
  // Without a buffer, only the header is filled, always describing 32-bit BI_RGB, and 1 is
  // returned.
  if (!bits) {
    info->bmiHeader.biWidth = b.width;
    info->bmiHeader.biHeight = b.height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 32;
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biSizeImage = DWORD(b.width) * b.height * 4;
    return 1;
  }
  // Rows are copied only as 32-bit pixels.
  if (info->bmiHeader.biBitCount != 32) return 0;
  UINT done = 0;
  // Output row i is bitmap row height-1-(start+i): with height 10 and start 0, the first output
  // row is the bottom row. Copying stops at the bitmap's top, and the count copied is returned.
  for (UINT i = 0; i < lines && start + i < UINT(b.height); ++i, ++done) {
    // Bottom-up rows of 32 bits.
    const uint32_t* src = b.row(b.height - 1 - int(start + i));
    std::copy(src, src + b.width, (uint32_t*)bits + size_t(i) * b.width);
  }
  return int(done);
}
