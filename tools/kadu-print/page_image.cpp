/*
 * Reads PBM page images, plain P1 and raw P4, into a packed one-bit-per-pixel PageImage, and can
 * check a file's header without loading the whole picture. Both paths share ReadFileBytes, which
 * stats a regular file and reads it up to a limit, and ParseHeader, which gives the size and the
 * offset of the pixel data. Rows are stored most-significant-bit first, with a stride of
 * (width+7)/8 bytes, and a 1 bit is a set pixel as in PBM.
 */
#include "tools/kadu-print/page_image.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

namespace kadu_print {
namespace {

// PBM header numbers, with '#' comments, as netpbm reads them.
bool ReadNumber(const std::string& data, size_t* pos, long* out) {
  // Skips whitespace and '#' comments to the end of their line, then reads decimal digits up to
  // the first non-digit, which is left unread. A value above 1000000 fails while it is still being
  // built, so the long cannot overflow.
  size_t& i = *pos;
  for (;;) {
    while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
    if (i < data.size() && data[i] == '#') {
      while (i < data.size() && data[i] != '\n') ++i;
      continue;
    }
    break;
  }
  if (i >= data.size() || !std::isdigit(static_cast<unsigned char>(data[i]))) return false;
  long v = 0;
  while (i < data.size() && std::isdigit(static_cast<unsigned char>(data[i]))) {
    v = v * 10 + (data[i++] - '0');
    if (v > 1000000) return false;
  }
  *out = v;
  return true;
}

// Reads at most `limit` bytes of a regular file; false with a one-line reason.
bool ReadFileBytes(const std::string& path, size_t limit, std::string* data, uint64_t* fileSize, std::string* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = "cannot read the page image " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "the page image " + path + " is not a file";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot read the page image " + path + ": " + std::strerror(errno);
    return false;
  }
  *fileSize = uint64_t(st.st_size);
  // Only min(size, limit) bytes are read. A short read shrinks data to what arrived and counts as
  // an error only when ferror is set.
  data->resize(size_t(std::min<uint64_t>(*fileSize, limit)));
  size_t got = data->empty() ? 0 : std::fread(data->data(), 1, data->size(), f);
  bool failed = std::ferror(f);
  std::fclose(f);
  data->resize(got);
  if (failed) {
    *error = "cannot read the page image " + path;
    return false;
  }
  return true;
}

struct PbmHeader {
  bool raw = false;  // P4
  long width = 0, height = 0;
  size_t dataStart = 0;
};

bool ParseHeader(const std::string& data, PbmHeader* h, const char** why) {
  if (data.size() < 2 || data[0] != 'P' || (data[1] != '1' && data[1] != '4')) {
    *why = "no P1 or P4 signature";
    return false;
  }
  h->raw = data[1] == '4';
  size_t pos = 2;
  // ReadNumber never yields a negative number, so this rejects zero sizes.
  if (!ReadNumber(data, &pos, &h->width) || !ReadNumber(data, &pos, &h->height) || h->width <= 0 || h->height <= 0) {
    *why = "bad width or height";
    return false;
  }
  if (h->width > 60000 || h->height > 60000) {
    *why = "larger than 60000 pixels";
    return false;
  }
  // P4 data starts one byte after the height. P1 data needs no skip, because the pixel loop skips
  // whitespace itself.
  h->dataStart = pos + (h->raw ? 1 : 0);  // P4: the single white space after the height
  return true;
}

std::string Unusable(const std::string& path, const char* why) {
  return "the page image " + path + " is not a usable PBM file: " + why;
}

}  // namespace

bool CheckPbm(const std::string& path, std::string* error) {
  std::string head;
  uint64_t size = 0;
  // Comments aside, a header is a few dozen bytes.
  if (!ReadFileBytes(path, 65536, &head, &size, error)) return false;
  PbmHeader h;
  const char* why = nullptr;
  if (!ParseHeader(head, &h, &why)) {
    *error = Unusable(path, why);
    return false;
  }
  // Only P4 sizes can be checked in advance. For example, width 10 and height 3 give 2 bytes per
  // row, so dataStart + 6 bytes are needed.
  if (h.raw && size < h.dataStart + uint64_t((h.width + 7) / 8) * uint64_t(h.height)) {
    *error = Unusable(path, "the picture data is cut short");
    return false;
  }
  return true;
}

bool ReadPbm(const std::string& path, PageImage* out, std::string* error) {
  std::string data;
  uint64_t size = 0;
  // The largest picture allowed, in its plain (P1) form, with room for comments.
  if (!ReadFileBytes(path, size_t(1) << 34, &data, &size, error)) return false;
  auto bad = [&](const char* why) {
    *error = Unusable(path, why);
    return false;
  };
  PbmHeader header;
  const char* why = nullptr;
  if (!ParseHeader(data, &header, &why)) return bad(why);
  long w = header.width, h = header.height;
  size_t pos = header.dataStart;
  long stride = (w + 7) / 8;
  // The buffer starts zeroed, so P1 parsing only needs to set 1 bits.
  out->bits.assign(size_t(stride) * size_t(h), 0);
  if (header.raw) {
    if (data.size() < pos + out->bits.size()) return bad("the picture data is cut short");
    std::copy(data.begin() + long(pos), data.begin() + long(pos + out->bits.size()), out->bits.begin());
    // Pad bits past the width are not part of the picture.
    if (w % 8)
      for (long y = 0; y < h; ++y) out->bits[size_t(y * stride + stride - 1)] &= BYTE(0xFF << (8 - w % 8));
  } else {
    for (long y = 0; y < h; ++y) {
      for (long x = 0; x < w; ++x) {
        // In P1, whitespace and comments may come between any two pixels, and each pixel is one
        // character, so "0110" is four pixels.
        while (pos < data.size() && (std::isspace(static_cast<unsigned char>(data[pos])) || data[pos] == '#')) {
          if (data[pos] == '#')
            while (pos < data.size() && data[pos] != '\n') ++pos;
          else
            ++pos;
        }
        // Any character other than '0' or '1' is also reported as cut-short data.
        if (pos >= data.size() || (data[pos] != '0' && data[pos] != '1')) return bad("the picture data is cut short");
        if (data[pos++] == '1') out->bits[size_t(y * stride + x / 8)] |= BYTE(0x80 >> (x % 8));
      }
    }
  }
  out->image.width = w;
  out->image.height = h;
  out->image.stride = stride;
  // bits points into out->bits, so reallocating that vector makes the pointer invalid.
  out->image.bits = out->bits.data();
  return true;
}

}  // namespace kadu_print
