/*
 * Frames PCL raster transfers: sizes, start and compression, rows copied from a caller-owned row
 * buffer, end, and destination scaling. Raster and destination sizes are cached in PclState. Every
 * row makes the cursor unknown because the printer advances it.
 */
#include "render/pcl/pcl_raster.h"

#include "render/output/escape_writer.h"
#include "render/output/format_string.h"
#include "render/pdev/pdev.h"
#include "render/output/spool_stream.h"
#include "render/output/escape_value.h"
#include "render/output/gl2_writer.h"
#include "render/pcl/pcl_cursor.h"

namespace kadu::render {

void PclSetRowBuffer(PDEV* pdev, BYTE* row, DWORD size) {
  pdev->pcl.row = row;
  // A null buffer gets size 0, so PclRasterRow sends empty rows instead of reading it.
  pdev->pcl.rowSize = row ? size : 0;
  pdev->pcl.rowLength = 0;
}

void PclRasterBegin(PDEV* pdev, LONG height, LONG width) {
  SetGL2Context(&pdev->stream, FALSE);
  PclState& s = pdev->pcl;
  EscapeParam run[3];
  int n = 0;
  // At most three parameters: changed height, changed width and the start, which is always
  // written.
  if (height != s.rasterHeight) run[n++] = {'t', height};
  if (width != s.rasterWidth) run[n++] = {'s', width};
  run[n++] = {'a', 1};
  WriteEscapeRun(&pdev->stream, "\x1B*r", run, n);
  s.rasterHeight = height;
  s.rasterWidth = width;
  // The compression mode is written on each begin, uncached.
  WriteEscapeNumber(&pdev->stream, "\x1B*b", 'm', 5, TRUE);
}

void PclRasterRow(PDEV* pdev) {
  SetGL2Context(&pdev->stream, FALSE);
  PclState& s = pdev->pcl;
  DWORD n = s.row ? s.rowLength : 0;
  // rowLength may exceed the buffer; only rowSize bytes are sent.
  if (n > s.rowSize) n = s.rowSize;
  WriteEscapeNumber(&pdev->stream, "\x1B*b", 'w', LONG(n), TRUE);
  DWORD written = 0;
  if (n) SpoolWrite(&pdev->stream, s.row, INT(n), &written);
  s.rowLength = 0;
  // Each row moves the cursor down by an amount the driver does not track.
  PclCursorMoved(pdev);
}

void PclRasterEnd(PDEV* pdev) {
  // Flushes whatever is buffered, sending a zero-byte row when it is empty.
  PclRasterRow(pdev);
  WriteEscape(&pdev->stream, "\x1B*r", 'c', nullptr, TRUE);
  PclCursorMoved(pdev);
}

void PclRasterScale(PDEV* pdev, LONG widthTenths, LONG heightTenths) {
  SetGL2Context(&pdev->stream, FALSE);
  PclState& s = pdev->pcl;
  bool height = heightTenths != s.rasterDestHeight;
  bool width = widthTenths != s.rasterDestWidth;
  char text[16];
  if (height) {
    FormatTenths(heightTenths, text, sizeof(text));
    // The height escape stays open when a width follows, so both become one "\e*t#v#H" command.
    WriteEscape(&pdev->stream, "\x1B*t", 'v', text, !width);
    s.rasterDestHeight = heightTenths;
  }
  if (width) {
    FormatTenths(widthTenths, text, sizeof(text));
    WriteEscape(&pdev->stream, "\x1B*t", 'h', text, TRUE);
    s.rasterDestWidth = widthTenths;
  }
}

}  // namespace kadu::render
