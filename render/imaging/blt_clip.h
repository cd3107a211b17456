// Clip handling shared by the blit hooks: the layout clip adjustment, the
// enumeration of clip rectangles, and the split of large areas into pieces.
#pragma once
#include <functional>

#include "render/pdev/pdev.h"

namespace kadu::render {

// The layout clip adjustment for one hook: `visible` false when the area
// lies outside the printable area; a real clip's bounds are pulled into the
// area for the hook and put back by the destructor.
struct LayoutClip {
  CLIPOBJ* pco = nullptr;
  RECTL saved{};
  bool visible = true;
  LayoutClip(const PDEV* pdev, CLIPOBJ* clip, const RECTL* dest);
  ~LayoutClip();
};

// Calls `draw` with every piece of `dest` (ordered) inside the clip, in
// batches of 50 rectangles for a complex clip. FALSE when `draw` fails.
BOOL ForEachClipPiece(CLIPOBJ* pco, const RECTL& dest, const std::function<BOOL(const RECTL&)>& draw);

// Pieces of at most `division` pixels: columns c and rows r grown as the
// rule asks (a row when w / c is at most h / r, else a column).
void SplitCounts(LONG w, LONG h, DWORD division, LONG* columns, LONG* rows);

// `r` with left <= right and top <= bottom.
RECTL Ordered(const RECTL& r);
bool IntersectRect(RECTL* r, const RECTL& c);

}  // namespace kadu::render
