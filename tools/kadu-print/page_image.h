// One-bit page pictures read from PBM files (P1 and P4).
#pragma once
#include <string>
#include <vector>

#include "kw/engine_host.h"

namespace kadu_print {

struct PageImage {
  std::vector<BYTE> bits;
  kw::EnginePageImage image;  // points into `bits`
};

// Reads the whole picture; false with a one-line message in *error (also for
// a path that is not a file).
bool ReadPbm(const std::string& path, PageImage* out, std::string* error);
// Checks the header (and, for P4, that the picture data is all there)
// without reading the picture.
bool CheckPbm(const std::string& path, std::string* error);

}  // namespace kadu_print
