// GetPrinterDataFromPort: device I/O controls go to the lower port; the
// monitor answers three named values itself by asking the printer.
#include <cstring>

#include "langmon/entry_points.h"
#include "langmon/monitor_list.h"
#include "langmon/printer_queries.h"
#include "langmon/registry_writer.h"
#include "langmon/replies.h"

namespace langmon {
namespace {

// The value the memory queries give when the printer's memory is not known.
constexpr DWORD kUnknown = 0xFFFFFFFF;
// For a USB port, this control ID is replaced by the soft reset control.
constexpr DWORD kUsbResetAlias = 7;

// Every path after EnterPort ends here, so the caller count is always given back; the error is set
// after LeavePort, so it is the last error the caller sees.
BOOL Leave(PortRecord* p, BOOL result, DWORD error) {
  LeavePort(p);
  if (!result) SetLastError(error);
  return result;
}

// A control ID of 7 on a USB port sends IOCTL_USBPRINT_SOFT_RESET with no name or buffers; any
// other ID goes to the lower port unchanged.
BOOL Forward(PortRecord* p, DWORD control, LPWSTR name, LPWSTR in, DWORD inSize, LPWSTR out, DWORD outSize,
             LPDWORD returned) {
  if (!p->lower.pfnGetPrinterDataFromPort) return Leave(p, FALSE, ERROR_INVALID_PARAMETER);
  BOOL ok = p->portType == kTypeUsb && control == kUsbResetAlias
                ? p->lower.pfnGetPrinterDataFromPort(p->lowerHandle, IOCTL_USBPRINT_SOFT_RESET, nullptr, nullptr, 0,
                                                     nullptr, 0, returned)
                : p->lower.pfnGetPrinterDataFromPort(p->lowerHandle, control, name, in, inSize, out, outSize,
                                                     returned);
  // The lower call's error is read right away, before Leave can change it.
  return Leave(p, ok, GetLastError());
}

BOOL AnswerAdjustDcs(PortRecord* p, LPWSTR out, DWORD outSize, LPDWORD returned) {
  // Answered only when capability bit 0x2 is set and the capability entry enables AdjustDCS.
  if (!(p->capabilities & 0x2) || !p->cap.adjustDcs) return Leave(p, FALSE, ERROR_INVALID_PARAMETER);
  char value[256];
  BeginReading(p);
  DWORD n = QueryAdjustDCS(p, value, sizeof value);
  EndReading(p);
  // An empty reply or one that fills the whole 256-byte buffer counts as no answer.
  if (n == 0 || n >= sizeof value) return Leave(p, FALSE, ERROR_INVALID_PARAMETER);
  *returned = n;
  if (!out || outSize < n) return Leave(p, FALSE, ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, value, n);
  return Leave(p, TRUE, 0);
}

BOOL AnswerMemory(PortRecord* p, bool installed, const char* name, LPWSTR out, DWORD outSize, LPDWORD returned) {
  // Network ports are refused; the value comes from the printer while the read buffer is held.
  if (p->network || !(p->capabilities & 0x2)) return Leave(p, FALSE, ERROR_INVALID_PARAMETER);
  BeginReading(p);
  DWORD v = installed ? QueryInstalledMemory(p) : QueryAvailableMemory(p);
  EndReading(p);
  if (v == kUnknown) return Leave(p, FALSE, ERROR_INVALID_PARAMETER);
  *returned = sizeof v;
  if (!out || outSize < sizeof v) return Leave(p, FALSE, ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, &v, sizeof v);
  char key[2 * kNameChars];
  lstrcpynA(key, "System\\CurrentControlSet\\Control\\Print\\Printers\\", sizeof key);
  lstrcatA(key, p->printerName);
  lstrcatA(key, "\\PrinterDriverData");
  // The value is also queued to the printer's PrinterDriverData key under the same name; the
  // write's result does not change the answer.
  QueueRegistryWrite(p, reinterpret_cast<HANDLE>(HKEY_LOCAL_MACHINE), key, name, REG_DWORD, &v, sizeof v);
  return Leave(p, TRUE, 0);
}

}  // namespace

BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                                   DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  if (!hPort || !lpcbReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpcbReturned = 0;
  PortRecord* p = EnterPort(hPort);
  if (!p) return FALSE;
  // A nonzero ControlID is a device control; zero asks for a named value, which needs
  // bidirectional PJL.
  if (ControlID != 0)
    return Forward(p, ControlID, pValueName, lpInBuffer, cbInBuffer, lpOutBuffer, cbOutBuffer, lpcbReturned);
  if (!pValueName || !(p->flags & kBidiPjl)) return Leave(p, FALSE, ERROR_INVALID_PARAMETER);
  if (lstrcmpiW(pValueName, u"QelXferAdjustDCS") == 0) return AnswerAdjustDcs(p, lpOutBuffer, cbOutBuffer, lpcbReturned);
  if (lstrcmpiW(pValueName, u"Installed Memory") == 0)
    return AnswerMemory(p, true, "Installed Memory", lpOutBuffer, cbOutBuffer, lpcbReturned);
  if (lstrcmpiW(pValueName, u"Available Memory") == 0)
    return AnswerMemory(p, false, "Available Memory", lpOutBuffer, cbOutBuffer, lpcbReturned);
  return Leave(p, FALSE, ERROR_INVALID_PARAMETER);
}

}  // namespace langmon
