#include "render/job/pjl_trailer.h"

#include "render/output/escape_writer.h"
#include "render/output/gl2_writer.h"
#include "render/pdev/pdev.h"
#include "render/job/pjl_header.h"
#include "render/output/gl2_writer.h"
#include "render/pcl/printer_reset.h"
#include "render/vector/gl2_commands.h"

namespace kadu::render {

BOOL WriteJobTrailer(PDEV* pdev, BOOL deviceMode) {
  // An input window would clip the next job's HP-GL/2 drawing. The window
  // flag is set again at every page start, so a device job always ends with
  // "IW;" unless its last page cleared the window itself.
  // Entered only for that, so the stream never switches context for nothing.
  if (deviceMode && pdev->gl2.windowSet) {
    SetGL2Context(&pdev->stream, TRUE);
    GL2SetWindow(pdev, nullptr);
  }
  SetGL2Context(&pdev->stream, FALSE);
  WriteEscapeString(&pdev->stream, "\x1b" "E", nullptr, nullptr);
  NotePrinterResetWritten(pdev);
  WriteEscapeString(&pdev->stream, "\x1b%-12345X@PJL\r\n", nullptr, nullptr);
  WriteEscapeString(&pdev->stream, "@PJL RDYMSG DISPLAY = \"\"\n", nullptr, nullptr);
  WriteEscapeString(&pdev->stream, "@PJL EOJ NAME = \"End \"\n", nullptr, nullptr);
  WriteEscapeString(&pdev->stream, "\x1b%-12345X", nullptr, nullptr);
  NotePrinterResetWritten(pdev);
  ResetEscapeCombining(&pdev->stream);
  return TRUE;
}

}  // namespace kadu::render
