// The network probe module says whether the printer sits on a network port
// and gives its address; the SNMP client module is loaded for a job and
// unloaded after it. Modules are taken from the printer driver's folder only,
// by full path, and only when the file is there.
#include <cstdio>
#include <cstring>

#include "langmon/monitor_lock.h"
#include "langmon/network_status.h"
#include "langmon/printer_access.h"

namespace langmon {
namespace {

constexpr char kProbeModule[] = "VELNETXT.DLL";
constexpr char kClientModule[] = "VELNETXS.DLL";
constexpr DWORD kAddressChars = 260;

// folder + "\" + name, when that file exists.
bool ModulePath(const char* folder, const char* name, char* out, size_t chars) {
  int n = std::snprintf(out, chars, "%s\\%s", folder, name);
  if (n <= 0 || size_t(n) >= chars) return false;
  DWORD a = GetFileAttributesA(out);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

template <typename F>
F Bind(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

void ForgetClient(PortRecord* p, bool unload) {
  if (p->snmpModule && unload) FreeLibrary(p->snmpModule);
  p->snmpModule = nullptr;
  p->snmpOpen = nullptr;
  p->snmpPost = nullptr;
  p->snmpClose = nullptr;
}

}  // namespace

BOOL NetworkProbe(PortRecord* p) {
  char folder[kNameChars], path[2 * kNameChars];
  if (!ReadDriverFolder(p, folder, sizeof folder) || !ModulePath(folder, kProbeModule, path, sizeof path))
    return FALSE;
  HMODULE m = LoadLibraryA(path);
  if (!m) return FALSE;
  auto isValid = Bind<IsValidPortFn>(m, "IsValidPort");
  auto getAddress = Bind<GetIPAddressFn>(m, "GetIPAddress");
  char address[kAddressChars + 1] = "";
  BOOL ok = isValid && getAddress && isValid(p->printerName) && getAddress(p->printerName, address, kAddressChars);
  FreeLibrary(m);
  if (!ok) return FALSE;
  address[kAddressChars] = '\0';  // whatever the module wrote, the copy ends here
  lstrcpynA(p->ipAddress, address, sizeof p->ipAddress);
  lstrcpynA(p->driverFolder, folder, sizeof p->driverFolder);
  return TRUE;
}

void NetworkStartup(PortRecord* p) {
  if (p->winsockStarted) return;
  WSADATA data;
  p->winsockStarted = WSAStartup(MAKEWORD(2, 0), &data) == 0;
}

void NetworkCleanup(PortRecord* p) {
  DropSnmpReply(p);
  ForgetClient(p, true);
  if (p->winsockStarted) WSACleanup();
  p->winsockStarted = FALSE;
}

void LoadSnmpClient(PortRecord* p) {
  if (!p->network || !p->driverFolder[0] || !p->ipAddress[0] || p->snmpSession > 0) return;
  if (!p->snmpModule) {
    char path[2 * kNameChars];
    if (!ModulePath(p->driverFolder, kClientModule, path, sizeof path)) return;
    HMODULE m = LoadLibraryA(path);
    if (!m) return;
    p->snmpModule = m;
    p->snmpOpen = Bind<SnmpOpenPortFn>(m, "QelSnmpc_OpenPort");
    p->snmpPost = Bind<SnmpPostFn>(m, "QelSnmpc_PostSnmpMessage");
    p->snmpClose = Bind<SnmpClosePortFn>(m, "QelSnmpc_ClosePort");
  }
  LONG session = p->snmpOpen && p->snmpPost && p->snmpClose ? p->snmpOpen(1, 0) : 0;
  if (session > 0)
    p->snmpSession = session;
  else
    ForgetClient(p, true);  // a module that refuses the session: the port prints without SNMP status
}

void CloseSnmpSession(PortRecord* p) {
  LONG session = p->snmpSession;
  if (session <= 0 || !p->snmpClose) return;
  p->snmpSession = 0;
  SnmpClosePortFn close = p->snmpClose;
  // The client may wait for its own thread to end: not with the lock held.
  LONG depth = ReleaseMonitorLock(p->monitor);
  BOOL closed = close(session);
  RetakeMonitorLock(p->monitor, depth);
  // Not closed: requests still under way will complete later, into the
  // module, so it stays loaded for good.
  ForgetClient(p, closed != FALSE);
}

}  // namespace langmon
