// Input window, scaling points, scale, rotation and anchor corner.
#include "render/output/gl2_writer.h"
#include "render/pdev/pdev.h"
#include "render/vector/gl2_commands.h"
#include "render/vector/vector_device.h"

namespace kadu::render {

BOOL GL2SetWindow(PDEV* pdev, const CLIPOBJ* clip) {
  Gl2State& s = pdev->gl2;
  // Only a single-rectangle clip sets a window; its y values are flipped, so the rectangle's
  // bottom becomes the smaller HP-GL/2 y.
  if (clip && clip->iDComplexity == DC_RECT) {
    const RECTL& r = clip->rclBounds;
    WriteGL2(&pdev->stream, "IW%d,%d,%d,%d", r.left, FlipY(pdev, r.bottom), r.right, FlipY(pdev, r.top));
    s.windowSet = TRUE;
  } else if (s.windowSet) {
    WriteGL2(&pdev->stream, "IW;");
    s.windowSet = FALSE;
  }
  return TRUE;
}

BOOL GL2SetP1P2(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2) {
  WriteGL2(&pdev->stream, "IP%d,%d,%d,%d;", x1, y1, x2, y2);
  return TRUE;
}

BOOL GL2SetScale(PDEV* pdev, LONG xmax, LONG ymax) {
  Gl2State& s = pdev->gl2;
  // An unchanged scale writes nothing; the cache must be cleared whenever the printer's state is
  // reset.
  if (xmax == s.scaleX && ymax == s.scaleY) return TRUE;
  s.scaleX = xmax;
  s.scaleY = ymax;
  WriteGL2(&pdev->stream, "SC0,%d,0,%d;", xmax, ymax);
  return TRUE;
}

BOOL GL2Rotate(PDEV* pdev, LONG angle) {
  // RO takes 0, 90, 180 and 270; a full turn is no turn.
  if (angle >= 360) angle %= 360;
  if (angle == pdev->gl2.rotation) return TRUE;
  pdev->gl2.rotation = angle;
  WriteGL2(&pdev->stream, "RO%d", angle);
  return TRUE;
}

BOOL GL2AnchorCorner(PDEV* pdev, LONG x, LONG y) {
  WriteGL2(&pdev->stream, "AC%d,%d", x, y);
  return TRUE;
}

}  // namespace kadu::render
