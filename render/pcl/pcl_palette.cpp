/*
 * Writes PCL palette and foreground commands and keeps the per-entry colour caches that
 * PaletteEntryCache returns, plus the current palette and foreground colour in PclState. The
 * newSheet flag bypasses each cache check, and PclSelectPalette rewrites entries 0 and 1 after
 * every palette change.
 */
#include "render/pcl/pcl_palette.h"

#include "render/output/escape_writer.h"
#include "render/pdev/pdev.h"
#include "render/output/escape_value.h"
#include "render/vector/gl2_commands.h"
#include "render/output/gl2_writer.h"
#include "render/pcl/pcl_state.h"
#include "render/pdev/cache_unknown.h"

namespace kadu::render {

void PclSetForeground(PDEV* pdev, LONG index) {
  SetGL2Context(&pdev->stream, FALSE);
  const DWORD* entry = PaletteEntryCache(&pdev->pcl, index);
  // No cache slot counts as unknown, and an unknown colour never compares equal, so the command is
  // sent.
  DWORD color = entry ? *entry : kUnknownColor;
  PclState& s = pdev->pcl;
  if (color != kUnknownColor && color == s.foreground && !s.newSheet) return;
  // The foreground cache holds the entry's colour, not its index.
  s.foreground = color;
  WriteEscapeNumber(&pdev->stream, "\x1B*v", 's', index, TRUE);
}

void PclSetPaletteEntry(PDEV* pdev, COLORREF rgb, LONG index, BOOL maySkip) {
  SetGL2Context(&pdev->stream, FALSE);
  rgb &= 0xFFFFFF;
  DWORD* entry = PaletteEntryCache(&pdev->pcl, index);
  if (maySkip && entry && *entry == rgb && !pdev->pcl.newSheet) return;
  if (entry) *entry = rgb;
  // Red goes in a, green in b, blue in c: COLORREF 0x336699 sends a = 0x99, b = 0x66, c = 0x33.
  EscapeParam run[] = {{'a', LONG(rgb & 0xFF)}, {'b', LONG((rgb >> 8) & 0xFF)}, {'c', LONG((rgb >> 16) & 0xFF)},
                       {'i', index}};
  WriteEscapeRun(&pdev->stream, "\x1B*v", run, 4);
}

void PclSelectPalette(PDEV* pdev, LONG id) {
  SetGL2Context(&pdev->stream, FALSE);
  PclState& s = pdev->pcl;
  if (id == s.palette && !s.newSheet) return;
  WriteEscapeNumber(&pdev->stream, "\x1B&p", 's', id, TRUE);
  s.palette = id;
  // maySkip FALSE writes both entries even when the cache already holds these colours.
  PclSetPaletteEntry(pdev, 0xFFFFFF, 0, FALSE);
  PclSetPaletteEntry(pdev, 0x000000, 1, FALSE);
}

void SetPenPair(PDEV* pdev, COLORREF rgb, BOOL select) {
  // Only the HP-GL/2 pens change here; the PCL foreground changes only with select.
  GL2SetPenColor(pdev, 0xFFFFFF, 0);
  GL2SetPenColor(pdev, rgb, 1);
  if (select) PclSetForeground(pdev, 1);
}

void PclMonochromeMode(PDEV* pdev) {
  SetGL2Context(&pdev->stream, FALSE);
  WriteEscape(&pdev->stream, "\x1B&b", 'm', "1", TRUE);
}

}  // namespace kadu::render
