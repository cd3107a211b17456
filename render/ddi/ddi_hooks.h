// The exports of the rendering library: driver entry and the 30 DDI hooks,
// with the engine's calling conventions.
#pragma once
#include "render/ddi/export.h"
#include "windows.h"

namespace kadu::render {

// The library's loader entry; `reason` tells whether a process or thread is attaching or
// detaching.
KADU_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
// The engine asks here for driver facts chosen by dwMode; pcbNeeded receives the size of the
// answer, so a short cbBuf can be detected.
KADU_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
// The engine's first call: it passes its version and the size of DRVENABLEDATA, which the driver
// fills with its own version and its table of hooks.
KADU_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
KADU_EXPORT VOID APIENTRY DrvDisableDriver(void);

// Creates the per-device state from the device mode and fills `pdevcaps` (cjCaps bytes) and `pdi`
// (cjDevInfo bytes). The DHPDEV it returns comes back to every per-device hook, and its body runs
// through GuardedHookBodies::EnablePDEV.
KADU_EXPORT DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                          ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                          LPWSTR pwszDeviceName, HANDLE hDriver);
// Carries state from the old PDEV to the new one when the device mode changes within a job.
KADU_EXPORT BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
// Gives the driver the engine's handle for a PDEV after DrvEnablePDEV; GuardedHookBodies has no
// entry for it.
KADU_EXPORT VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
KADU_EXPORT VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
// Returns the drawing surface of the PDEV; DrvDisableSurface releases it.
KADU_EXPORT HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
KADU_EXPORT VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev);
KADU_EXPORT ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
// The page and job bracket: DrvStartDoc once per job, DrvStartPage before each page is drawn,
// DrvSendPage when it is finished, and DrvEndDoc at the end.
KADU_EXPORT BOOL APIENTRY DrvStartPage(SURFOBJ* pso);
KADU_EXPORT BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
KADU_EXPORT BOOL APIENTRY DrvSendPage(SURFOBJ* pso);
KADU_EXPORT BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl);
// With a banded surface the engine draws a page band by band, and pptl receives each band's
// origin; neither call has a GuardedHookBodies entry.
KADU_EXPORT BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
KADU_EXPORT BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl);
// Each drawing hook from here through DrvTextOut, and also DrvPaint, has a guarded body of the
// same name taking the same arguments.
KADU_EXPORT BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                    POINTL* pptlBrush, ROP4 rop4);
KADU_EXPORT BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
KADU_EXPORT BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                           RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
KADU_EXPORT BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                          XLATEOBJ* pxlo, ULONG iHatch);
KADU_EXPORT BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                      RECTL* prclDest, POINTL* pptlSrc);
KADU_EXPORT BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                        POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
KADU_EXPORT BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                      MIX mix, FLONG flOptions);
KADU_EXPORT BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                               BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                               POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
KADU_EXPORT BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                     RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                     MIX mix);
// Font queries for device fonts: face metrics, glyph and kerning trees, and per-glyph data. None
// of them is routed through GuardedHookBodies.
KADU_EXPORT PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
KADU_EXPORT PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
KADU_EXPORT LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                                           PVOID pv, ULONG cjSize);
// DrvEscape passes caller data through: pvIn holds cjIn bytes in and pvOut has room for cjOut
// bytes out.
KADU_EXPORT ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
KADU_EXPORT ULONG APIENTRY DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
KADU_EXPORT BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
// DrvGetGlyphMode and DrvQueryAdvanceWidths answer per font object, with no guarded body; the
// widths go to pvWidths, one per glyph in phg.
KADU_EXPORT ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
KADU_EXPORT BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                                PVOID pvWidths, ULONG cGlyphs);

}  // namespace kadu::render
