// Placeholder bodies until the bit-block transfers exist: they check the
// target's PDEV, then fail.
#include "render/ddi/hook_impl.h"
#include "render/pdev/pdev.h"

namespace kadu::render {

// Every bit-block transfer fails here. The only work is looking up the target surface's PDEV, and
// that result is thrown away.
BOOL ImplBitBlt(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                POINTL*, ROP4) {
  (void)PdevFromSurface(psoTrg);
  // FALSE tells the caller the transfer did not happen.
  return FALSE;
}

// Works like ImplBitBlt; the PDEV lookup uses the destination surface.
BOOL ImplCopyBits(SURFOBJ* psoDest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
  (void)PdevFromSurface(psoDest);
  return FALSE;
}

BOOL ImplStretchBlt(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                    RECTL*, POINTL*, ULONG) {
  (void)PdevFromSurface(psoDest);
  return FALSE;
}

// The stretch variants follow the same pattern, including the ROP and brush form.
BOOL ImplStretchBltROP(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                       RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  (void)PdevFromSurface(psoDest);
  return FALSE;
}

}  // namespace kadu::render
