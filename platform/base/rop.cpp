// The ROP3 as a sum of its minterms: each set bit of the code adds the bit
// positions where (P, S, D) take that bit's values.
#include "kw/rop.h"

namespace kw {

uint64_t Rop3Bits(uint8_t rop3, uint64_t p, uint64_t s, uint64_t d) {
  switch (rop3) {  // the common ones without the minterm walk
    case 0x00: return 0;
    case 0xFF: return ~uint64_t(0);
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    default: break;
  }
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop3 >> i) & 1)) continue;
    uint64_t t = (i & 4) ? p : ~p;
    t &= (i & 2) ? s : ~s;
    t &= (i & 1) ? d : ~d;
    r |= t;
  }
  return r;
}

uint64_t Rop4Bits(uint16_t rop4, uint64_t m, uint64_t p, uint64_t s, uint64_t d) {
  uint8_t fore = uint8_t(rop4 & 0xFF), back = uint8_t(rop4 >> 8);
  if (fore == back) return Rop3Bits(fore, p, s, d);
  return (Rop3Bits(fore, p, s, d) & m) | (Rop3Bits(back, p, s, d) & ~m);
}

// An operand matters when flipping it changes some result bit.
bool Rop3UsesSource(uint8_t rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
bool Rop3UsesPattern(uint8_t rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
bool Rop3UsesDestination(uint8_t rop3) { return ((rop3 >> 1) & 0x55) != (rop3 & 0x55); }

}  // namespace kw
