// A port's shared status block: opened at port open, and guarded by its
// named mutex, always taken inside the monitor lock.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
BOOL OpenSharedBlock(PortRecord* p);
void CloseSharedBlock(PortRecord* p);
BOOL LockBlock(PortRecord* p);  // FALSE without a block
void UnlockBlock(PortRecord* p);

}  // namespace langmon
