/*
 * Sends PCL pattern selection, transparency and pattern-ID commands, each but the ID cached in
 * PclState, and frames one user-defined pattern download. PclDownloadPattern writes a 12-byte
 * header of big-endian words before the data. It then marks the HP-GL/2 fill type unknown, because
 * the pattern behind it has changed.
 */
#include "render/pcl/pcl_pattern.h"

#include "render/pdev/pdev.h"
#include "render/output/spool_stream.h"
#include "render/output/escape_value.h"
#include "render/output/gl2_writer.h"
#include "render/pdev/cache_unknown.h"

namespace kadu::render {

namespace {

// Mode 1 sends 0 (transparent); every other mode sends 1.
LONG TransparencyValue(DWORD mode) { return mode == 1 ? 0 : 1; }

void PutWord(BYTE* p, DWORD v) {
  // High byte first.
  p[0] = BYTE(v >> 8);
  p[1] = BYTE(v);
}

}  // namespace

void PclSelectPattern(PDEV* pdev, LONG n) {
  SetGL2Context(&pdev->stream, FALSE);
  if (n == pdev->pcl.selectedPattern) return;
  pdev->pcl.selectedPattern = n;
  WriteEscapeNumber(&pdev->stream, "\x1B*v", 't', n, TRUE);
}

void PclSourceTransparency(PDEV* pdev, DWORD mode) {
  SetGL2Context(&pdev->stream, FALSE);
  if (mode == pdev->pcl.sourceTransparency) return;
  pdev->pcl.sourceTransparency = mode;
  WriteEscapeNumber(&pdev->stream, "\x1B*v", 'n', TransparencyValue(mode), TRUE);
}

void PclPatternTransparency(PDEV* pdev, DWORD mode) {
  SetGL2Context(&pdev->stream, FALSE);
  if (mode == pdev->pcl.patternTransparency) return;
  pdev->pcl.patternTransparency = mode;
  WriteEscapeNumber(&pdev->stream, "\x1B*v", 'o', TransparencyValue(mode), TRUE);
}

void PclForgetTransparency(PDEV* pdev) {
  // Afterwards any requested mode other than 0xFFFFFFFF differs from the cache and is written.
  pdev->pcl.sourceTransparency = 0xFFFFFFFFu;
  pdev->pcl.patternTransparency = 0xFFFFFFFFu;
}

void PclSetPatternId(PDEV* pdev, LONG id) {
  SetGL2Context(&pdev->stream, FALSE);
  WriteEscapeNumber(&pdev->stream, "\x1B*c", 'g', id, TRUE);
  pdev->pcl.patternId = id;
}

DWORD PatternResolution(const PDEV* pdev) {
  DWORD dpi = pdev->vector.dpi;
  // 600 dpi stays 600; 1200 with true1200 stays 1200; 1200 without it, or 2400, states 600.
  if (dpi < 1200 || (dpi == 1200 && pdev->vector.true1200)) return dpi;
  return 600;
}

void PclDownloadPattern(PDEV* pdev, const BYTE* bits, WORD width, WORD height, DWORD length,
                        BOOL continuation) {
  SetGL2Context(&pdev->stream, FALSE);
  // Without bits only the header goes, and the byte count covers it alone.
  if (!bits) length = 0;
  // Byte 1 is the continuation flag; height, width and the two resolutions follow as 16-bit words
  // from byte 4.
  BYTE header[kPatternHeaderSize] = {20, BYTE(continuation ? 1 : 0), 1, 0};
  PutWord(header + 4, height);
  PutWord(header + 6, width);
  DWORD resolution = PatternResolution(pdev);
  PutWord(header + 8, resolution);
  PutWord(header + 10, resolution);
  // The count covers data and header: a full piece gives 32 755 + 12 = 32 767.
  WriteEscapeNumber(&pdev->stream, "\x1B*c", 'w', LONG(length + kPatternHeaderSize), TRUE);
  DWORD written = 0;
  SpoolWrite(&pdev->stream, header, INT(sizeof(header)), &written);
  if (length) SpoolWrite(&pdev->stream, bits, INT(length), &written);
  Gl2State& g = pdev->gl2;
  g.fillType = g.fillP1 = g.fillP2 = kUnknownValue;
}

}  // namespace kadu::render
