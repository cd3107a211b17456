/*
 * Clamps a model record read from files or caches so that every list count, default entry, table
 * index and string stays inside its array or table, and picks the active paper list by region.
 * SanitizeModelRecord checks each part in turn. The media list is checked only after mediaCount is
 * clamped, because that count is the media list's limit.
 */
#include "common/model/model_record.h"

#include <algorithm>

#include "common/model/builtin_tables.h"
#include "common/model/dither_table.h"
#include "common/model/model_files.h"

namespace kadu {
namespace {

// Drops paper indexes at or past paperCount (a zero paperCount keeps all of them), compacts the
// rest, and keeps one index 0 when none survive. Example: items {3, 70, 5} with paperCount 64
// become {3, 5} with count 2, and an order of 2 falls back to builtinOrder if it is below 2, else
// to 0.
void SanitizePaperList(PaperList* l, int paperCount, int builtinOrder) {
  int n = std::max<int>(0, std::min<int>(l->count, kPaperListCapacity));
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (paperCount == 0 || l->items[i] < uint32_t(paperCount)) l->items[kept++] = l->items[i];
  if (kept == 0) l->items[kept++] = 0;
  for (int i = kept; i < int(kPaperListCapacity); ++i) l->items[i] = 0;
  l->count = int16_t(kept);
  if (l->order < 0 || l->order >= kept) l->order = builtinOrder < kept ? builtinOrder : 0;
}

// Items below `limit`, or in [extraFrom, extraTo), are kept.
void SanitizeShortList(ShortList* l, uint32_t limit, uint32_t extraFrom, uint32_t extraTo, bool allowMinusOne) {
  int n = std::max<int>(0, std::min<int>(l->count, kShortListCapacity));
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    uint32_t e = l->items[i];
    if (e < limit || (e >= extraFrom && e < extraTo)) l->items[kept++] = e;
  }
  for (int i = kept; i < int(kShortListCapacity); ++i) l->items[i] = 0;
  l->count = int16_t(kept);
  // Order -1 survives only where it is allowed; on the source list it means the default paper type
  // is the default source.
  bool ok = (l->order >= 0 && l->order < kept) || (allowMinusOne && l->order == -1);
  if (!ok) l->order = 0;
}

void Terminate(WCHAR* s, size_t chars) { s[chars - 1] = 0; }

}  // namespace

void ChoosePaperList(ModelInfo* info) {
  if (info->features & kJapan) return;
  info->paper = IsLetterCountry() ? info->paperInch : info->paperMm;
}

void SanitizeModelRecord(ModelRecord* r, int paperCount) {
  ModelInfo& info = r->info;
  Terminate(info.driverName, kModelNameChars + 1);
  SanitizePaperList(&info.paper, paperCount, 1);
  SanitizePaperList(&info.paperInch, paperCount, 0);
  SanitizePaperList(&info.paperMm, paperCount, 0);
  SanitizeShortList(&info.source, kSourceTableSize, kPaperTypeSourceBase, kPaperTypeSourceBase + kShortListCapacity,
                    true);
  SanitizeShortList(&info.paperType, kPaperTypeTableSize, 0, 0, false);
  r->mediaCount = int16_t(std::max<int>(0, std::min<int>(r->mediaCount, kMediaTableCapacity)));
  SanitizeShortList(&info.media, uint32_t(r->mediaCount), 0, 0, false);
  // Out-of-range quality entries fall back to 3, 2, 1, 0 for the four slots in order, while -1 is
  // kept.
  static const int16_t kQuality[4] = {3, 2, 1, 0};
  for (int i = 0; i < 4; ++i)
    if (info.qualityType[i] < -1 || info.qualityType[i] >= int(kQualityTableSize)) info.qualityType[i] = kQuality[i];
  for (size_t i = 0; i < kDitherListCapacity; ++i) {
    info.meshTables[i] = uint32_t(DitherSlotOfId(ResolveMeshId(info.meshIds[i])));
    info.lineTables[i] = uint32_t(DitherSlotOfId(ResolveLineId(info.lineIds[i])));
  }
  for (auto& e : r->subst) {
    Terminate(e.trueTypeFace, 64);
    Terminate(e.deviceFace, 64);
  }
  r->substCapacity = int16_t(kSubstCapacity);
  UserDefaults& ud = r->defaults;
  Terminate(ud.driverName, 128);
  Terminate(ud.text440, 20);
  Terminate(ud.wmFont, 32);
  Terminate(ud.valCodePass, 16);
}

}  // namespace kadu
