/*
 * Reads a model's custom paper size limits from its record and checks a width and length against
 * them.
 */
#include "common/model/custom_size.h"

#include "common/model/model_store.h"

namespace kadu {

void CustomSizeLimits(const ModelInfo& info, int16_t limits[8]) {
  const ModelRecord& rec = RecordOfInfo(info);
  // The finisher line needs both the A3Printer feature and an installed finisher; otherwise the
  // free-size line applies.
  bool finisher = (info.features & kA3Printer) && (info.finisherType & kFinisherInstalled);
  const int16_t* line = finisher ? rec.finisherSize[0] : rec.freeSize[0];
  for (int i = 0; i < 8; ++i) limits[i] = line[i];
}

bool WithinCustomLimits(const ModelInfo& info, int width, int length) {
  int16_t l[8];
  CustomSizeLimits(info, l);
  return width >= l[kMinWidth] && width <= l[kMaxWidth] && length >= l[kMinLength] && length <= l[kMaxLength];
}

}  // namespace kadu
