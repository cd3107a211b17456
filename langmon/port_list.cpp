// Port records: one per open port, in the monitor's list, keyed by the port
// name without regard to case.
#include <cstring>

#include "langmon/block_access.h"
#include "langmon/monitor_lock.h"
#include "langmon/monitor_settings.h"
#include "langmon/network_status.h"
#include "langmon/port_list.h"
#include "langmon/printer_access.h"
#include "langmon/registry_writer.h"
#include "langmon/status_monitor_link.h"
#include "langmon/status_thread.h"

namespace langmon {

// Walks the monitor's list from its head and returns the first record whose name matches under
// lstrcmpiA, or nullptr when none does.
PortRecord* FindPort(MonitorRecord* m, const char* name) {
  for (PortRecord* p = m->ports; p; p = p->next)
    if (lstrcmpiA(p->portName, name) == 0) return p;
  return nullptr;
}

PortRecord* CreatePort(MonitorRecord* m, const char* name) {
  // One heap block holds the record and then the name with its terminator: for "LPT1" the size is
  // sizeof(PortRecord) + 5.
  size_t nameBytes = std::strlen(name) + 1;
  DWORD size = DWORD(sizeof(PortRecord) + nameBytes);
  auto* p = static_cast<PortRecord*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
  if (!p) return nullptr;
  // The reply buffer is a separate zeroed block; if it cannot be had, the record is freed and the
  // call fails with ERROR_NOT_ENOUGH_MEMORY.
  p->readBuffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kReadBufferSize));
  if (!p->readBuffer) {
    HeapFree(GetProcessHeap(), 0, p);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  p->signature = kPortSignature;
  p->size = size;
  p->monitor = m;
  p->portName = reinterpret_cast<char*>(p + 1);
  std::memcpy(p->portName, name, nameBytes);
  p->localInterval = 500;
  p->networkInterval = 5000;
  p->continuousJobInterval = 8000;
  p->warningConfirmTime = 20000;
  p->busyTimeout = 90000;
  p->osMajor = m->osMajor;
  p->osMinor = m->osMinor;
  // The read chunk is 64 KiB or 4 KiB, chosen from the OS version the monitor recorded.
  p->readChunk = AtLeast(p->osMajor, p->osMinor, 5, 1) ? 65536 : 4096;
  // Appending at the tail keeps the list in creation order.
  PortRecord** tail = &m->ports;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
  return p;
}

void FreePort(PortRecord* p) {
  // Walks the links, not the records, so the head and middle cases unlink alike; a record not in
  // the list is still freed.
  for (PortRecord** link = &p->monitor->ports; *link; link = &(*link)->next) {
    if (*link == p) {
      *link = p->next;
      break;
    }
  }
  HeapFree(GetProcessHeap(), 0, p->readBuffer);
  // The signature is cleared before the memory goes back, so the freed block no longer carries
  // kPortSignature.
  p->signature = 0;
  HeapFree(GetProcessHeap(), 0, p);
}

void ClosePortLocked(PortRecord* p) {
  MonitorRecord* m = p->monitor;
  p->closing = TRUE;  // no new callers; callers inside give up their waits
  StopStatusThread(p, 500);
  StopLauncherThread(p);
  while (p->callers > 1) SleepUnlocked(m, 10);
  // The lower port is closed only when this port opened it.
  if ((p->flags & kPortOpen) && p->lower.pfnClosePort) p->lower.pfnClosePort(p->lowerHandle);
  FreeStatusMonitorList(p);
  p->flags &= ~kPortOpen;
  // The shared block's port bit and warning exchange are reset only if the block can be locked.
  if (LockBlock(p)) {
    p->block->portWord &= ~1u;
    p->block->warningRequest = 0;
    p->block->warningSeen = 0;
    p->block->warningAnswer = 0;
    UnlockBlock(p);
  }
  CloseSharedBlock(p);
  CloseSnmpSession(p);
  NetworkCleanup(p);
  StopRegistryThread(p);
  ClosePrinterHandle(p);
  // FreePort comes last, after every thread of the port has been stopped.
  FreePort(p);
}

}  // namespace langmon
