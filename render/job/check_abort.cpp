/*
 * Reports whether page and band work may continue; on a user cancel it writes a printer reset and
 * marks every cached printer state as reset.
 */
#include "render/job/check_abort.h"

#include "render/output/escape_writer.h"
#include "render/pdev/pdev.h"
#include "render/job/pjl_header.h"

namespace kadu::render {

BOOL CheckAbort(PDEV* pdev, SURFOBJ* pso) {
  if (!pdev || pdev->stream.writeError) return FALSE;
  if (EngCheckAbort(pso)) {
    WriteEscape(&pdev->stream, "\x1B" "E", 0, nullptr, TRUE);  // printer reset
    NotePrinterResetWritten(pdev);
    return FALSE;
  }
  return TRUE;
}

}  // namespace kadu::render
