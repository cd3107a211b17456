// Placeholder bodies until path rendering exists: they check the PDEV, then fail.
#include "render/ddi/hook_impl.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

// Resolves the PDEV from the surface and discards it; FALSE comes back whatever the path, clip,
// transform, brush, line attributes or mix.
BOOL ImplStrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  (void)PdevFromSurface(pso);
  return FALSE;
}

// Same pattern: the fill mode and mix are ignored and FALSE is returned.
BOOL ImplFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  (void)PdevFromSurface(pso);
  return FALSE;
}

BOOL ImplStrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                           MIX, FLONG) {
  (void)PdevFromSurface(pso);
  return FALSE;
}

// Paint likewise returns FALSE for any clip region and brush.
BOOL ImplPaint(SURFOBJ* pso, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  (void)PdevFromSurface(pso);
  return FALSE;
}

}  // namespace kadu::render
