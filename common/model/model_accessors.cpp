/*
 * Answers paper, media, quality and memory questions about a model from its ModelInfo, mostly by
 * turning a position in one of the model's lists into a row of the shared paper table or of the
 * record's media table. Paper and media lookups clamp the stored counts first and check each list
 * entry against its table, so a negative or oversized count or an out-of-range entry means "no
 * row" rather than a read past an array. Paper accessors that return a row fall back to the
 * default paper through UsableIndex; media accessors fall back to the list's order and then to
 * entry 0.
 */
#include "common/model/model_accessors.h"

#include <algorithm>

#include "common/model/builtin_tables.h"
#include "common/model/model_store.h"
#include "common/model/user_paper.h"

namespace kadu {
namespace {

bool InList(int index, int count) { return index >= 0 && index < count; }

// A negative count reads as 0 and a count above the items array's capacity reads as that capacity.
int PaperListCount(const ModelInfo& info) {
  int n = info.paper.count;
  return n < 0 ? 0 : (n > int(kPaperListCapacity) ? int(kPaperListCapacity) : n);
}

int ShortCount(const ShortList& l) {
  int n = l.count;
  return n < 0 ? 0 : (n > int(kShortListCapacity) ? int(kShortListCapacity) : n);
}

// The paper table index of a list entry, or -1.
int TableIndexAt(const ModelInfo& info, int index) {
  if (!InList(index, PaperListCount(info))) return -1;
  uint32_t t = info.paper.items[index];
  // The entry is unsigned, so one unsigned comparison rejects any value at or past the current
  // paper table's row count.
  return t < uint32_t(PaperTableCount()) ? int(t) : -1;
}

// A list index that names a paper table row: the index itself, else the
// default paper; -1 when neither does.
int UsableIndex(const ModelInfo& info, int index) {
  if (TableIndexAt(info, index) >= 0) return index;
  int d = DefaultPaperIndex(info);
  return TableIndexAt(info, d) >= 0 ? d : -1;
}

// An index outside the list is replaced by media.order and then by 0, so with 13 entries, index 20
// and order 2 the answer comes from entry 2; only an empty list gives -1.
int MediaTableIndexAt(const ModelInfo& info, int index) {
  const ModelRecord& rec = RecordOfInfo(info);
  int count = ShortCount(info.media);
  if (!InList(index, count)) index = info.media.order;
  if (!InList(index, count)) index = 0;
  if (!InList(index, count)) return -1;
  uint32_t t = info.media.items[index];
  // A negative media count reads as an empty table, and the count never goes past the array's
  // capacity.
  int tableCount = rec.mediaCount < 0 ? 0 : std::min<int>(rec.mediaCount, kMediaTableCapacity);
  return t < uint32_t(tableCount) ? int(t) : -1;
}

}  // namespace

// An order outside the list gives position 0, even for an empty list, where TableIndexAt then
// reports -1.
int DefaultPaperIndex(const ModelInfo& info) {
  int order = info.paper.order;
  return InList(order, PaperListCount(info)) ? order : 0;
}

// Positions are scanned in order and the first whose row carries the code wins; entries that name
// no row are skipped.
int PaperIndexOfCode(const ModelInfo& info, int code) {
  const PaperRecord* rows = PaperTableRows();
  for (int i = 0; i < PaperListCount(info); ++i) {
    int t = TableIndexAt(info, i);
    if (t >= 0 && rows[t].code == code) return i;
  }
  UserPaperEntry e;
  // The user paper cache is searched only for codes above 276 that are not in the list.
  if (code > 276 && FindUserPaper(code, &e) && WithinCustomLimits(info, e.width, e.length)) return -2;
  return -1;
}

int PaperCodeAt(const ModelInfo& info, int index) {
  int t = TableIndexAt(info, index);
  return t < 0 ? 0 : PaperTableRows()[t].code;
}

const PaperRecord* PaperRecordAt(const ModelInfo& info, int index) {
  int i = UsableIndex(info, index);
  return i < 0 ? nullptr : &PaperTableRows()[TableIndexAt(info, i)];
}

// The outputs are zeroed first, so a bad index leaves 0, 0; unlike PaperRecordAt there is no
// default-paper fallback.
void PaperSizeAt(const ModelInfo& info, int index, int* width, int* length) {
  *width = *length = 0;
  int t = TableIndexAt(info, index);
  if (t >= 0) PaperSizeTenths(PaperTableRows()[t], width, length);
}

uint32_t PaperFlagsAt(const ModelInfo& info, int index) {
  int i = UsableIndex(info, index);
  if (i < 0) return 0;
  // The mask array is indexed by paper table row, not by list position.
  return RecordOfInfo(info).paperMasks[TableIndexAt(info, i)];
}

const uint16_t* PrintableAreaAt(const ModelInfo& info, int index, int orientation) {
  const PaperRecord* r = PaperRecordAt(info, index);
  if (!r) return nullptr;
  // Any orientation other than 1 gets the landscape words.
  return orientation == 1 ? r->portrait : r->landscape;
}

// When the code is not in the list, index stays -1 and PaperFlagsAt reads the default paper's
// mask; code 300 is searched as 256, and if that paper allows duplex, 300 itself is returned.
int DuplexPaperOfCode(const ModelInfo& info, int code, bool manual) {
  int lookup = code > 276 ? 256 : code;
  int index = -1;
  for (int i = 0; i < PaperListCount(info) && index < 0; ++i)
    if (PaperCodeAt(info, i) == lookup) index = i;
  uint32_t bit = manual ? 0x400 : 0x100;
  if (PaperFlagsAt(info, index) & bit) return code;
  return PaperCodeAt(info, DefaultPaperIndex(info));
}

int MediaIndexOfCode(const ModelInfo& info, int code) {
  const ModelRecord& rec = RecordOfInfo(info);
  for (int i = 0; i < ShortCount(info.media); ++i) {
    uint32_t t = info.media.items[i];
    // This repeats the clamp used by MediaTableIndexAt, but a code not found gives -1 with no
    // fallback.
    if (t < uint32_t(std::min<int>(std::max<int>(rec.mediaCount, 0), kMediaTableCapacity)) &&
        rec.mediaTable[t].code == code)
      return i;
  }
  return -1;
}

int MediaCodeAt(const ModelInfo& info, int index) {
  int t = MediaTableIndexAt(info, index);
  return t < 0 ? 0 : RecordOfInfo(info).mediaTable[t].code;
}

uint32_t MediaMaskAt(const ModelInfo& info, int index) {
  int t = MediaTableIndexAt(info, index);
  return t < 0 ? 0 : RecordOfInfo(info).mediaTable[t].mask;
}

int MediaStringAt(const ModelInfo& info, int index) {
  int t = MediaTableIndexAt(info, index);
  return t < 0 ? 0 : RecordOfInfo(info).mediaTable[t].displayString;
}

// A null record gives 600; levels -4..-1 and 300, 600 and 1200 pass through; any other negative
// value becomes -3 and any other positive one 600, so 400 gives 600 and -7 gives -3.
int DefaultQuality(const ModelRecord* record) {
  if (!record) return 600;
  int q = record->defaults.printQuality;
  if ((q >= -4 && q <= -1) || q == 300 || q == 600 || q == 1200) return q;
  return q < 0 ? -3 : 600;
}

int DefaultUiQuality(const ModelRecord* record) {
  int q = record ? record->defaults.uiQuality : -3;
  return (q >= -4 && q <= -1) ? q : -3;
}

// Level -4 reads qualityType[0] and -1 reads qualityType[3]; the stored entry must also lie inside
// kQualityTable.
int QualityCodeOfLevel(const ModelInfo& info, int level) {
  if (level < -4 || level > -1) return -1;
  int entry = info.qualityType[level + 4];
  if (entry < 0 || entry >= int(kQualityTableSize)) return -1;
  return kQualityTable[entry].code;
}

// Worked case: option 1 at 600 dpi without kResidentFont gives 11408 - 320 + 180 = 11268; any
// resolution other than 300 or 600 subtracts 480, and an unknown option uses the first base.
uint32_t MemoryEstimate(const ModelInfo& info, int option, int resolution) {
  static const uint32_t kBase[] = {3316, 11408, 19600, 35984};
  uint32_t kb = (option >= 0 && option <= 3) ? kBase[option] : kBase[0];
  kb -= resolution == 300 ? 160 : (resolution == 600 ? 320 : 480);
  if (!(info.features & kResidentFont)) kb += 180;
  return kb;
}

// Sizes map to the smallest option whose bound they fit, so 16000 gives 2; sizes above 36864 fall
// back to 0 like non-positive ones.
int MemoryOptionOfSize(int32_t kb) {
  if (kb <= 0) return 0;
  if (kb <= 4096) return 0;
  if (kb <= 12288) return 1;
  if (kb <= 20480) return 2;
  if (kb <= 36864) return 3;
  return 0;
}

}  // namespace kadu
