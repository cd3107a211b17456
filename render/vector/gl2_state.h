// Lifecycle of the PDEV's HP-GL/2 state, for the PDEV code:
//   Gl2StateInit       when a PDEV is enabled: every cache unknown.
//   Gl2StateResetPage  at the start of every page: every cache unknown, the
//                      style copy freed.
//   Gl2StateCarry      DrvResetPDEV: the old PDEV's state goes to the new one;
//                      the style copy moves (the old PDEV no longer owns it).
//   Gl2StateRelease    DrvDisablePDEV: frees the style copy.
// After writing "\eE" or a UEL, call NotePrinterReset (render/pcl/printer_reset.h).
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

void Gl2StateInit(PDEV* pdev);
void Gl2StateResetPage(PDEV* pdev);
void Gl2StateCarry(PDEV* to, PDEV* from);
void Gl2StateRelease(PDEV* pdev);
// Every cached instruction value becomes unknown (after IN, "\eE" or a page
// start); the context flag, current point and path flags are left alone.
void Gl2ForgetCaches(PDEV* pdev);

}  // namespace kadu::render
