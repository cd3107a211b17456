/*
 * Holds the clip helpers the blit hooks share. LayoutClip checks the blit's bounds, scaled by the
 * layout scaling factor, against the page size. For a real clip it pulls clip->rclBounds inside
 * the page for the lifetime of the object, and its destructor puts the saved bounds back.
 * ForEachClipPiece cuts a destination into clip pieces, and SplitCounts picks a grid of pieces for
 * engine calls limited by area.
 */
#include "render/imaging/blt_clip.h"

#include <algorithm>

namespace kadu::render {

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

bool IntersectRect(RECTL* r, const RECTL& c) {
  r->left = std::max(r->left, c.left);
  r->top = std::max(r->top, c.top);
  r->right = std::min(r->right, c.right);
  r->bottom = std::min(r->bottom, c.bottom);
  // On an empty result r is still overwritten with the inverted intersection.
  return r->left < r->right && r->top < r->bottom;
}

LayoutClip::LayoutClip(const PDEV* pdev, CLIPOBJ* clip, const RECTL* dest) {
  // A scale factor of 0 counts as 1000. Bounds are scaled by f / 1000, so f 500 turns 0..4000 into
  // 0..2000.
  LONG f = pdev->scaleFactor ? LONG(pdev->scaleFactor) : 1000;
  LONG W = pdev->pageSize.cx, H = pdev->pageSize.cy;
  bool real = clip && clip->iDComplexity != DC_TRIVIAL;
  RECTL b = real ? clip->rclBounds : dest ? Ordered(*dest) : RECTL{0, 0, W, H};
  // The poster tile offset is 0: tiles are placed when the page is sent.
  LONG L = f * b.left / 1000, T = f * b.top / 1000, R = f * b.right / 1000, B = f * b.bottom / 1000;
  // An area counts as invisible only when it starts past the page or ends at or before 0. An area
  // partly outside stays visible.
  if (L > W || T > H || R < 1 || B < 1) {
    visible = false;
    return;
  }
  if (!real) return;
  pco = clip;
  saved = clip->rclBounds;
  // Overhangs go back through 1000 / f and move the bounds inward: with f 500, L = -100 moves left
  // by 200.
  if (L < 0) clip->rclBounds.left += (-L * 1000) / f;
  if (T < 0) clip->rclBounds.top += (-T * 1000) / f;
  // W - R is negative here, so right moves in; the same holds for bottom.
  if (R > W) clip->rclBounds.right += ((W - R) * 1000) / f;
  if (B > H) clip->rclBounds.bottom += ((H - B) * 1000) / f;
}

LayoutClip::~LayoutClip() {
  if (pco) pco->rclBounds = saved;
}

BOOL ForEachClipPiece(CLIPOBJ* pco, const RECTL& dest, const std::function<BOOL(const RECTL&)>& draw) {
  // A trivial or missing clip draws the whole destination once if it is not empty. An empty
  // destination succeeds with nothing drawn.
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return dest.left < dest.right && dest.top < dest.bottom ? draw(dest) : TRUE;
  if (pco->iDComplexity == DC_RECT) {
    RECTL r = dest;
    return IntersectRect(&r, pco->rclBounds) ? draw(r) : TRUE;
  }
  struct {
    ULONG c;
    // This batch has the ENUMRECTS layout with room for 50 rectangles. The i < 50 check keeps the
    // reads inside arcl.
    RECTL arcl[50];
  } batch;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 50);
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 50; ++i) {
      RECTL r = dest;
      if (IntersectRect(&r, batch.arcl[i]) && !draw(r)) return FALSE;
    }
  } while (more);
  return TRUE;
}

void SplitCounts(LONG w, LONG h, DWORD division, LONG* columns, LONG* rows) {
  LONG c = 1, r = 1;
  // A division of 0 means 0x80000 pixels per piece.
  int64_t a = division ? division : 0x80000;
  // Each step splits the longer piece side. With w 2000, h 1000: c becomes 2, then with 1000 <=
  // 1000 r becomes 2, and 1000 * 500 = 500000 is within 0x80000, giving 2 x 2 pieces.
  while (w > 0 && h > 0 && int64_t(w / c) * h / r > a) {
    if (w / c <= h / r)
      ++r;
    else
      ++c;
  }
  *columns = c;
  *rows = r;
}

}  // namespace kadu::render
