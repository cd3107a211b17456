// Calls of the lower port monitor.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
BOOL LowerWrite(PortRecord* p, const BYTE* data, DWORD size, DWORD* written);
// Writes all of `data` with as many lower writes as it takes; FALSE when one
// fails or takes nothing.
BOOL LowerWriteAll(PortRecord* p, const BYTE* data, DWORD size);
BOOL LowerRead(PortRecord* p, BYTE* data, DWORD size, DWORD* read);
BOOL LowerControl(PortRecord* p, DWORD control, const void* in, DWORD inSize, void* out, DWORD outSize,
                  DWORD* returned);

}  // namespace langmon
