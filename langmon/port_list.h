// Port records in the monitor's list, and the class of a port.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
PortRecord* FindPort(MonitorRecord* m, const char* name);
PortRecord* CreatePort(MonitorRecord* m, const char* name);
// Unlinks and frees a record; its threads must have ended. Lock held.
void FreePort(PortRecord* p);
// Closes a port completely (entry ClosePort and Shutdown). Lock held, the
// caller counted in `callers`; the record is gone afterwards.
void ClosePortLocked(PortRecord* p);

// port_class.cpp
void ClassifyPort(PortRecord* p, const char* name);

}  // namespace langmon
