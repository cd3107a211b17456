// The port's registry thread: registry writes are handed to it one at a
// time and made there through the spooler's callbacks. A port whose thread
// could not start writes on the caller's thread; a requester waits a bounded
// time, and the request holds its own copy of the data.
#include <cstring>

#include "langmon/monitor_lock.h"
#include "langmon/monitor_settings.h"
#include "langmon/registry_writer.h"

namespace langmon {
namespace {

constexpr DWORD kRequestWait = 10000;

DWORD WINAPI RegistryThreadMain(LPVOID param) {
  auto* p = static_cast<PortRecord*>(param);
  HANDLE events[2] = {p->registryRequestEvent, p->registryStopEvent};
  for (;;) {
    DWORD got = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (got != WAIT_OBJECT_0) break;  // stop, or the events are gone
    LockMonitor(p->monitor);
    RegistryRequest& r = p->registryRequest;
    if (__atomic_load_n(&r.busy, __ATOMIC_ACQUIRE)) {
      r.result = WriteRegistryValue(p, r.root, r.key, r.value, r.type, r.data, r.size);
      r.error = r.result ? 0 : GetLastError();
      __atomic_store_n(&r.busy, 0, __ATOMIC_RELEASE);
    }
    UnlockMonitor(p->monitor);
  }
  return 0;
}

void CloseEvents(PortRecord* p) {
  if (p->registryRequestEvent) CloseHandle(p->registryRequestEvent);
  if (p->registryStopEvent) CloseHandle(p->registryStopEvent);
  p->registryRequestEvent = p->registryStopEvent = nullptr;
}

}  // namespace

void StartRegistryThread(PortRecord* p) {
  if (p->registryThread) return;
  p->registryRequestEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  p->registryStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (p->registryRequestEvent && p->registryStopEvent)
    p->registryThread = CreateThread(nullptr, 16 * 1024, RegistryThreadMain, p, 0, nullptr);
  if (!p->registryThread) CloseEvents(p);
}

void StopRegistryThread(PortRecord* p) {
  if (!p->registryThread) return;
  SetEvent(p->registryStopEvent);
  WaitUnlocked(p->monitor, p->registryThread, INFINITE);  // it never waits for anything but its events and the lock
  CloseHandle(p->registryThread);
  p->registryThread = nullptr;
  CloseEvents(p);
}

BOOL QueueRegistryWrite(PortRecord* p, HANDLE root, const char* key, const char* value, DWORD type,
                        const void* data, DWORD size) {
  if (!p->registryThread) return WriteRegistryValue(p, root, key, value, type, data, size);
  RegistryRequest& r = p->registryRequest;
  if (size > sizeof r.data || __atomic_load_n(&r.busy, __ATOMIC_ACQUIRE)) {
    SetLastError(size > sizeof r.data ? ERROR_INSUFFICIENT_BUFFER : ERROR_BUSY);
    return FALSE;
  }
  r.root = root;
  lstrcpynA(r.key, key, sizeof r.key);
  lstrcpynA(r.value, value, sizeof r.value);
  r.type = type;
  std::memcpy(r.data, data, size);
  r.size = size;
  r.result = FALSE;
  __atomic_store_n(&r.busy, 1, __ATOMIC_RELEASE);
  SetEvent(p->registryRequestEvent);
  DWORD start = GetTickCount();
  while (__atomic_load_n(&r.busy, __ATOMIC_ACQUIRE) && Elapsed(start) < kRequestWait) SleepUnlocked(p->monitor, 1);
  if (__atomic_load_n(&r.busy, __ATOMIC_ACQUIRE)) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  SetLastError(r.error);
  return r.result;
}

}  // namespace langmon
