// Placeholder hooks until text output exists.
#include "render/ddi/ddi_hooks.h"
#include "render/ddi/hook_impl.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

BOOL ImplTextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  (void)PdevFromSurface(pso);
  return FALSE;
}

KADU_EXPORT ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return 0; }

}  // namespace kadu::render
