// Colour translation objects: pixel values of one palette to pixel values of
// another. Without a palette handle a format has the engine's default: 1 bit
// black and white, 4 and 8 bits a grey ramp, 16 bits 5-5-5 bit fields, 24 and
// 32 bits blue in the low byte (the byte order of device-independent bitmaps).
#include <mutex>
#include <unordered_map>

#include "kw/engine_drawing.h"
#include "kw/hooks_engine.h"

namespace {

// A palette reduced to what translation needs: colors for indexed modes and masks for bit fields.
struct Pal {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colors;  // indexed: RGB, red low
  FLONG masks[3] = {0, 0, 0};
};

// table backs xo.pulXlate, so it lives exactly as long as the object handed out.
struct Xlate {
  XLATEOBJ xo;  // first: the object handed out is this member
  Pal src, dst;
  std::vector<ULONG> table;
};

std::mutex g_mu;
// Find expects g_mu to be held.
std::unordered_map<const XLATEOBJ*, Xlate*>* g_xlates = new std::unordered_map<const XLATEOBJ*, Xlate*>;

// A palette handle is queried, and a failed query fails creation; otherwise the format picks a
// default. The grey ramp spreads 0 to 255 evenly: at 4 bits, index 1 is 17, giving 0x111111.
bool PaletteOf(const kw::EngineColors& c, Pal* out) {
  if (c.palette) {
    kw::hooks::EnginePaletteInfo info;
    if (!kw::hooks::EnginePaletteQuery(c.palette, &info)) return false;
    out->mode = info.mode;
    out->colors = info.colors;
    for (int i = 0; i < 3; ++i) out->masks[i] = info.masks[i];
    return true;
  }
  switch (c.format) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP: {
      ULONG n = c.format == BMF_1BPP ? 2 : c.format == BMF_4BPP ? 16 : 256;
      out->mode = PAL_INDEXED;
      for (ULONG i = 0; i < n; ++i) {
        ULONG g = i * 255 / (n - 1);
        out->colors.push_back(g | (g << 8) | (g << 16));
      }
      return true;
    }
    case BMF_16BPP:
      out->mode = PAL_BITFIELDS;
      out->masks[0] = 0x7C00;
      out->masks[1] = 0x03E0;
      out->masks[2] = 0x001F;
      return true;
    default:
      out->mode = PAL_BGR;
      return true;
  }
}

// Counts trailing zero bits, which is the field's position: 0x03E0 gives 5, and 0 gives 0.
int Shift(FLONG m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}

// A channel of `bits` bits scaled to 8 bits and back.
ULONG Channel(ULONG v, FLONG mask) {
  if (!mask) return 0;
  // The field is shifted down and scaled to 0 to 255: mask 0x7C00 with value 0x7C00 gives 31 of
  // 31, so 255.
  FLONG m = mask >> Shift(mask);
  ULONG c = (v & mask) >> Shift(mask);
  return m ? c * 255 / m : 0;
}
// Inverse of Channel, rounding to nearest: 128 in mask 0x001F gives (3968+127)/255 = 16.
ULONG Field(ULONG c8, FLONG mask) {
  FLONG m = mask >> Shift(mask);
  return ((c8 * m + 127) / 255) << Shift(mask);
}

// Results are red in the low byte, then green, then blue; an index past the palette gives 0. BGR
// 0x123456 comes back as 0x563412.
ULONG ToRgb(const Pal& p, ULONG v) {
  switch (p.mode) {
    case PAL_INDEXED:
      return v < p.colors.size() ? p.colors[v] & 0xFFFFFF : 0;
    case PAL_BITFIELDS:
      return Channel(v, p.masks[0]) | (Channel(v, p.masks[1]) << 8) | (Channel(v, p.masks[2]) << 16);
    case PAL_RGB:
      return v & 0xFFFFFF;
    default:  // PAL_BGR
      return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
  }
}

// Uses squared distance in RGB; the first of equal distances wins, and an empty palette gives
// index 0.
ULONG Nearest(const std::vector<ULONG>& colors, ULONG rgb) {
  ULONG best = 0;
  long bestD = -1;
  for (size_t i = 0; i < colors.size(); ++i) {
    long dr = long(colors[i] & 0xFF) - long(rgb & 0xFF);
    long dg = long((colors[i] >> 8) & 0xFF) - long((rgb >> 8) & 0xFF);
    long db = long((colors[i] >> 16) & 0xFF) - long((rgb >> 16) & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = ULONG(i);
    }
  }
  return best;
}

