// Status of network ports by SNMP.
#pragma once
#include "langmon/port_record.h"
#include "langmon/status_codes.h"

namespace langmon {
BOOL NetworkProbe(PortRecord* p);
void NetworkStartup(PortRecord* p);
void NetworkCleanup(PortRecord* p);
void LoadSnmpClient(PortRecord* p);
void CloseSnmpSession(PortRecord* p);
BOOL NetworkDeviceId(PortRecord* p);
BOOL NetworkStatus(PortRecord* p, Codes* codes);
void PollNetworkStatus(PortRecord* p, BOOL first);

}  // namespace langmon
