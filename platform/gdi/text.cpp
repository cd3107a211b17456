// Fonts and text. Faces are matched through the layer's own fontconfig
// configuration (platform/gdi/fonts.conf), so pictures do not depend on the
// machine's fonts; glyphs a face lacks (Japanese in a Western face) come from
// the configured Japanese face. Advances are whole pixels, as GDI gives them.
// Text is drawn with grey-level coverage blended over the target, which
// keeps small dialog text readable in pictures.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gdi/gdi_internal.h"

#ifndef KADU_FONTCONFIG_FILE
#define KADU_FONTCONFIG_FILE ""
#endif

namespace kw::gdi {
namespace {

// Recursive because Realize holds the lock while calling LayoutText, which takes it again.
std::recursive_mutex& FontLock() {
  static std::recursive_mutex m;
  return m;
}

// Built once: a file named by the environment wins over the built-in path and supplies the fonts;
// an empty path or a parse failure falls back to the system configuration.
FcConfig* Config() {
  static FcConfig* config = [] {
    FcConfig* c = FcConfigCreate();
    const char* file = getenv("KADU_FONTCONFIG_FILE");
    if (!file || !*file) file = KADU_FONTCONFIG_FILE;
    if (!*file || !FcConfigParseAndLoad(c, (const FcChar8*)file, FcTrue)) {
      // Without the project file: the system's fonts, still deterministic per machine.
      FcConfigDestroy(c);
      c = FcInitLoadConfigAndFonts();
    } else {
      FcConfigBuildFonts(c);
    }
    return c;
  }();
  return config;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// Converts a null-terminated UTF-16 string to UTF-8, each 16-bit unit on its own into one to three
// bytes: U+00E9 gives C3 A9, U+3042 gives E3 81 82.
std::string Utf8(const WCHAR* s) {
  std::string out;
  for (int i = 0; s[i]; ++i) {
    unsigned c = s[i];
    if (c < 0x80) out += char(c);
    else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
    else { out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
  }
  return out;
}

struct Face {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
};

// A face for a family, weight and slant; cached for the process.
Face* MatchFace(const std::string& family, int weight, bool italic) {
  // Faces live to the end of the process; the table is never destroyed, so
  // they stay reachable (no teardown order to get wrong at exit).
  static auto& cache = *new std::map<std::tuple<std::string, int, bool>, Face*>;
  auto key = std::make_tuple(family, weight, italic);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FcPattern* pat = FcPatternCreate();
  // An empty family asks for sans-serif; weights of 600 and up request bold and anything below
  // regular, so 500 and 0 both match a regular face.
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)(family.empty() ? "sans-serif" : family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pat, FC_WIDTH, FC_WIDTH_NORMAL);
  FcConfigSubstitute(Config(), pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(Config(), pat, &res);
  FcPatternDestroy(pat);
  Face* face = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FT_Face ft = nullptr;
    if (FT_New_Face(Library(), (const char*)file, index, &ft) == 0) {
      face = new Face;
      face->ft = ft;
      face->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
    }
  }
  if (match) FcPatternDestroy(match);
  // A failed match is cached as null too, so fontconfig is not asked again for the same key.
  cache[key] = face;
  return face;
}

// Makes a scaled font of px pixels per em; the angle is unused because DrawGlyphs rotates when it
// draws.
cairo_scaled_font_t* Scaled(Face* f, double px, double angle) {
  cairo_matrix_t fm, ctm;
  cairo_matrix_init_scale(&fm, px, px);
  cairo_matrix_init_identity(&ctm);
  (void)angle;
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
  // Hinted metrics round glyph advances to whole pixels, and grey antialiasing gives the coverage
  // DrawGlyphs blends.
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_scaled_font_t* s = cairo_scaled_font_create(f->cairo, &fm, &ctm, o);
  cairo_font_options_destroy(o);
  return s;
}

}  // namespace

RealFont* Realize(const LOGFONTW& lf) {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  // Realized fonts are cached by family, height, weight, italic flag, escapement and underline;
  // other LOGFONT fields do not change the result.
  static auto& cache = *new std::map<std::tuple<std::string, LONG, LONG, BYTE, LONG, BYTE>, RealFont*>;
  std::string family = Utf8(lf.lfFaceName);
  auto key = std::make_tuple(family, lf.lfHeight, lf.lfWeight, lf.lfItalic, lf.lfEscapement, lf.lfUnderline);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Face* face = MatchFace(family, lf.lfWeight, lf.lfItalic != 0);
  // A family with no face falls back to regular sans-serif; the Japanese face is matched
  // separately for glyphs the primary lacks.
  if (!face) face = MatchFace("sans-serif", FW_NORMAL, false);
  Face* fallback = MatchFace("IPAGothic", lf.lfWeight, false);
  auto* rf = new RealFont;
  if (face) {
    // A negative height is the em size (-16 gives 16 pixels), zero means 12, and a positive height
    // leaves 0 here so the em is derived from the cell below.
    double em = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight == 0 ? 12 : 0;
    if (em == 0) {
      // A positive height is the cell height: ascent plus descent.
      FT_Face ft = face->ft;
      // Cell height per em in design units: ascender 1854, descender -434 and 2048 units per em
      // give about 1.117, so a height of 16 becomes an em of about 14.3.
      double cell = double(ft->ascender - ft->descender) / ft->units_per_EM;
      em = lf.lfHeight / (cell > 0 ? cell : 1);
    }
    em = std::min(em, 2000.0);
    rf->primary = Scaled(face, em, 0);
    if (fallback && fallback != face) rf->fallback = Scaled(fallback, em, 0);
    cairo_font_extents_t e;
    cairo_scaled_font_extents(rf->primary, &e);
    rf->ascent = int(std::ceil(e.ascent));
    rf->descent = int(std::ceil(e.descent));
    // Internal leading is the part of the cell above the em, never negative: ascent 15 plus
    // descent 4 at em 16 gives 3.
    rf->internalLeading = std::max(0, rf->ascent + rf->descent - int(std::lround(em)));
    rf->maxCharWidth = int(std::ceil(e.max_x_advance));
  }
  // Escapement is in tenths of a degree; 900 gives pi/2 radians.
  rf->angle = lf.lfEscapement * M_PI / 1800.0;
  rf->underline = lf.lfUnderline != 0;
  cache[key] = rf;
  if (rf->primary) {
    std::vector<PlacedGlyph> g;
    static const WCHAR sample[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int w = LayoutText(rf, sample, 52, &g);
    // The sample has 52 letters, so this rounds the mean advance: a width of 364 gives 364/26 =
    // 14, then (14+1)/2 = 7.
    rf->aveCharWidth = (w / 26 + 1) / 2;
  }
  return rf;
}

int LayoutText(RealFont* f, const WCHAR* text, int count, std::vector<PlacedGlyph>* out) {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  out->clear();
  if (!f || !f->primary) return 0;
  // The FreeType faces are taken from cairo for character lookup and handed back at the end in
  // reverse order.
  FT_Face prim = cairo_ft_scaled_font_lock_face(f->primary);
  FT_Face fb = f->fallback ? cairo_ft_scaled_font_lock_face(f->fallback) : nullptr;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    unsigned long c = text[i];
    // A high surrogate followed by a low one becomes one code point, e.g. D83D DE00 gives U+1F600,
    // and the second unit is consumed.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c == '\r' || c == '\n') continue;
    cairo_scaled_font_t* use = f->primary;
    unsigned long idx = prim ? FT_Get_Char_Index(prim, c) : 0;
    // A character missing from the primary face comes from the fallback if it has it; otherwise
    // glyph index 0 of the primary is placed.
    if (!idx && fb) {
      unsigned long j = FT_Get_Char_Index(fb, c);
      if (j) {
        idx = j;
        use = f->fallback;
      }
    }
    cairo_glyph_t g{idx, 0, 0};
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(use, &g, 1, &e);
    out->push_back(PlacedGlyph{use, idx, x});
    // Each advance is rounded before it is added, so every glyph starts at a whole pixel and the
    // returned width is their sum.
    x += int(std::lround(e.x_advance));
  }
  if (fb) cairo_ft_scaled_font_unlock_face(f->fallback);
  if (prim) cairo_ft_scaled_font_unlock_face(f->primary);
  return x;
}

namespace {

// Realizes the DC's selected font on every call; Realize's cache turns repeats into a lookup.
RealFont* DcFont(Dc* dc) {
  GdiObject* o = Object(dc->s.font, ObjKind::Font);
  return o ? Realize(o->font) : nullptr;
}

// Draws glyphs with their baseline origin at device (bx, by), rotated by the font's angle.
void DrawGlyphs(Dc* dc, RealFont* f, const std::vector<PlacedGlyph>& glyphs, int width, double bx, double by) {
  Bitmap* t = Target(dc);
  if (!t || glyphs.empty()) return;
  // The four corners of the text cell (ascent above and descent below the baseline) are rotated
  // about (bx, by); their bounds plus 2 pixels size the mask.
  double c = std::cos(f->angle), s = std::sin(f->angle);
  double pts[4][2] = {{0, double(-f->ascent)}, {double(width), double(-f->ascent)}, {0, double(f->descent)},
                      {double(width), double(f->descent)}};
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (auto& p : pts) {
    double x = bx + p[0] * c + p[1] * s, y = by - p[0] * s + p[1] * c;
    minx = std::min(minx, x); maxx = std::max(maxx, x);
    miny = std::min(miny, y); maxy = std::max(maxy, y);
  }
  RECT box{int(std::floor(minx)) - 2, int(std::floor(miny)) - 2, int(std::ceil(maxx)) + 2, int(std::ceil(maxy)) + 2};
  int w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(mask);
  // The mask origin is the baseline origin; rotating by minus the angle turns text
  // counter-clockwise on screen, where y points down.
  cairo_translate(cr, bx - box.left, by - box.top);
  cairo_rotate(cr, -f->angle);
  for (const PlacedGlyph& g : glyphs) {
    cairo_set_scaled_font(cr, g.font);
    cairo_glyph_t cg{g.index, double(g.x), 0};
    cairo_show_glyphs(cr, &cg, 1);
  }
  if (f->underline) {
    cairo_rectangle(cr, 0, 1, width, 1);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const unsigned char* m = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  uint32_t col = Pix(dc->s.textColour);
  // Grey blending is used only for plain copy onto colour targets; other raster operations and
  // 1-bit targets treat coverage of 128 and up as solid, and 1-bit targets get white for any
  // non-zero text colour.
  bool blend = dc->s.rop2 == R2_COPYPEN && t->bitsPixel != 1;
  for (const RECT& r : ClipRects(dc, box)) {
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = t->row(y);
      const unsigned char* mr = m + size_t(y - box.top) * stride;
      for (int x = r.left; x < r.right; ++x) {
        unsigned a = mr[x - box.left];
        if (!a) continue;
        if (!blend) {
          if (a >= 128) row[x] = t->bitsPixel == 1 ? (col ? 0xFFFFFF : 0) : Rop2(dc->s.rop2, col, row[x]);
          continue;
        }
        uint32_t d = row[x], v = 0;
        // Blends the three colour bytes with rounding: coverage 128 of black over 255 gives
        // (255*127 + 127)/255 = 127; the top byte of the result is zero.
        for (int sh = 0; sh <= 16; sh += 8) {
          unsigned dc8 = (d >> sh) & 0xFF, sc8 = (col >> sh) & 0xFF;
          v |= ((dc8 * (255 - a) + sc8 * a + 127) / 255) << sh;
        }
        row[x] = v;
      }
    }
  }
  cairo_surface_destroy(mask);
}

}  // namespace
}  // namespace kw::gdi

using namespace kw::gdi;

KW_API BOOL WINAPI GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, LPSIZE size) {
  Dc* dc = DcOf(h);
  if (!dc || !size || count < 0 || (count && !text)) return FALSE;
  RealFont* f = DcFont(dc);
  std::vector<PlacedGlyph> g;
  size->cx = LayoutText(f, text, count, &g);
  size->cy = f ? f->ascent + f->descent : 0;
  return TRUE;
}

