// The bidirectional parallel port device ("Bi" + port name) and the driver
// service behind it. The device is asked for up to 20 times; while it is
// missing, the service is made to exist, to be configured and to run.
//
// Installing waits (100 ms between attempts, up to 20 s for a service state)
// and these waits, like every other wait of the monitor, leave the monitor
// lock; one installation at a time is kept by a lock of its own, always taken
// without the monitor lock held.
#include <mutex>

#include "langmon/monitor_lock.h"
#include "langmon/names.h"
#include "langmon/parallel_service.h"

namespace langmon {
namespace {

constexpr int kDeviceAttempts = 20;
constexpr DWORD kAttemptPause = 100;
constexpr DWORD kStateWait = 20000;
constexpr DWORD kStatePause = 100;

std::mutex& InstallLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

const WCHAR* ServiceNameW() {
  static const WCHAR name[] = u"QelPar";
  return name;
}

// Polls until the service is in `state` or the wait is over; the last status read stays in `status`.
void WaitForState(SC_HANDLE service, DWORD state, SERVICE_STATUS* status) {
  DWORD start = GetTickCount();
  for (;;) {
    if (!QueryServiceStatus(service, status)) status->dwCurrentState = 0;
    if (status->dwCurrentState == state || Elapsed(start) >= kStateWait) return;
    Sleep(kStatePause);
  }
}

}  // namespace

BOOL EnsureService(SC_HANDLE manager, PMONITORINIT init, const char* file) {
  bool created = false;
  SC_HANDLE service = OpenServiceW(manager, ServiceNameW(), SERVICE_ALL_ACCESS);
  if (!service) {
    if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) return FALSE;
    service = CreateServiceFromFile(manager, file);
    if (!service) return FALSE;
    created = true;
  }
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service, &status)) status.dwCurrentState = 0;
  if (status.dwCurrentState == SERVICE_RUNNING) {
    CloseServiceHandle(service);
    return TRUE;
  }
  if (!ApplyRegistryEntries(init, file)) {
    // Only a service made here is taken away again (so that the next open
    // makes it afresh); one installed by someone else stays as it was.
    if (created) {
      SERVICE_STATUS stop{};
      if (ControlService(service, SERVICE_CONTROL_STOP, &stop)) WaitForState(service, SERVICE_STOPPED, &status);
      DeleteService(service);
    }
  } else if (StartServiceW(service, 0, nullptr)) {
    WaitForState(service, SERVICE_RUNNING, &status);
  }
  CloseServiceHandle(service);
  return status.dwCurrentState == SERVICE_RUNNING;
}

BOOL InstallParallelService(PMONITORINIT init) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return FALSE;
  char file[MAX_PATH + 16];
  ServiceFilePath(file, sizeof file);
  BOOL ok = EnsureService(manager, init, file);
  CloseServiceHandle(manager);
  return ok;
}

BOOL EnsureParallelDevice(PortRecord* p) {
  if (p->portType != kTypeParallel) return TRUE;
  char cut[kNameChars + 1], device[kNameChars + 3];
  CutPortName(p->portName, cut, sizeof cut);
  lstrcpyA(device, "Bi");
  lstrcatA(device, cut);
  PMONITORINIT init = p->monitor->init;
  LONG depth = ReleaseMonitorLock(p->monitor);
  BOOL found = FALSE;
  {
    std::lock_guard<std::mutex> installing(InstallLock());
    for (int attempt = 0; attempt < kDeviceAttempts; ++attempt) {
      if (attempt > 0) Sleep(kAttemptPause);
      char target[260];
      if (QueryDosDeviceA(device, target, sizeof target)) {
        found = TRUE;
        break;
      }
      if (GetLastError() == ERROR_FILE_NOT_FOUND && !InstallParallelService(init)) break;
    }
  }
  RetakeMonitorLock(p->monitor, depth);
  return found;
}

}  // namespace langmon
