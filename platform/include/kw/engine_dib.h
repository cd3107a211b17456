// An application's StretchDIBits on a printer DC as the engine hands it to
// the driver: a 24-bit device-independent picture (rows top first, bytes
// blue, green, red) stretched onto a page rectangle, clipped to the band.
#pragma once
#include <vector>

#include "kw/engine_host.h"

namespace kw {

struct EngineDib {
  LONG width = 0, height = 0;
  LONG stride = 0;  // bytes a row, at least 3 × width
  const BYTE* bits = nullptr;
};

// Calls the driver's DrvStretchBlt (when the surface hooks stretching, else
// EngStretchBlt) for the part of `page` (page pixels) inside the band, with
// a translation from the picture's colours to the device's RGB pixels and
// HALFTONE as the application's stretch mode. false when the call fails.
bool EngineStretchDib(const EngineBand& band, const EngineDib& dib, const RECTL& page);

}  // namespace kw