KW_API BOOL WINAPI GetTextMetricsW(HDC h, LPTEXTMETRICW tm) {
  Dc* dc = DcOf(h);
  if (!dc || !tm) return FALSE;
  RealFont* f = DcFont(dc);
  *tm = TEXTMETRICW{};
  if (!f) return FALSE;
  GdiObject* o = Object(dc->s.font, ObjKind::Font);
  tm->tmAscent = f->ascent;
  tm->tmDescent = f->descent;
  tm->tmHeight = f->ascent + f->descent;
  tm->tmInternalLeading = f->internalLeading;
  tm->tmAveCharWidth = f->aveCharWidth;
  tm->tmMaxCharWidth = f->maxCharWidth;
  tm->tmWeight = o && o->font.lfWeight ? o->font.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = u'?';
  tm->tmBreakChar = u' ';
  tm->tmItalic = o ? o->font.lfItalic : 0;
  tm->tmCharSet = o ? o->font.lfCharSet : 0;
  return TRUE;
}

KW_API BOOL WINAPI ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                               const INT*) {
  Dc* dc = DcOf(h);
  if (!dc) return FALSE;
  if (!Target(dc)) return TRUE;
  RealFont* f = DcFont(dc);
  std::vector<PlacedGlyph> glyphs;
  int width = text ? LayoutText(f, text, int(count), &glyphs) : 0;
  int ascent = f ? f->ascent : 0, descent = f ? f->descent : 0;
  POINT ref = ToDevice(dc, x, y);
  double bx = ref.x, by = ref.y;
  // Masking with TA_BASELINE and TA_CENTER picks the vertical and horizontal alignment, since each
  // value contains the other flags of its group.
  UINT va = dc->s.textAlign & TA_BASELINE, ha = dc->s.textAlign & TA_CENTER;
  double c = f ? std::cos(f->angle) : 1, s = f ? std::sin(f->angle) : 0;
  // Moves the reference point to the left end of the baseline: centred text 40 wide moves 20 left,
  // top-aligned text moves down by the ascent; the shift is rotated with the text.
  double dx = ha == TA_CENTER ? -width / 2.0 : ha == TA_RIGHT ? -width : 0;
  double dy = va == TA_BASELINE ? 0 : va == TA_BOTTOM ? -descent : ascent;
  bx += dx * c + dy * s;
  by += -dx * s + dy * c;
  int saved = 0;
  if (rc && (options & ETO_CLIPPED)) {
    saved = SaveDC(h);
    IntersectClipRect(h, rc->left, rc->top, rc->right, rc->bottom);
  }
  if (rc && (options & ETO_OPAQUE)) {
    HBRUSH b = CreateSolidBrush(dc->s.bkColour);
    FillRect(h, rc, b);
    DeleteObject(b);
  } else if (dc->s.bkMode == OPAQUE && f && f->angle == 0 && width > 0) {
    POINT o = ToDevice(dc, 0, 0);
    RECT cell{int(bx) - o.x, int(by) - ascent - o.y, int(bx) + width - o.x, int(by) + descent - o.y};
    HBRUSH b = CreateSolidBrush(dc->s.bkColour);
    FillRect(h, &cell, b);
    DeleteObject(b);
  }
  if (f) DrawGlyphs(dc, f, glyphs, width, bx, by);
  if (saved) RestoreDC(h, saved);
  return TRUE;
}

