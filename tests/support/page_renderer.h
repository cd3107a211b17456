// Puts the raster graphics of a PCL job stream on the physical pages of its
// sheets, as a printer does, and returns one bitmap per printed side. Written
// from the printer language (page size, orientation, margins, unit of
// measure, cursor, raster start, width, transfers, ends of page, duplex side
// selection) and the driver's fixed-block DirectRaster form, independently of
// the driver's writers and encoders; the row formats come from the decoders
// of pcl_raster_decoder.h.
//
// What a side is:
//   - The sheet at the page size last selected, in portrait: the raster
//     presentation the driver selects ("\e*r0F") follows the logical page,
//     and raster jobs always print in portrait; another orientation is
//     reported as a problem.
//   - Its grid is the raster resolution of the side's first raster graphic:
//     "\e*t#R" (# × #), and the printer's own 1200 dpi forms: "\e/t1200R"
//     600 × 1200 (600 dots across, 1200 rows per inch), "\e/t2400R"
//     600 × 2400 and "\e/t12001200R" 1200 × 1200.
//   - Raster rows start at the cursor ("\e*r1A") or the left edge of the
//     logical page ("\e*r0A"); the PCL origin is the left edge of the logical
//     page (a quarter inch in on inch papers, 71/300 inch on metric ones) at
//     the top margin (lines × line spacing). Fixed-block rasters
//     ("\e*r#s#t32768A", method 131) start at the PCL origin, whatever the
//     cursor: the driver sends its margins as white rows and bytes.
//   - Every dot is clipped at the sheet's edges and at the raster width
//     ("\e*r#S", or without one the logical page's right edge); dots that
//     fall off are counted (bytes for those a row carries past its width).
// Sides end at a form feed and at "\e*r32768C" (always, blank or not) and at
// "\eE" or a UEL when anything was printed. In duplex, "\e&a1G" and
// "\e&a2G" put the next side on a front or a back, ejecting a blank side when
// needed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kadu_test {

struct PrintedSide {
  long width = 0, height = 0;  // dots of the sheet on the side's grid
  long dpiX = 0, dpiY = 0;     // 0 when nothing was printed on the side
  int pclPageSize = 0;
  size_t sheet = 0;            // from 0
  bool back = false;           // the back of a duplex sheet
  long clippedDots = 0;        // black dots that fell outside the sheet or the raster width
  std::vector<uint8_t> bits;   // rows of (width + 7) / 8 bytes, 1 black; empty for a blank side

  size_t Stride() const { return size_t((width + 7) / 8); }
  bool Get(long x, long y) const {
    if (bits.empty() || x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[size_t(y) * Stride() + size_t(x / 8)] >> (7 - x % 8)) & 1;
  }
  long BlackDots() const;
};

struct PageRenderOptions {
  // See PclDecodeOptions: whether the adaptive seed row survives a transfer.
  bool seedResetPerBlock = false;
};

struct PageRender {
  std::vector<PrintedSide> sides;
  std::vector<std::string> problems;  // empty for a stream a printer prints without doubt
};

PageRender RenderPages(const std::string& job, const PageRenderOptions& options = {});

// The sheet in dots at 300 dpi and the portrait logical page's left offset,
// for a PCL page size code; false for a code the renderer does not know.
bool PclPaperSize(int code, long* width300, long* height300, long* logicalOffset300);

// Writes a side as PBM (P4), for a person looking at a failure.
bool WriteSidePbm(const PrintedSide& side, const std::string& path);

}  // namespace kadu_test
