/*
 * Fills the DEVINFO returned for a PDEV: graphics capabilities for raster or device mode, default
 * fonts from the driver's font setting, the halftone cell, and a new RGB palette that the PDEV
 * owns and replaces on each call. CopyDevInfo then copies the result into the caller's buffer.
 */
#include "render/lifecycle/devinfo.h"

#include <algorithm>
#include <cstring>

#include "render/job/driver_settings.h"

namespace kadu::render {

namespace {

constexpr FLONG kCapsDevice = 0x011F;
constexpr FLONG kCapsRaster = 0x200430;
constexpr BYTE kAnsiCharset = 0;
constexpr BYTE kDefaultCharset = 1;
constexpr BYTE kModernFixed = 0x31;   // FF_MODERN | FIXED_PITCH
constexpr BYTE kSwissVariable = 0x22; // FF_SWISS | VARIABLE_PITCH

// True only when no finishing mode, journal flag, watermark bit 0x1, manual duplex or detail bit
// 0x8000 is set; ComputeDevInfo then adds GCAPS_DONTJOURNAL.
bool MayJournal(const PDEV* pdev) {
  const kadu::PrivateDevmode& pv = pdev->devmode.priv;
  return pv.dwFinishingMode == 0 && pv.dwJournalFlag == 0 && (pv.wWatermarkFlags & 0x1) == 0 &&
         pv.wManualDuplex == 0 && (pv.wDetailFlags & 0x8000) == 0;
}

void SetFace(LOGFONTW* lf, const char16_t* face) {
  size_t i = 0;
  // Copies at most LF_FACESIZE - 1 characters and always terminates the name, so a longer face is
  // cut short.
  for (; face[i] && i + 1 < LF_FACESIZE; ++i) lf->lfFaceName[i] = face[i];
  lf->lfFaceName[i] = 0;
}

void FillDeviceFonts(const PDEV* pdev, const WCHAR* face, DEVINFO* di) {
  LOGFONTW base{};
  // A negative height in device pixels for 10 points, rounded to nearest: at 600 dpi, (6000 + 36)
  // / 72 gives 83.
  base.lfHeight = -LONG((pdev->resolution * 10 + 36) / 72);
  base.lfWeight = 400;
  base.lfCharSet = kDefaultCharset;
  base.lfPitchAndFamily = kModernFixed;
  SetFace(&base, face);
  di->lfDefaultFont = base;
  di->lfAnsiVarFont = base;
  di->lfAnsiVarFont.lfCharSet = kAnsiCharset;
  di->lfAnsiVarFont.lfPitchAndFamily = kSwissVariable;
  SetFace(&di->lfAnsiVarFont, u"Helvetica");
  di->lfAnsiFixFont = base;
  di->lfAnsiFixFont.lfCharSet = kAnsiCharset;
  SetFace(&di->lfAnsiFixFont, u"Courier");
}

}  // namespace

BOOL ComputeDevInfo(PDEV* pdev, ULONG deviceFonts, DEVINFO* di) {
  *di = DEVINFO{};
  di->flGraphicsCaps = pdev->rasterMode ? kCapsRaster : kCapsDevice;
  if (MayJournal(pdev)) di->flGraphicsCaps |= GCAPS_DONTJOURNAL;
  WCHAR face[LF_FACESIZE];
  ReadDefaultFontSetting(pdev, face, LF_FACESIZE);
  if (!pdev->rasterMode && deviceFonts > 0) {
    FillDeviceFonts(pdev, face, di);
  } else if (!pdev->rasterMode || face[0]) {
    di->lfDefaultFont.lfCharSet = kDefaultCharset;
    SetFace(&di->lfDefaultFont, face);
  }
  di->cFonts = pdev->rasterMode ? 0 : deviceFonts;
  di->iDitherFormat = BMF_24BPP;
  if (pdev->rasterMode) di->cxDither = di->cyDither = USHORT(pdev->halftoneCell);
  // Deleting the old palette first keeps one palette per PDEV across calls; on failure the PDEV
  // holds none and FALSE is returned.
  if (pdev->palette) EngDeletePalette(pdev->palette);
  pdev->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  if (!pdev->palette) return FALSE;
  di->hpalDefault = pdev->palette;
  return TRUE;
}

void CopyDevInfo(const DEVINFO& di, ULONG cjDevInfo, DEVINFO* pdi) {
  // Copies no more than the smaller of the two sizes, and nothing when the buffer is null or the
  // size is zero.
  size_t n = std::min<size_t>(cjDevInfo, sizeof(DEVINFO));
  if (pdi && n) std::memcpy(pdi, &di, n);
}

}  // namespace kadu::render