KW_API BOOL WINAPI TextOutW(HDC h, int x, int y, LPCWSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutW(h, x, y, 0, nullptr, text, UINT(count), nullptr);
}

namespace {

// Removes '&' prefixes ("&&" stands for one '&').
std::u16string StripPrefix(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An '&' makes the next character literal and is itself dropped, as is a trailing '&': "Save
    // &As && Exit&" gives "Save As & Exit".
    if (s[i] == u'&' && i + 1 < s.size()) {
      out += s[++i];
      continue;
    }
    if (s[i] != u'&') out += s[i];
  }
  return out;
}

int Width(HDC h, const std::u16string& s) {
  SIZE sz{};
  GetTextExtentPoint32W(h, s.data(), int(s.size()), &sz);
  return sz.cx;
}

std::vector<std::u16string> BreakLines(HDC h, const std::u16string& text, UINT format, int maxWidth) {
  std::vector<std::u16string> lines;
  std::u16string cur;
  auto flush = [&] { lines.push_back(cur); cur.clear(); };
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size()) break;
    WCHAR ch = text[i];
    // Without DT_SINGLELINE, CR, LF and CRLF each end a line; with it they stay in the text and
    // layout skips them.
    if (!(format & DT_SINGLELINE) && (ch == u'\n' || ch == u'\r')) {
      if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      flush();
      continue;
    }
    cur += ch;
    // Width is remeasured after each character; a one-character line is never split, even when it
    // alone is wider than maxWidth.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && Width(h, cur) > maxWidth && cur.size() > 1) {
      // Break at the last space (or, for text without spaces such as
      // Japanese, before the character that overflowed).
      size_t sp = cur.find_last_of(u' ');
      std::u16string rest;
      // Splitting at a space drops the space; a space at position 0 is not used, and the last
      // character moves to the next line instead.
      if (sp != std::u16string::npos && sp > 0) {
        rest = cur.substr(sp + 1);
        cur.resize(sp);
      } else {
        rest = cur.substr(cur.size() - 1);
        cur.pop_back();
      }
      flush();
      cur = rest;
    }
  }
  // The last line is always added, so empty text gives one empty line and text ending in a line
  // break gives a trailing empty one.
  lines.push_back(cur);
  return lines;
}

}  // namespace

