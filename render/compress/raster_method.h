// Which compression a raster graphics mode page is sent with: the method
// number of "\e*b#M" (131 is the driver's own, sent in fixed blocks).
#pragma once
#include "windows.h"

namespace kadu::render {

enum RasterMethod : DWORD {
  kRasterMethodPackBits = 2,      // PCL run-length rows (PackBits), rows packed by PlainRaster
  kRasterMethodDeltaRow = 3,      // PCL delta row, rows packed by PlainRaster
  kRasterMethodAdaptive = 5,      // PCL adaptive compression, rows packed by AdaptiveRaster
  kRasterMethodPredictive = 131,  // the driver's predictive coding, rows packed by PredictiveRaster
};

// Pages go with method 131 when the printer takes blocks of a fixed number of
// rows (the DirectRaster row count). Otherwise the encoder selector of the
// settings chooses: 2 and 3 name their methods, anything else is adaptive.
// Device-mode images always use adaptive compression (AdaptiveImage).
inline RasterMethod RasterMethodForPage(DWORD directRasterRowCount, DWORD encoderSelector) {
  if (directRasterRowCount != 0) return kRasterMethodPredictive;
  switch (encoderSelector) {
    case kRasterMethodPackBits: return kRasterMethodPackBits;
    case kRasterMethodDeltaRow: return kRasterMethodDeltaRow;
    default: return kRasterMethodAdaptive;
  }
}

}  // namespace kadu::render