// Inverse of ToRgb; indexed palettes take the nearest entry, so a round trip may change the value.
ULONG FromRgb(const Pal& p, ULONG rgb) {
  switch (p.mode) {
    case PAL_INDEXED:
      return Nearest(p.colors, rgb);
    case PAL_BITFIELDS:
      return Field(rgb & 0xFF, p.masks[0]) | Field((rgb >> 8) & 0xFF, p.masks[1]) |
             Field((rgb >> 16) & 0xFF, p.masks[2]);
    case PAL_RGB:
      return rgb & 0xFFFFFF;
    default:
      return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }
}

bool SamePalette(const Pal& a, const Pal& b) {
  return a.mode == b.mode && a.colors == b.colors && a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] &&
         a.masks[2] == b.masks[2];
}

Xlate* Find(const XLATEOBJ* pxlo) {
  auto it = g_xlates->find(pxlo);
  return it == g_xlates->end() ? nullptr : it->second;
}

}  // namespace

// Trivial objects pass values through, and table objects look them up, giving 0 past the table
// end. Others go through RGB on each call, and an object unknown here also passes values through.
KW_API ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  if (pxlo->flXlate & XO_TABLE) return pxlo->pulXlate && iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
  std::lock_guard<std::mutex> lock(g_mu);
  Xlate* x = Find(pxlo);
  if (!x) return iColor;
  return FromRgb(x->dst, ToRgb(x->src, iColor));
}

// Only indexed palettes have entries to report; with pPal null, this counts up to cPal without
// copying.
KW_API ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  std::lock_guard<std::mutex> lock(g_mu);
  Xlate* x = Find(pxlo);
  if (!x || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE)) return 0;
  const Pal& p = iPal == XO_SRCPALETTE ? x->src : x->dst;
  if (p.mode != PAL_INDEXED) return 0;
  ULONG n = 0;
  for (; n < cPal && n < p.colors.size(); ++n)
    if (pPal) pPal[n] = p.colors[n];
  return n;
}

namespace kw {

XLATEOBJ* EngineXlateCreate(const EngineColors& src, const EngineColors& dst) {
  auto* x = new Xlate{};
  if (!PaletteOf(src, &x->src) || !PaletteOf(dst, &x->dst)) {
    delete x;
    return nullptr;
  }
  x->xo.iUniq = 1;
  x->xo.iSrcType = USHORT(x->src.mode);
  x->xo.iDstType = USHORT(x->dst.mode);
  // Equal palettes translate trivially, and an indexed source is precomputed with one entry per
  // source colour. Any other pair is left with no flags and converted on each call by
  // XLATEOBJ_iXlate.
  if (SamePalette(x->src, x->dst)) {
    x->xo.flXlate = XO_TRIVIAL;
  } else if (x->src.mode == PAL_INDEXED) {
    for (ULONG c : x->src.colors) x->table.push_back(FromRgb(x->dst, c & 0xFFFFFF));
    x->xo.flXlate = XO_TABLE;
    x->xo.cEntries = ULONG(x->table.size());
    x->xo.pulXlate = x->table.data();
  }
  // Set from the requested format, so even a trivial translation to a 1-bit target is marked.
  if (dst.format == BMF_1BPP) x->xo.flXlate |= XO_TO_MONO;
  std::lock_guard<std::mutex> lock(g_mu);
  (*g_xlates)[&x->xo] = x;
  return &x->xo;
}

void EngineXlateDelete(XLATEOBJ* pxlo) {
  std::lock_guard<std::mutex> lock(g_mu);
  Xlate* x = Find(pxlo);
  if (!x) return;
  g_xlates->erase(pxlo);
  delete x;
}

// Without a registered object, the value is taken as already RGB and keeps its low 24 bits.
ULONG EngineXlateSourceRgb(const XLATEOBJ* pxlo, ULONG value) {
  std::lock_guard<std::mutex> lock(g_mu);
  Xlate* x = Find(pxlo);
  return x ? ToRgb(x->src, value) : value & 0xFFFFFF;
}

}  // namespace kw
