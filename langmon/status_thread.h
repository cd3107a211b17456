// The port's status thread.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
BOOL StartStatusThread(PortRecord* p);
void WakeStatusThread(PortRecord* p);
void StopStatusThread(PortRecord* p, DWORD step);

}  // namespace langmon
