// Pictures for --image: PNG files read through libpng into 24-bit rows
// (blue, green, red), greyscale and palette expanded, alpha composited on
// white; the resolution from the pHYs chunk when it gives one in metres.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kadu_print {

struct PngPicture {
  long width = 0, height = 0;
  long stride = 0;            // bytes a row: 3 × width rounded up to 4
  std::vector<uint8_t> bgr;   // rows top first
  double dpiX = 0, dpiY = 0;  // 0: the file does not say
};

// Largest picture accepted, in pixels along a side and in all.
constexpr long kMaxPictureSide = 60000;
constexpr uint64_t kMaxPicturePixels = 200000000;

// Decodes a PNG held in memory; false with a one-line reason.
bool DecodePng(const uint8_t* data, size_t size, PngPicture* out, std::string* error);
bool ReadPng(const std::string& path, PngPicture* out, std::string* error);

}  // namespace kadu_print
