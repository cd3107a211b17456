// Ownership of the PDEV's escape stores (render/pdev/escape_stores.h).
#pragma once
#include "render/pdev/pdev.h"

namespace kadu::render {

void EscapeStoresRelease(PDEV* pdev);
// DrvResetPDEV: the stores move to the new PDEV with their ownership.
void EscapeStoresCarry(PDEV* to, PDEV* from);

}  // namespace kadu::render
