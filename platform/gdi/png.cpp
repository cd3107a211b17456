// Pictures of bitmaps as PNG files (8-bit RGB).
#include <png.h>

#include <cstdio>

#include "platform/gdi/gdi_internal.h"

namespace kw::gdi {

bool WritePng(const Bitmap& bmp, const std::string& path) {
  if (bmp.width <= 0 || bmp.height <= 0) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so this branch handles both a failed
  // setup and any later write error: it frees the structs and closes the file.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, bmp.width, bmp.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(bmp.width) * 3);
  for (int y = 0; y < bmp.height; ++y) {
    // Pixels are packed 0x00RRGGBB, one uint32 per pixel and width pixels per row; 0x00336699
    // gives the bytes 33, 66, 99.
    const uint32_t* src = bmp.pixels.data() + size_t(y) * bmp.width;
    for (int x = 0; x < bmp.width; ++x) {
      row[x * 3] = png_byte(src[x] >> 16);
      row[x * 3 + 1] = png_byte(src[x] >> 8);
      row[x * 3 + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // fclose flushes buffered output, so its result also reports a late write failure.
  return std::fclose(f) == 0;
}

}  // namespace kw::gdi
