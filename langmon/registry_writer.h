// The per-port registry thread.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
void StartRegistryThread(PortRecord* p);
void StopRegistryThread(PortRecord* p);
// With no registry thread running, the write is made at once on the caller's thread.
BOOL QueueRegistryWrite(PortRecord* p, HANDLE root, const char* key, const char* value, DWORD type,
                        const void* data, DWORD size);

}  // namespace langmon
