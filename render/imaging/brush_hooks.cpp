// DrvRealizeBrush and DrvDitherColor.
#include <cstring>

#include "render/ddi/ddi_hooks.h"
#include "render/ddi/hook_impl.h"
#include "render/imaging/grey.h"
#include "render/imaging/realized_brush.h"

namespace kadu::render {
namespace {

// Realizations that belong to a GDI brush object get their memory from the engine through
// BRUSHOBJ_pvAllocRbrush.
void* EngineBlock(BRUSHOBJ* pbo, ULONG cj) { return BRUSHOBJ_pvAllocRbrush(pbo, cj); }
// Realizations made for the driver's own drawing come zero-filled from the process heap, and the
// PDEV owns them.
void* HeapBlock(BRUSHOBJ*, ULONG cj) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cj); }

PDEV* PdevOfTarget(SURFOBJ* pso) {
  if (!pso) return nullptr;
  // A surface's dhsurf is preferred over its dhpdev. Either handle is read as a PDEV and accepted
  // only if PdevIsValid agrees.
  auto* p = reinterpret_cast<PDEV*>(pso->dhsurf ? static_cast<void*>(pso->dhsurf) : static_cast<void*>(pso->dhpdev));
  return PdevIsValid(p) ? p : nullptr;
}

}  // namespace

BOOL ImplRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch) {
  PDEV* pdev = PdevOfTarget(psoTarget);
  if (!pdev) return FALSE;
  // With no brush object there is no colour to query, so BR_NOSOLID stands in.
  ULONG solid = pbo ? BRUSHOBJ_ulGetBrushColor(pbo) : BR_NOSOLID;
  if (!pbo) {
    // Realized for the driver's own drawing: the previous one goes.
    if (pdev->imaging.ownBrush) HeapFree(GetProcessHeap(), 0, pdev->imaging.ownBrush);
    // The new realization is kept in ownBrush until the next such call or ReleaseHalftone frees
    // it.
    pdev->imaging.ownBrush = RealizeBrush(pdev, nullptr, psoTarget, psoPattern, psoMask, pxlo, iHatch, solid, HeapBlock);
    pdev->imaging.ownBrushColor = BR_NOSOLID;
    return pdev->imaging.ownBrush != nullptr;
  }
  return RealizeBrush(pdev, pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch, solid, EngineBlock) != nullptr;
}

KADU_EXPORT ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  // DCR_SOLID is returned when the PDEV is not in raster mode, has no output array or has no
  // halftoning set up yet.
  if (!PdevIsValid(pdev) || !pdev->rasterMode || !pul || !pdev->imaging.ready) return DCR_SOLID;
  const HalftoneMatrix& m = pdev->imaging.render;
  BYTE g = GreyOf(rgb);
  ULONG bitsAcross = m.width * (iMode == DM_MONOCHROME ? 1u : 24u);
  // Rows are padded to whole 32-bit units. For example, a 6-wide monochrome matrix gives (6+31)/8
  // = 4, and & ~3 keeps 4 bytes.
  ULONG rowBytes = ((bitsAcross + 31) / 8) & ~3u;
  auto* out = reinterpret_cast<BYTE*>(pul);
  std::memset(out, 0, size_t(rowBytes) * m.height);
  for (LONG y = 0; y < m.height; ++y)
    for (LONG x = 0; x < m.width; ++x)
      if (g < m.level[y * m.width + x]) out[y * rowBytes + x / 8] |= BYTE(0x80 >> (x & 7));
  return DCR_DRIVER;
}

}  // namespace kadu::render
