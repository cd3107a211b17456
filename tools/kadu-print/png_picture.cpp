/*
 * Decodes PNG data from memory through libpng with its own read, error and warning callbacks,
 * normalises every pixel to 8-bit RGBA, then composites alpha onto white into 4-byte-aligned BGR
 * rows. ReadPng reads a whole file and hands the bytes to DecodePng; an error raised inside libpng
 * lands in the Reader's message buffer and comes back as one line.
 */
#include "tools/kadu-print/png_picture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kadu_print {
namespace {

// Cursor over the in-memory file; it also carries the last libpng error text, since the io pointer
// is what every callback can reach.
struct Reader {
  const uint8_t* data;
  size_t size, pos;
  char message[200];
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // Comparing against the bytes left instead of pos + n cannot overflow; png_error does not
  // return.
  if (n > r->size - r->pos) png_error(png, "the file is cut short");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

void OnError(png_structp png, png_const_charp msg) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", msg);
  // libpng's error callback must not return; this jumps back to the setjmp in Decode.
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The decoding itself, with no object that needs destroying on its stack
// frame: libpng leaves it by longjmp on errors.
bool Decode(png_structp png, png_infop info, PngPicture* out, std::vector<uint8_t>* rgba,
            std::vector<png_bytep>* rows, Reader* r) {
  // Control comes back here with a nonzero value after any png_error, which is why rgba and rows
  // live in the caller's frame.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, r, ReadBytes);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // The side limits alone still allow 60000x60000; the product check caps the RGBA buffer at 200
  // million pixels, 800 million bytes.
  if (uint64_t(w) * h > kMaxPicturePixels) png_error(png, "the picture is too large");
  // Palettes and low bit depths are expanded, 16-bit samples cut to 8, grey copied into RGB and
  // opaque alpha added where missing, so every row becomes w RGBA quads.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row layout");
  rgba->resize(size_t(w) * h * 4);
  rows->resize(h);
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = rgba->data() + size_t(y) * w * 4;
  png_read_image(png, rows->data());
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY) {
    // pHYs counts pixels per metre; 11811 per metre times 0.0254 is about 300 dpi.
    out->dpiX = resX * 0.0254;
    out->dpiY = resY * 0.0254;
  }
  out->width = long(w);
  out->height = long(h);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, PngPicture* out, std::string* error) {
  *out = PngPicture{};
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    *error = "not a PNG file";
    return false;
  }
  Reader r{data, size, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "out of memory";
    return false;
  }
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  bool ok = Decode(png, info, out, &rgba, &rows, &r);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    *error = std::string("not a usable PNG file: ") + (r.message[0] ? r.message : "bad data");
    *out = PngPicture{};
    return false;
  }
  // Alpha over white, into rows of blue, green, red.
  out->stride = (out->width * 3 + 3) & ~3L;
  out->bgr.assign(size_t(out->stride) * size_t(out->height), 0);
  for (long y = 0; y < out->height; ++y) {
    const uint8_t* in = rgba.data() + size_t(y) * size_t(out->width) * 4;
    uint8_t* o = out->bgr.data() + size_t(y) * size_t(out->stride);
    for (long x = 0; x < out->width; ++x, in += 4, o += 3) {
      unsigned a = in[3];
      // o[2 - c] stores red last to make BGR; alpha 0 gives 255 (white), alpha 255 keeps the
      // colour, and the +127 rounds to nearest.
      for (int c = 0; c < 3; ++c) o[2 - c] = uint8_t((in[c] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  return true;
}

bool ReadPng(const std::string& path, PngPicture* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the picture " + path;
    return false;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  if (!DecodePng(data.data(), data.size(), out, &why)) {
    *error = "the picture " + path + " is " + why;
    return false;
  }
  return true;
}

}  // namespace kadu_print
