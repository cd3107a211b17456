// Grey levels of colours: 0 black ... 255 white.
#pragma once
#include "windows.h"

namespace kadu::render {

// (77 red + 151 green + 28 blue) >> 8 of an RGB value, red in the low byte.
BYTE GreyOf(ULONG rgb);

// The grey level of the first pixel of a bitmap that is not white (1, 4, 8,
// 16, 24 or 32 bits a pixel; through `pxlo` to RGB where it translates),
// or 255 when every pixel is white.
BYTE FirstInkGrey(const SURFOBJ* so, XLATEOBJ* pxlo);

}  // namespace kadu::render
