// A port's shared status block: opened at port open, and guarded by its
// named mutex, always taken inside the monitor lock.
#pragma once
#include <cstddef>

#include "langmon/port_record.h"

namespace langmon {

BOOL OpenSharedBlock(PortRecord* p);
void CloseSharedBlock(PortRecord* p);
// FALSE without a block, or when its mutex stays taken (a hung status monitor).
BOOL LockBlock(PortRecord* p);
void UnlockBlock(PortRecord* p);
// The names of the port's mutex and block.
void SharedBlockNames(const PortRecord* p, char* mutexName, char* blockName, size_t chars);

}  // namespace langmon
