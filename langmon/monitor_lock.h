// The monitor lock, and the rule that every wait for another monitor thread
// or for the printer releases it completely.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
void LockMonitor(MonitorRecord* m);
void UnlockMonitor(MonitorRecord* m);
// Leaves the lock however deep the caller holds it; returns that depth (0
// when the caller did not hold it).
LONG ReleaseMonitorLock(MonitorRecord* m);
void RetakeMonitorLock(MonitorRecord* m, LONG depth);
void SleepUnlocked(MonitorRecord* m, DWORD ms);
DWORD WaitUnlocked(MonitorRecord* m, HANDLE h, DWORD ms);
inline DWORD Elapsed(DWORD since) { return GetTickCount() - since; }

}  // namespace langmon
