// The status monitor program and the consumable warning.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
void ReadWarningAppName(PortRecord* p);
void StartLauncherThread(PortRecord* p);
void StopLauncherThread(PortRecord* p);
void EnsureStatusMonitor(PortRecord* p);
void ReadWarningSettings(PortRecord* p);
BOOL WarningCheck(PortRecord* p);  // TRUE: print, FALSE: stop
void FreeStatusMonitorList(PortRecord* p);

}  // namespace langmon
