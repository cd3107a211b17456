// Driver entry: what DrvEnableDriver keeps for the rest of the library.
#pragma once
#include "windows.h"

namespace kadu::render {

// The glyph set of the ANSI code page (first character 0, 256 characters),
// computed by DrvEnableDriver and never changed afterwards; null before.
const FD_GLYPHSET* AnsiGlyphSet();

}  // namespace kadu::render
