// Band ROP codes: how the driver's own band rasteriser draws a ROP3 on a
// band whose 1 bits are black. 0x80 the brush pattern stands for the source;
// 0x40 the operand's grey is inverted before thresholding; 0x30 combines the
// operand s with the band bit d (s, s AND d, s OR d, NOT (s XOR d)); 0x08 no
// operand (d when a bit of 0x33 is set, white for exactly 0x0C, else black);
// 0x01 the result is inverted last.
#pragma once
#include "windows.h"

namespace kadu::render {

enum : BYTE {
  kBandPattern = 0x80,
  kBandInvertGrey = 0x40,
  kBandCombine = 0x30,
  kBandNoOperand = 0x08,
  kBandInvertResult = 0x01,
};

// The code of a ROP3; 0 when the band rasteriser does not draw it.
BYTE BandRopCode(BYTE rop3);
// The pair of a blit: high byte the foreground ROP3's code (low byte of the
// ROP4), low byte the background's. DrvCopyBits uses 0x0404; the merge
// override makes every pair 0xA0A0.
WORD BandCodePair(ROP4 rop4, BOOL mergeOverride);
constexpr WORD kCopyBitsPair = 0x0404;
constexpr WORD kMergeOverridePair = 0xA0A0;

// The code applied to eight pixels at once: operand bits s (already
// thresholded) and band bits d.
inline BYTE ApplyBandCode(BYTE code, BYTE s, BYTE d) {
  BYTE r;
  if (code & kBandNoOperand) {
    r = (code & 0x33) ? d : code == 0x0C ? BYTE(0) : BYTE(0xFF);
  } else {
    switch (code & kBandCombine) {
      case 0x00: r = s; break;
      case 0x10: r = BYTE(s & d); break;
      case 0x20: r = BYTE(s | d); break;
      default: r = BYTE(~(s ^ d)); break;
    }
  }
  return code & kBandInvertResult ? BYTE(~r) : r;
}

}  // namespace kadu::render
