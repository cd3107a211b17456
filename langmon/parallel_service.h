// The bidirectional parallel port device and its driver service.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
BOOL EnsureParallelDevice(PortRecord* p);

}  // namespace langmon
