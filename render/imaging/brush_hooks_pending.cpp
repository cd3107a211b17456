// Placeholder hooks until brushes, colour translation and dithering exist.
#include "render/ddi/ddi_hooks.h"
#include "render/ddi/hook_impl.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

BOOL ImplRealizeBrush(BRUSHOBJ*, SURFOBJ* psoTarget, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  (void)PdevFromSurface(psoTarget);
  return FALSE;
}

KADU_EXPORT ULONG APIENTRY DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return 0; }

}  // namespace kadu::render
