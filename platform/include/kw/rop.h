// Generic bitwise evaluation of the three-operand raster operations (ROP3):
// bit i of the ROP3 is the result for pattern P, source S and destination D
// bits with i = 4 P + 2 S + D. Shared by the engine's blits and the memory
// device contexts; a ROP4 chooses between two ROP3s by a mask bit (1: the low
// byte, the foreground; 0: the high byte, the background).
#pragma once
#include <cstdint>

namespace kw {

// The ROP3 applied to every bit position of the three words at once.
uint64_t Rop3Bits(uint8_t rop3, uint64_t p, uint64_t s, uint64_t d);
// The ROP4 with mask word `m` choosing per bit.
uint64_t Rop4Bits(uint16_t rop4, uint64_t m, uint64_t p, uint64_t s, uint64_t d);
// Whether a ROP3 reads the source, the pattern or the destination.
bool Rop3UsesSource(uint8_t rop3);
bool Rop3UsesPattern(uint8_t rop3);
bool Rop3UsesDestination(uint8_t rop3);

}  // namespace kw
