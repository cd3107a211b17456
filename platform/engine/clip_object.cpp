// Clip objects: a region held as a cairo region, its rectangles enumerated
// in batches the way drivers ask for them. Drivers may also build CLIPOBJs of
// their own on the stack; those are never looked into beyond the record.
#include <cairo.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "kw/engine_drawing.h"

namespace {

// Engine bookkeeping for each CLIPOBJ made by EngCreateClip; driver-built CLIPOBJs have no entry
// and are handled from their own fields.
struct ClipState {
  cairo_region_t* region = nullptr;  // null: trivial
  std::vector<RECTL> pending;        // rectangles of the running enumeration
  // Index into pending of the first rectangle not yet handed out by CLIPOBJ_bEnum.
  size_t next = 0;
  ULONG limit = 0;                   // at most this many per enumeration (0: all)
};

// Guards g_clips and every ClipState in it; Find expects the caller to hold it.
std::mutex g_mu;
std::unordered_map<const CLIPOBJ*, ClipState>* g_clips = new std::unordered_map<const CLIPOBJ*, ClipState>;

ClipState* Find(const CLIPOBJ* pco) {
  auto it = g_clips->find(pco);
  return it == g_clips->end() ? nullptr : &it->second;
}

// Cairo keeps origin and size, while RECTL keeps exclusive right and bottom, so {x 2, y 3, w 4, h
// 5} becomes {2, 3, 6, 8}.
RECTL ToRectl(const cairo_rectangle_int_t& r) { return RECTL{r.x, r.y, r.x + r.width, r.y + r.height}; }

// Clamps r to c in place and reports whether anything is left; r is overwritten even when the
// result is empty.
bool Intersect(RECTL* r, const RECTL& c) {
  r->left = std::max(r->left, c.left);
  r->top = std::max(r->top, c.top);
  r->right = std::min(r->right, c.right);
  r->bottom = std::min(r->bottom, c.bottom);
  return r->left < r->right && r->top < r->bottom;
}

// The caller must ensure s.region is non-null.
std::vector<RECTL> RegionRects(const ClipState& s) {
  std::vector<RECTL> out;
  int n = cairo_region_num_rectangles(s.region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(s.region, i, &r);
    out.push_back(ToRectl(r));
  }
  return out;
}

// Rectangles of the clip inside its bounds, in the order asked for.
std::vector<RECTL> Ordered(const CLIPOBJ* pco, const ClipState& s, ULONG dir) {
  std::vector<RECTL> out;
  // A trivial clip enumerates as the single bounds rectangle.
  if (!s.region) {
    out.push_back(pco->rclBounds);
  } else {
    for (RECTL r : RegionRects(s))
      if (Intersect(&r, pco->rclBounds)) out.push_back(r);
  }
  // Up directions list the lowest rows first (larger top first), and left directions the rightmost
  // first; stable_sort keeps cairo's order among equal keys. For CD_LEFTUP, rectangles at tops 0
  // and 10 come out as 10, then 0.
  bool up = dir == CD_RIGHTUP || dir == CD_LEFTUP, left = dir == CD_LEFTDOWN || dir == CD_LEFTUP;
  std::stable_sort(out.begin(), out.end(), [&](const RECTL& a, const RECTL& b) {
    if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
    return left ? a.left > b.left : a.left < b.left;
  });
  return out;
}

}  // namespace

// A new clip is trivial and has no region until EngineClipSetRegion gives it one.
KW_API CLIPOBJ* APIENTRY EngCreateClip(void) {
  auto* pco = new CLIPOBJ{};
  pco->iDComplexity = DC_TRIVIAL;
  pco->iFComplexity = FC_RECT;
  pco->iMode = TC_RECTANGLES;
  std::lock_guard<std::mutex> lock(g_mu);
  (*g_clips)[pco] = ClipState{};
  return pco;
}

KW_API VOID APIENTRY EngDeleteClip(CLIPOBJ* pco) {
  if (!pco) return;
  std::lock_guard<std::mutex> lock(g_mu);
  ClipState* s = Find(pco);
  // Only engine-made clips are freed; a driver's own record is left untouched.
  if (!s) return;
  if (s->region) cairo_region_destroy(s->region);
  g_clips->erase(pco);
  delete pco;
}

