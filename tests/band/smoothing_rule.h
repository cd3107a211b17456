// The smoothing of the 1200 dpi row reduction as a rule over the eight pixels
// of a window, so that the driver's table is checked entry by entry against
// something that is not a copy of it.
#pragma once
#include <cstdint>

namespace kadu_test {

// The value for a window byte (left 2 × 2 block in the high nibble, right in
// the low; in a block bit 1 is row A's left pixel, bit 0 row A's right, bit 3
// row B's left, bit 2 row B's right). Bits 3 and 2 of the value are row A's
// two output pixels, bits 1 and 0 row B's.
uint8_t SmoothingForTest(uint8_t window);

}  // namespace kadu_test
