// kadu-print --image: pictures printed one a page through the driver's blit
// hooks, as an application's StretchDIBits reaches them.
#pragma once
#include <string>
#include <vector>

#include "kw/engine_host.h"
#include "tools/kadu-print/png_picture.h"

namespace kadu_print {

// Takes every "--image FILE" (or "--image=FILE") out of the command line.
bool TakeImageOptions(int* argc, char** argv, std::vector<std::string>* paths, std::string* error);
const char* ImageUsageText();

// Where a picture goes on a page: fitted into the printable area (width x
// height pixels at dpi), keeping its aspect ratio, at its top left; a picture whose
// file gives its resolution keeps its size unless it does not fit.
RECTL PicturePlacement(const PngPicture& p, LONG areaWidth, LONG areaHeight, LONG dpiX, LONG dpiY);

// The drawing of one picture page; `host` is filled in once the engine runs.
kw::EngineDrawPage PictureDrawing(const PngPicture* picture, kw::EngineHost* const* host);

}  // namespace kadu_print
