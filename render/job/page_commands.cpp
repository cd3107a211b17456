/*
 * Builds the PCL commands that set up one physical page for both raster and device headers. Source
 * and media are compared with the values cached in p->page and resent only on a change or while
 * manual duplex is in effect; a printer reset sets those caches to -1, which forces a resend.
 * WritePageSource raises PDEV_PAPER_CHANGED for the device page header to consume. The
 * manual-duplex notice and the resolution change share NoticeSequence, which records each reset it
 * writes.
 */
#include "render/job/page_commands.h"

#include <cstring>

#include "render/output/escape_writer.h"
#include "render/output/format_string.h"
#include "render/pdev/pdev.h"
#include "render/job/pjl_header.h"
#include "render/job/pjl_paper.h"
#include "render/job/pjl_source_media.h"
#include "render/job/print_direction.h"
#include "render/output/gl2_writer.h"
#include "render/pcl/printer_reset.h"
#include "render/pcl/pcl_job.h"

namespace kadu::render {

namespace {

const kadu::PrivateDevmode& Priv(const PDEV* p) { return p->devmode.priv; }
const DEVMODEW& Pub(const PDEV* p) { return p->devmode.dm; }
bool EnvMode(const PDEV* p) { return ModelHas(p, kadu::kEnvMode); }
// Envelope codes treated as square (custom) under the envelope feature.
bool IsSquareEnvelope(int code) { return code == 73 || code == 74 || code == 91 || code == 271; }

void Put(PDEV* p, const char* text) { WriteEscapeString(&p->stream, text, nullptr, nullptr); }
void Escape(PDEV* p, const char* prefix, char terminator, long value, BOOL final) {
  char buf[32];
  FormatString(buf, sizeof(buf), "%l", value);
  WriteEscape(&p->stream, prefix, terminator, buf, final);
}

// The reset is recorded after the UEL and again after "\eE", so every cached printer state is
// invalid afterwards.
void NoticeSequence(PDEV* p, BOOL resolutionLines, const char* side) {
  Put(p, "\x1b%-12345X@PJL\r\n");
  NotePrinterResetWritten(p);
  if (resolutionLines) WriteResolutionLines(p);
  if (side) {
    Put(p, "@PJL SET QELNOTIFYPAPERSIDE=");
    Put(p, side);
    Put(p, "\n");
  }
  Put(p, "@PJL ENTER LANGUAGE=PCL\n");
  Put(p, "\x1b" "E");
  NotePrinterResetWritten(p);
}

bool LongEdgeFed(const PDEV* p) {
  // The long-edge flag is read from wLongEdgeFeed on envelope models and from wPaperFlags
  // otherwise.
  return EnvMode(p) ? (Priv(p).wLongEdgeFeed & 0x2) != 0 : (Priv(p).wPaperFlags & 0x2) != 0;
}

void PaperPath(PDEV* p, int source) {
  DWORD f = Priv(p).dwFinishingOption;
  // Skipped with finishing options, output bin 18, no default source in the devmode, or a model
  // other than id 1. Value 1 or 2 (long-edge) is sent for source 257 and manual feed. It is 0 for
  // other sources and for later pages of cover-print jobs in finishing mode 1 or 2.
  if ((f & 0x1) || (f & 0x03330000) || Priv(p).wOutputBin == 18) return;
  if (!(Pub(p).dmFields & DM_DEFAULTSOURCE) || !p->model || p->model->info.modelId != 1) return;
  long value = 0;
  bool laterCoverPage = p->pageCount > 0 && Priv(p).wCoverPrint &&
                        (Priv(p).dwFinishingMode == 1 || Priv(p).dwFinishingMode == 2);
  if (!laterCoverPage && (source == 257 || source == DMBIN_MANUAL)) value = LongEdgeFed(p) ? 2 : 1;
  Escape(p, "\x1b/l", 'o', value, TRUE);
}

}  // namespace

bool IsEnvModePaper(const PDEV* p) {
  int code = Pub(p).dmPaperSize;
  return EnvMode(p) && code >= 272 && code <= 274;
}

BOOL WriteManualDuplexNotice(PDEV* p, BOOL resolutionLines) {
  if (!ManualDuplexInEffect(p)) return FALSE;
  int source = Pub(p).dmDefaultSource;
  // For sources with the half rule, one notice comes when the page count reaches half the job
  // rounded up; for example, 5 pages gives the notice at page 3. For plain manual feed, odd counts
  // give "ON", even counts of 2 or more give "OFF", and 0 gives nothing.
  bool half = source == 1 || source == 259 || source == 260 || (source == DMBIN_MANUAL && ManualFeedHalfRule(p));
  DWORD count = p->pageCount;
  if (half) {
    if (count != (Priv(p).dwPageCount + 1) / 2) return FALSE;
    NoticeSequence(p, resolutionLines, "ON");
    return TRUE;
  }
  if (source != DMBIN_MANUAL) return FALSE;
  if (count % 2) NoticeSequence(p, resolutionLines, "ON");
  else if (count >= 2) NoticeSequence(p, resolutionLines, "OFF");
  else return FALSE;
  return TRUE;
}

void WriteResolutionChange(PDEV* p) { NoticeSequence(p, TRUE, nullptr); }

void WritePageSource(PDEV* p, BOOL paperPath) {
  int source = JobSource(p);
  SourceMedia m = MapSourceMedia(source, JobMediaNibble(p), JobManualFeed(p), EnvMode(p));
  long value = IsEnvModePaper(p) ? 4 : m.pclSource;
  // An unchanged source is skipped unless manual duplex is in effect.
  if (value == p->page.cachedSource && !ManualDuplexInEffect(p)) return;
  SetGL2Context(&p->stream, FALSE);
  Escape(p, "\x1b&l", 'h', value, TRUE);
  p->page.cachedSource = value;
  // Tells the device page header to resend the page size and duplex after this source.
  p->flags |= PDEV_PAPER_CHANGED;
  if (paperPath) PaperPath(p, source);
}

void WritePageMedia(PDEV* p) {
  int nibble = JobMediaNibble(p);
  // The media nibble follows the same cache rule as the source.
  if (nibble == p->page.cachedMedia && !ManualDuplexInEffect(p)) return;
  if (IsEnvModePaper(p)) {
    SetGL2Context(&p->stream, FALSE);
    Put(p, "\x1b&n1Wd");
  } else {
    SourceMedia m = MapSourceMedia(JobSource(p), nibble, JobManualFeed(p), EnvMode(p));
    PclMediaType(p, m.pclType);
  }
  p->page.cachedMedia = nibble;
}

long PageSizeValue(const PDEV* p) {
  int code = JobPaperCode(p);
  // Square envelopes on envelope models are sent as size 101; every other code uses the paper
  // table.
  if (EnvMode(p) && IsSquareEnvelope(code)) return 101;
  return PjlPaperRowOf(code).pclSize;
}

// The paper table's text length as it stands: the 6/4 step belongs to the
// job header's own page size sequence only.
long PageTextLength(const PDEV* p) { return PjlPaperRowOf(JobPaperCode(p)).textLength; }

void WriteEnvelopeOffset(PDEV* p, int direction) {
  if (!EnvMode(p) || (direction != 1 && direction != 2)) return;
  int code = Pub(p).dmPaperSize;
  long offset = 0;
  if (IsSquareEnvelope(code)) {
    int nibble = JobMediaNibble(p);
    LONG width = p->layout.sheetPaper.widthDots;
    // A square envelope with media nibble 13..15 narrower than 1500 dots is offset by the
    // shortfall times 72/30. For example, a width of 1200 gives -(300*72/30) = -720.
    if (nibble >= 13 && nibble <= 15 && width < 1500) offset = -((1500 - width) * 72 / 30);
  } else if (code == 263 && (Priv(p).wLongEdgeFeed & 0x2) && Pub(p).dmPaperWidth <= Pub(p).dmPaperLength) {
    long res = long(p->resolution);
    long fiveInches = 5 * res;
    long extent = direction == 1 ? p->paper.physWidth : p->paper.physHeight;
    extent = extent * res / 300;
    if (extent < fiveInches && res >= 10) offset = -((fiveInches - extent) * 72 / (res / 10));
  } else if (code == 274) {
    offset = -226;
  }
  if (offset) {
    SetGL2Context(&p->stream, FALSE);
    Escape(p, "\x1b&l", 'z', offset, TRUE);
  }
}

void WriteRasterUnitAndResolution(PDEV* p) {
  DWORD res = p->resolution, sub = p->subMode;
  long unit = 600;
  // The unit is 600 unless print quality is set at 300 dpi (300) or true-1200 is on at 1200 dpi
  // (1200).
  if ((Pub(p).dmFields & DM_PRINTQUALITY) && res == 300) unit = 300;
  if (res == 1200 && (sub & SUBMODE_TRUE1200)) unit = 1200;
  Escape(p, "\x1b&u", 'd', unit, TRUE);
  // The raster resolution follows the unit below 1200 dpi except in the 600x1200 sub-mode.
  // Otherwise "\e/t#R" is sent, with "1200" for any resolution other than 1200.
  if (res < 1200 && sub != SUBMODE_600X1200) {
    Escape(p, "\x1b*t", 'r', unit, TRUE);
    return;
  }
  const char* v = res != 1200 ? "1200" : (sub & SUBMODE_600X2400) ? "2400" : (sub & SUBMODE_TRUE1200) ? "12001200" : "1200";
  WriteEscape(&p->stream, "\x1b/t", 'r', v, TRUE);
}

void WriteDuplexSide(PDEV* p) {
  DWORD duplex = Pub(p).dmDuplex;
  if ((duplex != DMDUP_VERTICAL && duplex != DMDUP_HORIZONTAL) || Priv(p).wManualDuplex) return;
  long side = 0;
  // Only the first page names a side, 2 when wFirstPageBack bit 0 is set and 1 otherwise; later
  // pages send 0.
  if (p->pageCount == 0) side = (Priv(p).wFirstPageBack & 1) ? 2 : 1;
  SetGL2Context(&p->stream, FALSE);
  Escape(p, "\x1b&a", 'g', side, TRUE);
}

}  // namespace kadu::render
