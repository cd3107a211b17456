// The bodies of the 20 guarded hooks. Each exported hook runs its body under
// the exception guard, calling it through GuardedHookBodies so that a test can
// put a body of its own in place of one.
#pragma once
#include "windows.h"

namespace kadu::render {

// Each Impl function takes exactly the parameters of the Drv hook of the same name, so the guard
// forwards its arguments unchanged. A change here must be matched in the hook's declaration.
DHPDEV ImplEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                      ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                      HANDLE hDriver);
BOOL ImplResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
// The VOID bodies cannot report failure by their return value.
VOID ImplDisablePDEV(DHPDEV dhpdev);
HSURF ImplEnableSurface(DHPDEV dhpdev);
VOID ImplDisableSurface(DHPDEV dhpdev);
// Receives the job number and document name along with the surface.
BOOL ImplStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL ImplEndDoc(SURFOBJ* pso, FLONG fl);
BOOL ImplStartPage(SURFOBJ* pso);
BOOL ImplSendPage(SURFOBJ* pso);
BOOL ImplBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL ImplCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
BOOL ImplStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                    ULONG iMode);
BOOL ImplStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                       ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL ImplTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL ImplStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                    LINEATTRS* plineattrs, MIX mix);
BOOL ImplFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG flOptions);
BOOL ImplStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                           FLONG flOptions);
BOOL ImplPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// Unlike most bodies, Escape returns a ULONG result rather than a BOOL.
ULONG ImplEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
BOOL ImplRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                      ULONG iHatch);

// Holds one pointer per guarded body. decltype keeps each field's type equal to its Impl function,
// so a replacement must have the same signature. The fields are not in the order of the
// declarations above (DisablePDEV comes before ResetPDEV), so a positional initializer must follow
// the field order.
struct GuardedHookBodies {
  decltype(&ImplEnablePDEV) EnablePDEV;
  decltype(&ImplDisablePDEV) DisablePDEV;
  decltype(&ImplResetPDEV) ResetPDEV;
  decltype(&ImplEnableSurface) EnableSurface;
  decltype(&ImplDisableSurface) DisableSurface;
  decltype(&ImplStartDoc) StartDoc;
  decltype(&ImplEndDoc) EndDoc;
  decltype(&ImplStartPage) StartPage;
  decltype(&ImplSendPage) SendPage;
  decltype(&ImplBitBlt) BitBlt;
  decltype(&ImplCopyBits) CopyBits;
  decltype(&ImplStretchBlt) StretchBlt;
  decltype(&ImplStretchBltROP) StretchBltROP;
  decltype(&ImplTextOut) TextOut;
  decltype(&ImplStrokePath) StrokePath;
  decltype(&ImplFillPath) FillPath;
  decltype(&ImplStrokeAndFillPath) StrokeAndFillPath;
  decltype(&ImplPaint) Paint;
  decltype(&ImplEscape) Escape;
  decltype(&ImplRealizeBrush) RealizeBrush;
};

// The table the exported hooks call through. A test replaces one field with its own body, and
// copying kShippedHookBodies back restores every field at once.
extern GuardedHookBodies g_hookBodies;
// The bodies the library ships with.
extern const GuardedHookBodies kShippedHookBodies;

}  // namespace kadu::render
