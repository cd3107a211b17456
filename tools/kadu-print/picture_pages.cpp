/*
 * Turns --image options into picture pages. TakeImageOptions pulls the file paths out of argv,
 * PicturePlacement sizes a decoded picture inside the device's printable area, and PictureDrawing
 * wraps both into a per-band callback that stretches the picture's BGR rows into the band. The
 * callback reads the host only when it runs, so it can be built before the engine exists.
 */
#include "tools/kadu-print/picture_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kw/engine_dib.h"

namespace kadu_print {

bool TakeImageOptions(int* argc, char** argv, std::vector<std::string>* paths, std::string* error) {
  // Compacts argv in place: kept arguments are copied down to index out, argv[0] always stays, and
  // the closing nullptr keeps the shortened array terminated.
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    std::string a = argv[i];
    if (a == "--image") {
      if (i + 1 >= *argc) {
        *error = "--image needs a file";
        return false;
      }
      paths->push_back(argv[++i]);
    } else if (a.rfind("--image=", 0) == 0) {
      paths->push_back(a.substr(8));
    } else {
      argv[out++] = argv[i];
    }
  }
  *argc = out;
  argv[out] = nullptr;
  return true;
}

const char* ImageUsageText() {
  return R"(  --image FILE       a picture (PNG: greyscale, palette or colour; transparency
                     over white) printed on a page of its own, fitted to the
                     printable area with its aspect ratio kept; a file that
                     gives its resolution keeps its size when it fits.
                     Printed in the job's mode (--set wPrintMode=0 device
                     mode, 1 raster graphics mode). Repeatable.
)";
}

RECTL PicturePlacement(const PngPicture& p, LONG areaWidth, LONG areaHeight, LONG dpiX, LONG dpiY) {
  double w = double(p.width), h = double(p.height);
  if (p.dpiX > 0 && p.dpiY > 0) {
    // File resolution to device pixels: 600 px at 300 dpi on a 600 dpi device gives 1200 device
    // pixels.
    w = p.width * dpiX / p.dpiX;
    h = p.height * dpiY / p.dpiY;
  } else {
    w = 1e12 * p.width;  // no size of its own: as large as fits
    h = 1e12 * p.height;
  }
  // Scale never exceeds 1, so only a picture that is too large shrinks; a 1000x500 picture with no
  // dpi in a 4000x6000 area gets scale 4000/1e15 and comes out 4000x2000.
  double scale = std::min({1.0, areaWidth / w, areaHeight / h});
  LONG pw = std::max(LONG(1), LONG(w * scale + 0.5)), ph = std::max(LONG(1), LONG(h * scale + 0.5));
  pw = std::min(pw, areaWidth);
  ph = std::min(ph, areaHeight);
  // At the top left of the printable area, as applications place a picture
  // on a page; the area differs slightly between the two modes, its corner
  // does not.
  return RECTL{0, 0, pw, ph};
}

kw::EngineDrawPage PictureDrawing(const PngPicture* picture, kw::EngineHost* const* host) {
  return [picture, host](const kw::EngineBand& band) {
    // The host is dereferenced per band and the placement recomputed from its GDIINFO, so the page
    // follows the mode the job runs in.
    const GDIINFO& gi = kw::EngineHostGdiInfo(*host);
    RECTL place = PicturePlacement(*picture, LONG(gi.ulHorzRes), LONG(gi.ulVertRes), LONG(gi.ulLogPixelsX),
                                   LONG(gi.ulLogPixelsY));
    kw::EngineDib dib{LONG(picture->width), LONG(picture->height), LONG(picture->stride), picture->bgr.data()};
    return kw::EngineStretchDib(band, dib, place);
  };
}

}  // namespace kadu_print
