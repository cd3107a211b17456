// Pictures for kadu-print --image: any bytes either decode into a picture of
// consistent size or give a one-line reason, never a crash.
#include <cstdlib>

#include "tools/kadu-print/png_picture.h"

using kadu_print::PngPicture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PngPicture p;
  std::string error;
  if (kadu_print::DecodePng(data, size, &p, &error)) {
    if (p.width <= 0 || p.height <= 0 || p.stride < 3 * p.width ||
        p.bgr.size() != size_t(p.stride) * size_t(p.height))
      std::abort();
  } else if (error.empty() || error.find('\n') != std::string::npos) {
    std::abort();
  }
  return 0;
}
