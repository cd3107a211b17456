// Status of network ports by SNMP, through the driver's two network modules:
// the probe ("VELNETXT.DLL": is the printer on a network port, and its
// address) and the SNMP client ("VELNETXS.DLL": GET requests answered
// asynchronously). Both are loaded by full path from the driver's folder only.
#pragma once
#include "langmon/port_record.h"
#include "langmon/status_codes.h"

namespace langmon {

// The OIDs read. The maker's arc (its private enterprise number) is ours to fill in.
#define KADU_ENTERPRISE "1.3.6.1.4.1.32473"
constexpr char kOidDeviceId[] = "1.3.6.1.4.1.11.2.3.9.1.1.7.0";
constexpr char kOidLanguagePrefix[] = KADU_ENTERPRISE ".1.1.1.1.1.3500.1.2.";  // + n, from 1
constexpr char kOidOnlineFlag[] = KADU_ENTERPRISE ".1.1.1.1.2.30.0";
constexpr char kOidStatusPrefix[] = KADU_ENTERPRISE ".1.3.1.1.8.3.1.2.";  // + n, from 1

constexpr DWORD kSnmpWait = 15000;
constexpr DWORD kMaxNetworkCodes = 250;

// network_probe.cpp
BOOL NetworkProbe(PortRecord* p);
void NetworkStartup(PortRecord* p);
void NetworkCleanup(PortRecord* p);
void LoadSnmpClient(PortRecord* p);   // OpenSnmpClient
void CloseSnmpSession(PortRecord* p);  // CloseSnmpClient; leaves the monitor lock while the client closes

// snmp_get.cpp
// Whether the machine has an interface up besides the loopback one (Windows 2000 and later).
BOOL NetworkUsable(PortRecord* p);
// One GET, waited for with the lock left; the reply stays in p->snmpReply.
DWORD SnmpGet(PortRecord* p, const char* oid);
// The value of `oid` in the port's reply, terminated; FALSE when it is missing or does not fit.
BOOL SnmpValue(PortRecord* p, const char* oid, char* out, DWORD size);
void DropSnmpReply(PortRecord* p);
// The completion given to the client; its context is a request number, never a pointer.
void WINAPI SnmpDone(void* context, SnmpReply* reply);
// A copy of a reply in one block (pointers into the block); null when it cannot be made.
SnmpReply* CopySnmpReply(const SnmpReply* reply);
DWORD MapPostError(LONG result);
DWORD MapSnmpErrorStatus(DWORD status);
// Completions that came for a request nobody waits for any more (test inspection).
LONG LateSnmpCompletions();

// network_status.cpp
BOOL NetworkDeviceId(PortRecord* p);
BOOL NetworkStatus(PortRecord* p, Codes* codes);
void PollNetworkStatus(PortRecord* p, BOOL first);

}  // namespace langmon
