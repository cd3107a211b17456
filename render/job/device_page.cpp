/*
 * Writes the per-sheet set-up of device-mode pages and the optional backing sheet after a
 * transparency. WriteDevicePageHeader puts commands in a fixed order: the manual-duplex notice and
 * restored job state, source and media, orientation, size and duplex (only after a source change),
 * line spacing and text length, envelope offset, picture frame, N-up placement, duplex side, and
 * finally HP-GL/2 scaling. The paper-source and media caches in p->page and the PDEV_PAPER_CHANGED
 * flag are shared with the page_commands functions. Both public functions report failure only
 * through the stream's write error.
 */
#include "render/job/device_page.h"

#include <string_view>

#include "render/output/escape_writer.h"
#include "render/output/format_string.h"
#include "render/job/page_commands.h"
#include "render/pdev/pdev.h"
#include "render/job/pjl_header.h"
#include "render/job/pjl_source_media.h"
#include "render/job/print_direction.h"
#include "render/geometry/units.h"
#include "render/vector/gl2_commands.h"
#include "render/output/gl2_writer.h"
#include "render/nup/nup_page.h"
#include "render/pcl/pcl_job.h"
#include "render/pcl/pcl_palette.h"
#include "render/pcl/pcl_pattern.h"

namespace kadu::render {

namespace {

const kadu::PrivateDevmode& Priv(const PDEV* p) { return p->devmode.priv; }

void Put(PDEV* p, const char* text) { WriteEscapeString(&p->stream, text, nullptr, nullptr); }
void Escape(PDEV* p, const char* prefix, char terminator, long value, BOOL final) {
  char buf[32];
  FormatString(buf, sizeof(buf), "%l", value);
  WriteEscape(&p->stream, prefix, terminator, buf, final);
}
void Tenths(PDEV* p, const char* prefix, char terminator, long tenths, BOOL final) {
  char buf[32];
  FormatTenths(LONG(tenths), buf, sizeof(buf));
  WriteEscape(&p->stream, prefix, terminator, buf, final);
}

// The PCL state of the device job header again, after the printer reset
// that ends a manual-duplex notification.
void RestoreJobState(PDEV* p) {
  // Mirrors the device-mode job header in pjl_header, because the notice's reset wiped that state.
  if (Priv(p).wColorModeFlag != 1) Put(p, "\x1b&b1M");
  Put(p, "\x1b*r0F");
  // Soft fonts are gone with the reset.
  Put(p, "\x1b*c0F");
  GL2InitState(p);
  WriteOutputBinCommand(p);
  PclSetForeground(p, 1);
  PclMonochromeMode(p);
  WriteCopiesAndDuplex(p);
}

// Unit of measure and raster resolution of the device job header.
void UnitAndResolution(PDEV* p) {
  // Below 1200 dpi the raster resolution equals the unit of measure. At 1200 and above, "\e/t#R"
  // takes a string chosen by the sub-mode flags, checking 600x2400 before true 1200.
  DWORD res = p->resolution, sub = p->subMode;
  Escape(p, "\x1b&u", 'd', long(res), TRUE);
  if (res < 1200) {
    Escape(p, "\x1b*t", 'r', long(res), TRUE);
    return;
  }
  const char* v = (sub & SUBMODE_600X2400) ? "2400" : (sub & SUBMODE_TRUE1200) ? "12001200" : "1200";
  WriteEscape(&p->stream, "\x1b/t", 'r', v, TRUE);
}

// The printable page; a poster sheet frames one tile.
void PictureFrame(PDEV* p) {
  // A zero resolution is treated as 600 so the divisions below stay defined.
  long res = long(p->resolution ? p->resolution : 600);
  LONG width = p->layout.pageWidth, height = p->layout.pageHeight;
  // A poster tile's size in dots is converted to device pixels and replaces the page size.
  if (p->layout.posterColumns) {
    width = DotsToPixels(p->layout.posterTile.cx, DWORD(res));
    height = DotsToPixels(p->layout.posterTile.cy, DWORD(res));
  }
  // Falls back to the PDEV page size when the layout gives no positive size.
  if (width <= 0 || height <= 0) {
    width = p->pageSize.cx;
    height = p->pageSize.cy;
  }
  // Frame sizes are counted in units of 1/7200 inch for FormatTenths; only the width adds one
  // pixel. For example, 4960 pixels at 600 dpi gives 4961*7200/600 = 59532.
  Tenths(p, "\x1b*c", 'x', long((int64_t(width) + 1) * 7200 / res), FALSE);
  Tenths(p, "\x1b*c", 'y', long(int64_t(height) * 7200 / res), TRUE);
}

void Gl2PageSetup(PDEV* p) {
  LONG res = LONG(p->resolution);
  // P1-P2 spans 1016 plotter units, one inch in HP-GL/2, and the scale maps that inch to `res`
  // user units, so one user unit is one device pixel.
  GL2SetP1P2(p, 0, 0, 1016, 1016);
  GL2SetScale(p, res, res);
  // The anchor corner is set except for colour output without detail bit 0x2. Its vertical offset
  // is the page height modulo the halftone cell: a height of 6599 with 8-pixel cells gives 7, and
  // a zero cell gives 0.
  bool colourOnly = p->vector.colorOutput && !(Priv(p).wDetailFlags & 0x2);
  if (!colourOnly) {
    LONG cell = LONG(p->halftoneCell);
    LONG height = p->layout.pageHeight > 0 ? p->layout.pageHeight : p->pageSize.cy;
    GL2AnchorCorner(p, 0, cell > 0 ? height % cell : 0);
  }
  SetGL2Context(&p->stream, FALSE);
}

bool IsTransparency(const PDEV* p) {
  SourceMedia m = MapSourceMedia(JobSource(p), JobMediaNibble(p), JobManualFeed(p), ModelHas(p, kadu::kEnvMode));
  return m.pclType && std::string_view(m.pclType) == "Transparency";
}

}  // namespace

BOOL WriteDevicePageHeader(PDEV* p) {
  // The notice ends in a printer reset, so the job state must be restored before anything else
  // goes out.
  if (WriteManualDuplexNotice(p, FALSE)) RestoreJobState(p);
  WritePageSource(p, FALSE);
  PclForgetTransparency(p);
  SetGL2Context(&p->stream, FALSE);
  WritePageMedia(p);
  bool manual = ManualDuplexInEffect(p);
  if (manual) UnitAndResolution(p);
  // The direction is that of the page about to be printed. It is cached, sent as the orientation,
  // used for the envelope offset and gives the layout rotation in 90-degree steps.
  int direction = PrintDirection(p, p->pageCount + 1);
  p->page.cachedDirection = direction;
  Escape(p, "\x1b&l", 'o', direction, FALSE);
  // WritePageSource sets this flag when it sends a new source. Size and duplex are then resent and
  // the flag is cleared; duplex is 0 in finishing mode 2 or manual duplex.
  if (p->flags & PDEV_PAPER_CHANGED) {
    Escape(p, "\x1b&l", 'a', PageSizeValue(p), FALSE);
    Escape(p, "\x1b&l", 's', (Priv(p).dwFinishingMode == 2 || manual) ? 0 : JobDuplexValue(p), FALSE);
    p->flags &= ~DWORD(PDEV_PAPER_CHANGED);
  }
  // Six lines per inch and a one-line top margin, the basis of the text length that follows.
  WriteEscape(&p->stream, "\x1b&l", 'd', "6", FALSE);
  WriteEscape(&p->stream, "\x1b&l", 'e', "1", FALSE);
  Escape(p, "\x1b&l", 'f', PageTextLength(p), TRUE);
  WriteEnvelopeOffset(p, direction);
  PictureFrame(p);
  p->layout.rotation = direction * 90;
  PlaceNupPage(p, 1);
  GL2Rotate(p, 0);
  SetGL2Context(&p->stream, FALSE);
  Put(p, "\x1b*c0T");
  if (manual) UnitAndResolution(p);
  WriteDuplexSide(p);
  Gl2PageSetup(p);
  return p->stream.writeError ? FALSE : TRUE;
}

BOOL EjectDeviceSheet(PDEV* p) {
  if (!FinishNupSheet(p)) return FALSE;
  // Without the interleave setting, or on media other than transparency, only the write status is
  // reported.
  if (!Priv(p).wTransparencyInterleave || !IsTransparency(p)) return p->stream.writeError ? FALSE : TRUE;
  SourceMedia m = MapSourceMedia(Priv(p).wTransparencySource, 0, JobManualFeed(p), ModelHas(p, kadu::kEnvMode));
  bool env = IsEnvModePaper(p);
  SetGL2Context(&p->stream, FALSE);
  // Envelope-mode paper forces source 4. The cached source is updated, and the media cache is set
  // to -1 so the next WritePageMedia resends it.
  Escape(p, "\x1b&l", 'h', env ? 4 : m.pclSource, TRUE);
  p->page.cachedSource = env ? 4 : m.pclSource;
  if (env) Put(p, "\x1b&n1Wd");
  else PclMediaType(p, m.pclType);
  Put(p, " ");
  p->page.cachedMedia = -1;
  // The form feed ejects the backing sheet itself.
  Put(p, "\f");  // the backing sheet carries no separators
  return p->stream.writeError ? FALSE : TRUE;
}

}  // namespace kadu::render
