// Moves, PE line segments and Bezier triples; the current point is kept in
// device coordinates (y not flipped).
#include "render/output/gl2_writer.h"
#include "render/pdev/pdev.h"
#include "render/vector/gl2_commands.h"
#include "render/vector/gl2_pe.h"
#include "render/vector/vector_device.h"

namespace kadu::render {

namespace {

// Saturates a 64-bit difference to the 32-bit range, so a delta between coordinates far apart
// becomes INT32_MAX or INT32_MIN instead of wrapping to a number of the other sign.
LONG Clamp32(LONGLONG v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return LONG(v);
}

}  // namespace

BOOL GL2MoveTo(PDEV* pdev, LONG x, LONG flippedY) {
  WriteGL2(&pdev->stream, "PU%d,%d", x, flippedY);
  return TRUE;
}

BOOL GL2LineTo(PDEV* pdev, LONG x, LONG flippedY) {
  POINTL& cur = pdev->gl2.current;
  // The current point is held in device y, so it is flipped before subtracting. For example, with
  // page height 100, current y 10 (flipped 89) and flippedY 80, dy is -9.
  GL2EncodeDelta(pdev, Clamp32(LONGLONG(x) - cur.x), Clamp32(LONGLONG(flippedY) - FlipY(pdev, cur.y)));
  // FlipY is its own inverse, so this stores device y again: 100 - 80 - 1 = 19.
  cur = POINTL{x, FlipY(pdev, flippedY)};
  return TRUE;
}

BOOL GL2BezierTo(PDEV* pdev, LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3) {
  Gl2State& s = pdev->gl2;
  // Only the first triple of a run goes out without a leading comma; clearing the flag makes every
  // later triple append to the same parameter list.
  if (s.pathFlags & GL2_PATH_BZ_FIRST) {
    WriteGL2(&pdev->stream, "%d,%d,%d,%d,%d,%d", x1, y1, x2, y2, x3, y3);
    s.pathFlags &= ~DWORD(GL2_PATH_BZ_FIRST);
  } else {
    WriteGL2(&pdev->stream, ",%d,%d,%d,%d,%d,%d", x1, y1, x2, y2, x3, y3);
  }
  // The end point becomes the current point, kept in device y like the one GL2LineTo stores.
  s.current = POINTL{x3, FlipY(pdev, y3)};
  return TRUE;
}

}  // namespace kadu::render
