#include "render/job/pjl_trailer.h"

#include "render/output/escape_writer.h"
#include "render/output/gl2_writer.h"
#include "render/pdev/pdev.h"
#include "render/job/pjl_header.h"
#include "render/output/gl2_writer.h"
#include "render/pcl/printer_reset.h"

namespace kadu::render {

BOOL WriteJobTrailer(PDEV* pdev, BOOL deviceMode) {
  // An input window would clip the next job's HP-GL/2 drawing.
  // Entered only for that, so the stream never switches context for nothing.
  if (deviceMode && pdev->gl2InputWindow) {
    WriteGL2(&pdev->stream, "IW;");
    pdev->gl2InputWindow = FALSE;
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
