// Each output pixel stands for a pair of pixels of its row: x0, x1 for the
// left output, x2, x3 for the right. It is black when the pair's first pixel
// is, or when the pair's second pixel is black in both rows: a stroke one
// pixel wide in that column must not vanish. A stroke two pixels wide over
// x1 and x2 is left to the right outputs alone, so it does not widen. Two
// diagonal patterns are corrected so that they do not turn into steps.
#include "tests/band/smoothing_rule.h"

#include <array>

namespace kadu_test {
namespace {

using Pixels = std::array<bool, 4>;  // x0..x3 of one row

Pixels RowA(uint8_t window) {
  int l = window >> 4, r = window & 15;
  return {(l & 2) != 0, (l & 1) != 0, (r & 2) != 0, (r & 1) != 0};
}

Pixels RowB(uint8_t window) {
  int l = window >> 4, r = window & 15;
  return {(l & 8) != 0, (l & 4) != 0, (r & 8) != 0, (r & 4) != 0};
}

bool Is(const Pixels& p, const Pixels& want) { return p == want; }

}  // namespace

uint8_t SmoothingForTest(uint8_t window) {
  const Pixels a = RowA(window), b = RowB(window);
  const bool wideStroke = a[1] && b[1] && a[2] && b[2];
  const bool leftStroke = a[1] && b[1] && !wideStroke;
  const bool rightStroke = a[3] && b[3];
  bool outA[2] = {a[0] || leftStroke, a[2] || rightStroke};
  bool outB[2] = {b[0] || leftStroke, b[2] || rightStroke};
  // A: . . X      row B moves under row A, continuing the diagonal
  // B: X X .      (unless x3 holds a stroke of its own).
  if (!a[0] && !a[1] && a[2] && b[0] && b[1] && !b[2] && !rightStroke) {
    outB[0] = false;
    outB[1] = true;
  }
  // A: X X . .    row A keeps the full width of the run below it.
  // B: X X X X
  if (Is(a, {true, true, false, false}) && Is(b, {true, true, true, true})) outA[1] = true;
  return uint8_t(outA[0] << 3 | outA[1] << 2 | outB[0] << 1 | outB[1]);
}

}  // namespace kadu_test
