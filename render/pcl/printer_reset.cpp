/*
 * Resets the HP-GL/2 and PCL caches, the context flag and escape grouping after a printer reset.
 */
#include "render/pcl/printer_reset.h"

#include "render/output/escape_writer.h"
#include "render/pcl/pcl_state.h"
#include "render/vector/gl2_state.h"

namespace kadu::render {

void NotePrinterReset(PDEV* pdev) {
  Gl2StateResetPage(pdev);
  PclStateResetPage(pdev);
  pdev->stream.inGL2 = FALSE;
  ResetEscapeCombining(&pdev->stream);
}

}  // namespace kadu::render
