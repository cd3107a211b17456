// PNG files for the picture tests, written with libpng.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kadu_test {

struct PngSpec {
  int width = 0, height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<uint8_t> pixels;        // rows as libpng takes them, no padding
  std::vector<png_color> palette;     // PNG_COLOR_TYPE_PALETTE
  unsigned pixelsPerMetre = 0;        // pHYs when nonzero
};

// Encodes in memory: libpng's write callback appends every chunk to `out`, and no flush function
// is set.
inline std::vector<uint8_t> EncodePng(const PngSpec& s) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out,
                   [](png_structp p, png_bytep d, png_size_t n) {
                     auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
                     v->insert(v->end(), d, d + n);
                   },
                   nullptr);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  // One pixelsPerMetre value is used for both axes.
  if (s.pixelsPerMetre) png_set_pHYs(png, info, s.pixelsPerMetre, s.pixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // libpng computes the row length from width, depth and colour type; pixels must hold height ×
  // rowBytes bytes, e.g. 2 bytes per row for one 16-bit grey pixel.
  size_t rowBytes = png_get_rowbytes(png, info);
  for (int y = 0; y < s.height; ++y) png_write_row(png, s.pixels.data() + size_t(y) * rowBytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A horizontal grey ramp, black at the left.
inline PngSpec GreyRamp(int width, int height) {
  PngSpec s;
  s.width = width;
  s.height = height;
  s.colorType = PNG_COLOR_TYPE_GRAY;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.pixels.push_back(uint8_t(x * 255 / (width - 1)));
  return s;
}

}  // namespace kadu_test
