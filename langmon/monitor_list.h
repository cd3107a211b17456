// Live monitors and the check of handles from the spooler.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
void RegisterMonitor(MonitorRecord* m);
// Takes a live monitor out of the list (no new caller finds it); nullptr
// (last error set) for an unknown handle.
MonitorRecord* UnregisterMonitor(HANDLE h);
// The monitor of a handle, returned with its lock held; nullptr (last error
// set) for a null or unknown handle.
MonitorRecord* EnterMonitor(HANDLE h);
// The open port of a handle, returned with its monitor's lock held and
// counted as a caller; nullptr (last error set) for a null, unknown, closing
// or foreign handle. LeavePort undoes both.
PortRecord* EnterPort(HANDLE h);
void LeavePort(PortRecord* p);

}  // namespace langmon
