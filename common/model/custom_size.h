// The custom paper size limits of a model, from its record.
#pragma once
#include <cstdint>

#include "common/model/model_record.h"

namespace kadu {

// The custom size limits (SizeLimit order): "UDFreeSize_Portrait", or
// "UDFinisherSize_Portrait" on A3Printer models with the finisher installed.
void CustomSizeLimits(const ModelInfo& info, int16_t limits[8]);
bool WithinCustomLimits(const ModelInfo& info, int width, int length);

}  // namespace kadu