KW_API int WINAPI DrawTextW(HDC h, LPCWSTR text, int count, LPRECT rc, UINT format) {
  Dc* dc = DcOf(h);
  if (!dc || !rc || !text) return 0;
  std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
  if (!(format & DT_NOPREFIX)) s = StripPrefix(s);
  TEXTMETRICW tm;
  GetTextMetricsW(h, &tm);
  int lineH = tm.tmHeight;
  auto lines = BreakLines(h, s, format, rc->right - rc->left);
  int total = lineH * int(lines.size());
  // DT_CALCRECT only measures: rc becomes the widest line by the total height, e.g. three 16-pixel
  // lines put the bottom 48 below the top, and nothing is drawn.
  if (format & DT_CALCRECT) {
    int w = 0;
    for (auto& l : lines) w = std::max(w, Width(h, l));
    rc->right = rc->left + w;
    rc->bottom = rc->top + total;
    return total;
  }
  int y = rc->top;
  if (format & DT_SINGLELINE) {
    // Vertical placement applies only to single-line text: a 30-pixel box with 16-pixel lines
    // starts at top + 7.
    if (format & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineH) / 2;
    else if (format & DT_BOTTOM) y = rc->bottom - lineH;
  }
  int saved = 0;
  if (!(format & DT_NOCLIP)) {
    saved = SaveDC(h);
    IntersectClipRect(h, rc->left, rc->top, rc->right, rc->bottom);
  }
  // Lines are placed by their top-left cell corner, so alignment is forced to TA_LEFT|TA_TOP and
  // restored afterwards.
  UINT oldAlign = SetTextAlign(h, TA_LEFT | TA_TOP);
  for (auto& l : lines) {
    int w = Width(h, l);
    int x = (format & DT_CENTER) ? rc->left + (rc->right - rc->left - w) / 2
            : (format & DT_RIGHT) ? rc->right - w : rc->left;
    TextOutW(h, x, y, l.data(), int(l.size()));
    y += lineH;
  }
  SetTextAlign(h, oldAlign);
  if (saved) RestoreDC(h, saved);
  return total;
}
