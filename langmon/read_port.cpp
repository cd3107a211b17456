// ReadPort: what the printer sent, straight from the lower port.
#include "langmon/entry_points.h"
#include "langmon/lower_port.h"
#include "langmon/monitor_list.h"

namespace langmon {

BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  // A null handle or count, or a null buffer with a nonzero size, is rejected before the port is
  // entered.
  if (!hPort || !pcbRead || (!pBuffer && cbBuffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbRead = 0;
  PortRecord* p = EnterPort(hPort);
  if (!p) return FALSE;
  if (!(p->flags & kPortOpen)) {
    LeavePort(p);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL ok = LowerRead(p, pBuffer, cbBuffer, pcbRead);
  // The lower read's error is saved before LeavePort and restored after it, only on failure.
  DWORD error = GetLastError();
  LeavePort(p);
  if (!ok) SetLastError(error);
  return ok;
}

}  // namespace langmon
