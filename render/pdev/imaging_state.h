// Halftoning and brush state of a PDEV (member `imaging`): the threshold
// matrices, the cache of dithered solid colours and the driver's own brush.
#pragma once
#include "windows.h"

namespace kadu::render {

// Cells of the model's tables are at most 2048 positions; widening at 1200
// dpi doubles that.
constexpr DWORD kMaxHalftoneCells = 4096;
constexpr DWORD kSolidCacheSize = 128;

struct HalftoneMatrix {
  WORD width, height;
  BYTE level[kMaxHalftoneCells];  // grey level at which the position stops being black, row by row
};

struct SolidCacheEntry {
  DWORD key;   // 24-bit RGB
  BYTE* data;  // dithered cell bytes, heap
  DWORD size;
};

// Dithered solid colours in most-recently-used order.
struct SolidCache {
  DWORD entries, hits, misses, lookups;
  WORD order[kSolidCacheSize];  // entry indices, front first
  SolidCacheEntry entry[kSolidCacheSize];
};

struct ImagingState {
  BOOL ready;                // the matrices are set up
  HalftoneMatrix render;     // band rasteriser, dither callback, brushes, images
  HalftoneMatrix pattern;    // device mode: user patterns downloaded for fills
  SolidCache cache;
  void* ownBrush;            // the driver's own realized brush (heap), or null
  DWORD ownBrushColor;       // its solid colour
};

}  // namespace kadu::render
