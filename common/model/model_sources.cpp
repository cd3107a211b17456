/*
 * Maps a ModelInfo's list entries to source codes. An element below kSourceTableSize names a
 * source table row. An element at or above kPaperTypeSourceBase names entry (element − base) of
 * the paper-type list, whose code is kPaperTypeCodeBase plus that entry's paper-type table index.
 * Every lookup clamps list counts and returns -1, false or a fallback code rather than read past a
 * list.
 */
#include "common/model/model_sources.h"

#include "common/model/builtin_tables.h"

namespace kadu {
namespace {

bool InList(int index, int count) { return index >= 0 && index < count; }

int ShortCount(const ShortList& l) {
  int n = l.count;
  return n < 0 ? 0 : (n > int(kShortListCapacity) ? int(kShortListCapacity) : n);
}

// Elements below kPaperTypeSourceBase but not below kSourceTableSize name nothing and give false,
// as do paper-type references past the list or the table.
bool SourceCodeOfElement(const ModelInfo& info, uint32_t e, int* code) {
  if (e < kSourceTableSize) {
    *code = kSourceTable[e].code;
    return true;
  }
  if (e < kPaperTypeSourceBase) return false;
  int pt = int(e - kPaperTypeSourceBase);
  if (!InList(pt, ShortCount(info.paperType)) || info.paperType.items[pt] >= kPaperTypeTableSize) return false;
  *code = kPaperTypeCodeBase + int(info.paperType.items[pt]);
  return true;
}

}  // namespace

int SourceIndexOfCode(const ModelInfo& info, int code) {
  for (int i = 0; i < ShortCount(info.source); ++i) {
    int c;
    if (SourceCodeOfElement(info, info.source.items[i], &c) && c == code) return i;
  }
  return -1;
}

int PaperTypeIndexOfCode(const ModelInfo& info, int code) {
  for (int i = 0; i < ShortCount(info.paperType); ++i)
    if (info.paperType.items[i] < kPaperTypeTableSize && kPaperTypeCodeBase + int(info.paperType.items[i]) == code)
      return i;
  return -1;
}

bool SourceCodeOfListIndex(const ModelInfo& info, int index, int* code) {
  if (index >= int(kPaperTypeSourceBase)) return SourceCodeOfElement(info, uint32_t(index), code);
  if (!InList(index, ShortCount(info.source))) return false;
  return SourceCodeOfElement(info, info.source.items[index], code);
}

int SourceCodeAt(const ModelInfo& info, int index) {
  int code;
  if (InList(index, ShortCount(info.source)) && SourceCodeOfElement(info, info.source.items[index], &code))
    return code;
  return DefaultSourceCode(info);
}

// Falls back in this order: the paper type at paperType.order when the source order is -1, else
// the source at source.order, then the first source entry, then the first source table row.
int DefaultSourceCode(const ModelInfo& info) {
  int code;
  if (info.source.order == -1) {
    int pt = info.paperType.order;
    if (InList(pt, ShortCount(info.paperType)) && info.paperType.items[pt] < kPaperTypeTableSize)
      return kPaperTypeCodeBase + int(info.paperType.items[pt]);
  } else if (InList(info.source.order, ShortCount(info.source)) &&
             SourceCodeOfElement(info, info.source.items[info.source.order], &code)) {
    return code;
  }
  if (ShortCount(info.source) > 0 && SourceCodeOfElement(info, info.source.items[0], &code)) return code;
  return kSourceTable[0].code;
}

}  // namespace kadu
