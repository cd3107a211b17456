// StartDocPort: a job begins. The port learns the printer's capability entry
// and settings, waits for other users of the printer, starts the job on the
// lower port and sets up status polling.
#include <cstring>

#include "langmon/entry_points.h"
#include "langmon/names.h"
#include "langmon/block_access.h"
#include "langmon/lower_port.h"
#include "langmon/monitor_list.h"
#include "langmon/monitor_lock.h"
#include "langmon/monitor_settings.h"
#include "langmon/network_status.h"
#include "langmon/printer_access.h"
#include "langmon/printer_queries.h"
#include "langmon/replies.h"
#include "langmon/status_monitor_link.h"
#include "langmon/status_poll.h"
#include "langmon/status_thread.h"

namespace langmon {
namespace {

// Starts a print job on a port, holding the port taken by EnterPort throughout. It records the
// printer name, reopens the printer and switches to network handling when the probe answers, then
// reads the driver's capability entry and status settings. It polls the shared status block until
// no other user holds the printer, then marks the job active in the port flags and in the block's
// job word. Next it forwards the start to the lower port, and a failure there undoes both marks.
// Only after that succeeds are the timeouts, the bidirectional language check, the per-job header
// state and the warning fields set, and the status thread started.
constexpr DWORD kBusyWait = 120000;

// Releases the port before setting the error, so the caller sees this error and not one left by
// LeavePort; always returns FALSE.
BOOL Leave(PortRecord* p, DWORD error) {
  LeavePort(p);
  SetLastError(error);
  return FALSE;
}

// Bit 0 of the shared block's job word marks that a job uses the printer; if the block cannot be
// locked, nothing changes.
void SetJobWord(PortRecord* p, bool using_) {
  if (!LockBlock(p)) return;
  if (using_)
    p->block->jobWord |= 1;
  else
    p->block->jobWord &= ~1u;
  UnlockBlock(p);
}

// The capability entry and status settings of the printer's driver.
void ReadPrinterSettings(PortRecord* p) {
  char driver[kNameChars] = "", folder[kNameChars] = "";
  BOOL info = ReadPrinterInfo(p, driver, sizeof driver, nullptr, 0);
  // Without both the printer info and the driver folder, the capability entry is zeroed, so no
  // field from an earlier job survives.
  if (info && ReadDriverFolder(p, folder, sizeof folder))
    ReadCapabilityEntry(p, folder, driver);
  else
    std::memset(&p->cap, 0, sizeof p->cap);
  // A printer without info or without a capability entry gets no status polling.
  if (!info || !p->cap.present) p->noStatus = TRUE;
  // Only request kinds 1 and 2 become the bidirectional mode; any other value, e.g. 3, gives 0,
  // which keeps the status thread from starting and the header from asking for status.
  p->bidiMode = p->cap.statusRequest == 1 || p->cap.statusRequest == 2 ? p->cap.statusRequest : 0;
  ReadStatusIntervals(p, info ? driver : nullptr);
}

// Waits while the shared block says another user has the printer.
bool WaitWhileBusy(PortRecord* p) {
  DWORD start = GetTickCount();
  for (;;) {
    // A block that cannot be locked does not hold the job: the printer counts as free.
    if (!LockBlock(p)) return true;
    bool busy = p->block->busy != 0;
    UnlockBlock(p);
    if (!busy) return true;
    // Gives up after kBusyWait (120000 ms) or when the port is closing; StartDocPort then fails
    // with ERROR_BUSY.
    if (Elapsed(start) >= kBusyWait || p->closing) return false;
    SleepUnlocked(p->monitor, 100);
  }
}

// First nonzero source wins: a parallel port's write total timeout constant, then the transmission
// retry timeout, then the BusyTimeOut printer data, else 90000 ms.
DWORD BusyTimeout(PortRecord* p) {
  if (p->portType == kTypeParallel) {
    COMMTIMEOUTS t{};
    DWORD got = 0;
    // The reply counts only when it fills the whole structure.
    if (LowerControl(p, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, &t, sizeof t, &got) && got == sizeof t &&
        t.WriteTotalTimeoutConstant)
      return t.WriteTotalTimeoutConstant;
  }
  if (DWORD ms = ReadTransmissionRetryTimeout(p)) return ms;
  if (DWORD ms = ReadPrinterDataDword(p, "BusyTimeOut", 0)) return ms;
  return 90000;
}

void SetTimeouts(PortRecord* p) {
  if (p->portType == kTypeParallel) {
    // In field order: 200 ms read interval, 250 ms read total and 3000 ms write total, with no
    // per-byte multipliers.
    COMMTIMEOUTS t{200, 0, 250, 0, 3000};
    LowerControl(p, IOCTL_SERIAL_SET_TIMEOUTS, &t, sizeof t, nullptr, 0, nullptr);
  } else if (p->lower.pfnSetPortTimeOuts) {
    COMMTIMEOUTS t{500, 0, 5000, 0, 5000};
    p->lower.pfnSetPortTimeOuts(p->lowerHandle, &t, 0);
  }
}

void ClearWarningFields(PortRecord* p) {
  if (!LockBlock(p)) return;
  SharedStatusBlock* b = p->block;
  b->jobField1 = b->jobField2 = b->jobField3 = 0;
  b->warningRequest = b->warningSeen = b->warningAnswer = 0;
  b->warningCount = 0;
  UnlockBlock(p);
}

void BeginJob(PortRecord* p, DWORD jobId, DWORD level, const BYTE* docInfo) {
  p->flags &= ~kJobStartClears;
  p->flags |= kFirstWritePending;
  p->jobId = jobId;
  p->jobLevel = level;
  // Mode 2 is the default; a level-2 doc info with JobId 0 supplies its own mode, and mode 1 later
  // makes the job carry no status header.
  p->jobMode = 2;
  if (level == 2) {
    auto* info = reinterpret_cast<const DOC_INFO_2W*>(docInfo);
    if (info->JobId == 0) p->jobMode = info->dwMode;
  }
  // Forces the status header to be rebuilt and written again for this job.
  p->headerBuilt = p->headerDone = p->headerFailed = FALSE;
  p->headerLength = p->headerWritten = 0;
}

}  // namespace

BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, LPBYTE pDocInfo) {
  if (!hPort || !pDocInfo || !pPrinterName || !pPrinterName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PortRecord* p = EnterPort(hPort);
  if (!p) return FALSE;
  // A running job keeps its printer name and handle: check before changing either.
  if (p->flags & kJobActive) return Leave(p, ERROR_BUSY);
  char printer[kNameChars + 1];
  ToAnsiName(CP_ACP, pPrinterName, printer);
  if (std::strcmp(printer, p->printerName) != 0) lstrcpynA(p->printerName, printer, sizeof p->printerName);
  ReopenPrinter(p);
  // Once the probe answers, the port is treated as network; noStatus is cleared here, but
  // ReadPrinterSettings may set it again.
  if (NetworkProbe(p)) {
    p->portType = p->portSubtype = kTypeNetwork;
    p->network = TRUE;
    p->noStatus = FALSE;
    NetworkStartup(p);
  }
  if (!IsLocalType(p->portType) && p->portType != kTypeNetwork) p->noStatus = TRUE;
  ReadPrinterSettings(p);
  // Starts from the codes already in the shared block, so the job begins with the last known
  // printer state.
  if (LockBlock(p)) {
    p->primary = p->block->primaryCode;
    p->secondary = p->block->secondaryCode;
    p->online = p->block->online;
    UnlockBlock(p);
  }
  if (!WaitWhileBusy(p)) return Leave(p, ERROR_BUSY);
  p->flags |= kJobActive;
  SetJobWord(p, true);
  if (p->portType == kTypeParallel)
    LowerControl(p, IOCTL_IEEE1284_NEGOTIATE, &p->modes, sizeof p->modes, nullptr, 0, nullptr);
  // The error is captured before anything else runs. The active marks and the capability entry are
  // then undone, so a later StartDocPort is not refused with ERROR_BUSY.
  if (!p->lower.pfnStartDocPort(p->lowerHandle, pPrinterName, JobId, Level, pDocInfo)) {
    DWORD error = GetLastError();
    p->flags &= ~kJobActive;
    SetJobWord(p, false);
    std::memset(&p->cap, 0, sizeof p->cap);
    return Leave(p, error);
  }
  p->busyTimeout = BusyTimeout(p);
  SetTimeouts(p);
  if (p->network) LoadSnmpClient(p);
  DetectBidiPJL(p);
  BeginJob(p, JobId, Level, pDocInfo);
  ClearWarningFields(p);
  ReadWarningSettings(p);
  if ((p->capabilities & 0x2) && p->cap.adjustDcs == 2 && p->portType == kTypeUsb) {
    char value[64];
    BeginReading(p);
    QueryAdjustDCS(p, value, sizeof value);
    EndReading(p);
  }
  // The status thread starts only when a bidirectional mode was chosen and polling is allowed.
  if (p->bidiMode != 0 && !p->noStatus) StartStatusThread(p);
  LeavePort(p);
  return TRUE;
}

}  // namespace langmon
