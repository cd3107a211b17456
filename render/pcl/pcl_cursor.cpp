/*
 * Positions the PCL cursor in raw, page-offset and mapped coordinates and maintains the cursor
 * cache. SendBoth is the one writer of both numbers. PclMoveToCached alone compares with the
 * cache, sending both numbers, X only, or nothing. Each move also records the shared current
 * point.
 */
#include "render/pcl/pcl_cursor.h"

#include "render/pdev/pdev.h"
#include "render/output/escape_value.h"
#include "render/output/gl2_writer.h"
#include "render/geometry/page_mapping.h"
#include "render/pdev/cache_unknown.h"

namespace kadu::render {

namespace {

const char kCursorPrefix[] = "\x1B*p";

LONG Clamp32(LONGLONG v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return LONG(v);
}

// Negative sums become 0: mapped x −150 with page offset 100 gives 0.
LONG AtLeastZero(LONGLONG v) { return v < 0 ? 0 : Clamp32(v); }

// "\e*p#x#Y", remembered. A negative number puts the printer's cursor at the
// edge of the page, not where the number says.
void SendBoth(PDEV* pdev, LONG x, LONG y) {
  EscapeParam run[] = {{'x', x}, {'y', y}};
  WriteEscapeRun(&pdev->stream, kCursorPrefix, run, 2);
  // A negative number lands at the page edge, so the cache records unknown rather than a wrong
  // position.
  pdev->pcl.cursor = POINTL{x < 0 ? kUnknownValue : x, y < 0 ? kUnknownValue : y};
}

}  // namespace

void PclMoveTo(PDEV* pdev, LONG x, LONG y) {
  SetGL2Context(&pdev->stream, FALSE);
  if (x < 0 || y < 0) SendBoth(pdev, 0, 0);
  SendBoth(pdev, x, y);
  pdev->gl2.current = POINTL{x, y};
}

void PclMoveToPage(PDEV* pdev, LONG x, LONG y) {
  SetGL2Context(&pdev->stream, FALSE);
  const PclState& s = pdev->pcl;
  // Sums in 64 bits so a large offset cannot overflow LONG before clamping.
  SendBoth(pdev, AtLeastZero(LONGLONG(x) + s.pageOffset.x), AtLeastZero(LONGLONG(y) + s.pageOffset.y));
  pdev->gl2.current = POINTL{x, y};
}

void PclMoveToMapped(PDEV* pdev, LONG x, LONG y) {
  LONG mx = x, my = y;
  MapPagePoint(pdev, &mx, &my);
  PclMoveToPage(pdev, mx, my);
  // Replaces the mapped point PclMoveToPage stored with the caller's unmapped point.
  pdev->gl2.current = POINTL{x, y};
}

void PclMoveToCached(PDEV* pdev, LONG x, LONG y) {
  SetGL2Context(&pdev->stream, FALSE);
  LONG mx = x, my = y;
  MapPagePoint(pdev, &mx, &my);
  PclState& s = pdev->pcl;
  LONG X = AtLeastZero(LONGLONG(mx) + s.pageOffset.x + s.printableOffset.x);
  LONG Y = AtLeastZero(LONGLONG(my) + s.pageOffset.y + s.printableOffset.y);
  // A changed Y always sends both numbers, so X is refreshed with it.
  if (Y != s.cursor.y) {
    SendBoth(pdev, X, Y);
  } else if (X != s.cursor.x) {
    WriteEscapeNumber(&pdev->stream, kCursorPrefix, 'x', X, TRUE);
    s.cursor.x = X;
  }
  // Unlike PclMoveToMapped, the current point here is the mapped one.
  pdev->gl2.current = POINTL{mx, my};
}

void PclCursorMovedX(PDEV* pdev) { pdev->pcl.cursor.x = kUnknownValue; }

void PclCursorMoved(PDEV* pdev) { pdev->pcl.cursor = POINTL{kUnknownValue, kUnknownValue}; }

}  // namespace kadu::render