// The BOOL argument is not read, and only CT_RECTANGLES enumeration is handled; anything else
// returns 0.
KW_API ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG iType, ULONG iDirection, ULONG cLimit) {
  if (!pco || iType != CT_RECTANGLES) return 0;
  std::lock_guard<std::mutex> lock(g_mu);
  ClipState* s = Find(pco);
  if (!s) {
    // A driver's own record: its bounds are its one rectangle.
    return pco->iDComplexity == DC_COMPLEX ? 0 : 1;
  }
  // Each start recomputes the list from the current region and bounds, and rewinds the cursor.
  s->pending = Ordered(pco, *s, iDirection);
  s->next = 0;
  s->limit = cLimit;
  // With cLimit 4, ten rectangles return 0xFFFFFFFF instead of a count, while three return 3.
  if (cLimit && s->pending.size() > cLimit) return 0xFFFFFFFFu;
  return ULONG(s->pending.size());
}

KW_API BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (!pco || !pul || cj < sizeof(ENUMRECTS)) return FALSE;
  auto* er = reinterpret_cast<ENUMRECTS*>(pul);
  // Counts the whole RECTLs that fit after the c field; the size check above makes room at least
  // one.
  size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  std::lock_guard<std::mutex> lock(g_mu);
  ClipState* s = Find(pco);
  if (!s) {
    er->c = 1;
    er->arcl[0] = pco->rclBounds;
    // A driver's own record yields its bounds once, and FALSE says no batches follow.
    return FALSE;
  }
  // The cLimit given at the start caps every batch, even when the buffer has more room.
  if (s->limit && room > s->limit) room = s->limit;
  size_t n = std::min(room, s->pending.size() - s->next);
  for (size_t i = 0; i < n; ++i) er->arcl[i] = s->pending[s->next + i];
  er->c = ULONG(n);
  s->next += n;
  // TRUE tells the driver to call again for the rest; the final batch returns FALSE.
  return s->next < s->pending.size() ? TRUE : FALSE;
}

namespace kw {

// Empty or inverted rectangles are dropped, and the region's extents become rclBounds. If all are
// dropped, the region has zero rectangles, so the clip becomes DC_RECT over empty bounds and
// EngineClipPieces lets nothing through.
bool EngineClipSetRegion(CLIPOBJ* pco, const RECTL* rects, size_t count) {
  std::lock_guard<std::mutex> lock(g_mu);
  ClipState* s = Find(pco);
  if (!s) return false;
  if (s->region) cairo_region_destroy(s->region);
  s->region = nullptr;
  // Any running enumeration is dropped, since its rectangles came from the old region.
  s->pending.clear();
  // No rectangles means no clipping: the clip turns trivial and its bounds are left as they were.
  if (count == 0) {
    pco->iDComplexity = DC_TRIVIAL;
    pco->iFComplexity = FC_RECT;
    return true;
  }
  std::vector<cairo_rectangle_int_t> rs;
  for (size_t i = 0; i < count; ++i) {
    const RECTL& r = rects[i];
    if (r.right > r.left && r.bottom > r.top) rs.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  s->region = cairo_region_create_rectangles(rs.data(), int(rs.size()));
  cairo_rectangle_int_t b;
  cairo_region_get_extents(s->region, &b);
  pco->rclBounds = ToRectl(b);
  int n = cairo_region_num_rectangles(s->region);
  // One rectangle gives DC_RECT; for the fill complexity, two to four give FC_RECT4 and more give
  // FC_COMPLEX.
  pco->iDComplexity = n <= 1 ? DC_RECT : DC_COMPLEX;
  pco->iFComplexity = n <= 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
  return true;
}

// Returns the region's rectangles unclipped by rclBounds, and an empty list both for a trivial
// clip and for a pointer not made here.
std::vector<RECTL> EngineClipRectangles(const CLIPOBJ* pco) {
  std::lock_guard<std::mutex> lock(g_mu);
  const ClipState* s = Find(pco);
  if (!s || !s->region) return {};
  return RegionRects(*s);
}

// Splits within into the parts the clip lets through. For a DC_RECT clip with bounds
// {50,50,200,200} and within {0,0,100,100}, the result is the one piece {50,50,100,100}; a
// non-trivial driver record falls back to the same bounds intersection.
std::vector<RECTL> EngineClipPieces(const CLIPOBJ* pco, const RECTL& within) {
  std::vector<RECTL> out;
  RECTL all = within;
  // Null or trivial clips pass within whole, unless it is empty.
  if (!pco || pco->iDComplexity == DC_TRIVIAL) {
    if (all.left < all.right && all.top < all.bottom) out.push_back(all);
    return out;
  }
  if (!Intersect(&all, pco->rclBounds)) return out;
  if (pco->iDComplexity == DC_RECT) {
    out.push_back(all);
    return out;
  }
  std::lock_guard<std::mutex> lock(g_mu);
  const ClipState* s = Find(pco);
  if (!s || !s->region) {
    out.push_back(all);
    return out;
  }
  for (RECTL r : RegionRects(*s))
    if (Intersect(&r, all)) out.push_back(r);
  return out;
}

}  // namespace kw
