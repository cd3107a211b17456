// The link to the outside status monitor program: starting it in the
// console user's session, and the warning check that holds a job's first
// write while the user decides about a consumable warning. Everything read
// back from the shared block is bounded before use: the program is outside
// this system.
#include <cstdio>
#include <cstring>

#include "langmon/block_access.h"
#include "langmon/monitor_lock.h"
#include "langmon/monitor_settings.h"
#include "langmon/network_status.h"
#include "langmon/printer_access.h"
#include "langmon/registry_writer.h"
#include "langmon/status_codes.h"
#include "langmon/status_monitor_link.h"
#include "langmon/status_poll.h"

namespace langmon {
namespace {

constexpr DWORD kLaunchWait = 30000;     // the launcher's try, including the program's start
constexpr DWORD kModeWait = 5000;        // for a started program to publish its warning mode
constexpr DWORD kAnswerWait = 600000;    // for the user's answer once the dialog is shown
// Pause between passes of WarningCheck's wait loop.
constexpr DWORD kWarningPause = 300;

// Values match the texts ModeOf accepts; anything unrecognised is kNoDisplay.
enum WarningMode : DWORD { kNoDisplay = 0, kFirstDoc = 1, kPerDoc = 2, kPerDay = 3 };

// The registry callbacks from the spooler's init data; nullptr before init, and every caller then
// gives up.
const MONITORREG* Reg(PortRecord* p) {
  PMONITORINIT init = p->monitor->init;
  return init ? init->pMonitorReg : nullptr;
}

HANDLE Spooler(PortRecord* p) { return p->monitor->init ? p->monitor->init->hSpooler : nullptr; }

// A failed conversion, including text too long for chars, returns false.
bool Wide(const char* text, WCHAR* out, int chars) { return MultiByteToWideChar(CP_ACP, 0, text, -1, out, chars) > 0; }

// A value of a key through the spooler's callbacks; its size, 0 when absent.
DWORD QueryValue(PortRecord* p, HANDLE root, const char* key, const char* value, DWORD* type, void* data,
                 DWORD size) {
  // A missing callback or a failed conversion is reported like an absent value, as 0.
  const MONITORREG* r = Reg(p);
  WCHAR wkey[2 * kNameChars], wvalue[kNameChars];
  if (!r || !r->fpOpenKey || !r->fpQueryValue || !r->fpCloseKey || !Wide(key, wkey, 2 * kNameChars) ||
      !Wide(value, wvalue, kNameChars))
    return 0;
  HANDLE h = nullptr;
  if (r->fpOpenKey(root, wkey, KEY_READ, &h, Spooler(p)) != ERROR_SUCCESS) return 0;
  // n goes in as the buffer size and comes back as the bytes stored; it is returned only on
  // success.
  DWORD n = size;
  LONG rc = r->fpQueryValue(h, wvalue, type, static_cast<PBYTE>(data), &n, Spooler(p));
  r->fpCloseKey(h, Spooler(p));
  return rc == ERROR_SUCCESS ? n : 0;
}

// ---- the status monitor program -------------------------------------------------

// Its path: the capability entry names the key and the value.
bool ReadProgramPath(PortRecord* p) {
  // Both outputs are emptied first, so a failed read leaves no path from an earlier call.
  p->warningApp[0] = p->warningAppFolder[0] = '\0';
  if (!p->cap.statusMonitorPath[0] || !p->cap.printerCode[0]) return false;
  WCHAR path[kNameChars + 1] = {};
  DWORD type = 0;
  // One WCHAR is held back from the size, so a terminator always fits after the data.
  DWORD n = QueryValue(p, reinterpret_cast<HANDLE>(HKEY_LOCAL_MACHINE), p->cap.statusMonitorPath, p->cap.printerCode,
                       &type, path, sizeof path - sizeof(WCHAR));
  if (!n || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  path[n / sizeof(WCHAR)] = 0;  // the value's terminator is not trusted
  // Converted with the OEM code page, the same one StartProgram uses to convert it back.
  if (WideCharToMultiByte(CP_OEMCP, 0, path, -1, p->warningApp, kNameChars, nullptr, nullptr) <= 0) return false;
  lstrcpynA(p->warningAppFolder, p->warningApp, kNameChars);
  // The folder is the path up to its last backslash or forward slash, whichever comes later; e.g.
  // C:\a\b/c.exe gives C:\a\b. With neither, the folder is the whole path.
  char* cut = std::strrchr(p->warningAppFolder, '\\');
  if (char* slash = std::strrchr(p->warningAppFolder, '/'); slash && (!cut || slash > cut)) cut = slash;
  if (cut) *cut = '\0';
  return p->warningApp[0] != '\0';
}

// Starts the program for the console user; its process handle, or nullptr.
HANDLE StartProgram(const char* app, const char* folder, const char* printer, DWORD session) {
  WCHAR wapp[kNameChars], wfolder[kNameChars], cmd[2 * kNameChars];
  char line[2 * kNameChars];
  std::snprintf(line, sizeof line, " EXEC2LM %s", printer);
  if (MultiByteToWideChar(CP_OEMCP, 0, app, -1, wapp, kNameChars) <= 0 ||
      MultiByteToWideChar(CP_OEMCP, 0, folder, -1, wfolder, kNameChars) <= 0 ||
      MultiByteToWideChar(CP_ACP, 0, line, -1, cmd, 2 * kNameChars) <= 0)
    return nullptr;
  HANDLE user = nullptr, primary = nullptr;
  if (!WTSQueryUserToken(session, &user)) return nullptr;  // nobody logged on there
  // CreateProcessAsUserW needs a primary token, so one is made from the console user's token; the
  // user token is closed either way.
  BOOL ok = DuplicateTokenEx(user, 0x2000F, nullptr, SecurityImpersonation, TokenPrimary, &primary);
  CloseHandle(user);
  if (!ok) return nullptr;
  // Ends any impersonation on this thread before the process is created.
  RevertToSelf();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;  // and no handles: the program gets nothing of the spooler's
  PROCESS_INFORMATION pi{};
  // No handles are inherited; an empty folder passes nullptr, so the child starts in the caller's
  // current directory.
  ok = CreateProcessAsUserW(primary, wapp, cmd, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                            wfolder[0] ? wfolder : nullptr, &si, &pi);
  CloseHandle(primary);
  if (!ok) return nullptr;
  // Only the process handle is kept, and it belongs to the caller.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

// The launcher thread: one start per request, asked for through its event.
DWORD WINAPI LauncherMain(LPVOID param) {
  // Holds the monitor lock except while starting a program or waiting for its event.
  auto* p = static_cast<PortRecord*>(param);
  MonitorRecord* m = p->monitor;
  LockMonitor(m);
  while (p->flags & kLauncherKeep) {
    if (p->flags & kLauncherStart) {
      // The request's data is copied under the lock, so the copy stays unchanged while the lock is
      // released for the start.
      char app[kNameChars], folder[kNameChars], printer[kNameChars + 1];
      lstrcpynA(app, p->warningApp, sizeof app);
      lstrcpynA(folder, p->warningAppFolder, sizeof folder);
      lstrcpynA(printer, p->printerName, sizeof printer);
      DWORD session = p->launchedSession;
      LONG depth = ReleaseMonitorLock(m);  // starting a program may take long
      HANDLE process = StartProgram(app, folder, printer, session);
      RetakeMonitorLock(m, depth);
      // EnsureStatusMonitor waits for kLauncherStart to clear and then reads launchedProcess.
      p->launchedProcess = process;
      p->flags &= ~kLauncherStart;
      continue;
    }
    // The event is auto-reset, so one SetEvent wakes one pass of the loop.
    WaitUnlocked(m, p->launcherEvent, INFINITE);
  }
  p->flags &= ~kLauncherRuns;  // the last touch of the port record
  UnlockMonitor(m);
  return 0;
}

void AddProcess(PortRecord* p, DWORD session, HANDLE process) {
  // Each entry is zeroed and pushed on the front of the list; if allocation fails, the process
  // handle is closed so it is not left open.
  auto* e = static_cast<StatusMonitorProcess*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *p->processes));
  if (!e) {
    CloseHandle(process);
    return;
  }
  e->session = session;
  e->process = process;
  e->next = p->processes;
  p->processes = e;
}

// Walks by pointer to link, so the head and middle entries are unlinked the same way; only ended
// processes are freed.
void DropEndedProcesses(PortRecord* p) {
  for (StatusMonitorProcess** link = &p->processes; *link;) {
    StatusMonitorProcess* e = *link;
    if (WaitForSingleObject(e->process, 0) == WAIT_OBJECT_0) {
      *link = e->next;
      CloseHandle(e->process);
      HeapFree(GetProcessHeap(), 0, e);
    } else {
      link = &e->next;
    }
  }
}

bool ModePublished(PortRecord* p) {
  if (!LockBlock(p)) return true;  // nothing to wait for
  bool set = p->block->warningMode[0] != '\0';
  UnlockBlock(p);
  return set;
}

// ---- the warning check ------------------------------------------------------------

DWORD ModeOf(const char* text) {
  // Exact, case-sensitive comparison; e.g. "perday" gives kNoDisplay.
  if (std::strcmp(text, "PerDay") == 0) return kPerDay;
  if (std::strcmp(text, "PerDoc") == 0) return kPerDoc;
  if (std::strcmp(text, "FirstDoc") == 0) return kFirstDoc;
  return kNoDisplay;
}

DWORD ReadWarningMode(PortRecord* p) {
  char text[kNameChars] = "";
  // On 6.0 or later, the block's text written by the program comes first; an empty text falls back
  // to the registry's Mode value.
  if (AtLeast(p->osMajor, p->osMinor, 6, 0) && LockBlock(p)) {
    std::memcpy(text, p->block->warningMode, sizeof p->block->warningMode);
    text[sizeof p->block->warningMode] = '\0';  // the program's text may be unterminated
    UnlockBlock(p);
  }
  if (!text[0]) {
    char key[2 * kNameChars];
    std::snprintf(key, sizeof key, "Software\\Halvorn\\vrlmon27\\%s\\WarningCheck", p->printerName);
    WCHAR mode[20] = {};
    DWORD type = 0;
    DWORD n = QueryValue(p, reinterpret_cast<HANDLE>(HKEY_LOCAL_MACHINE), key, "Mode", &type, mode,
                         sizeof mode - sizeof(WCHAR));
    if (n && type == REG_SZ) {
      mode[n / sizeof(WCHAR)] = 0;
      WideCharToMultiByte(CP_ACP, 0, mode, -1, text, sizeof text, nullptr, nullptr);
    }
  }
  return ModeOf(text);
}

// Today as YYYYMMDD: unambiguous, unlike the digits of year, month and day
// run together without padding.
DWORD Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return DWORD(t.wYear) * 10000 + DWORD(t.wMonth) * 100 + t.wDay;
}

void DayMarkKey(PortRecord* p, char* key, size_t chars) { std::snprintf(key, chars, "Software\\Halvorn\\%s", p->portName); }

// Returns 0 unless exactly four bytes of REG_DWORD were read, and 0 never equals Today().
DWORD ReadDayMark(PortRecord* p) {
  char key[2 * kNameChars];
  DayMarkKey(p, key, sizeof key);
  DWORD mark = 0, type = 0;
  DWORD n = QueryValue(p, reinterpret_cast<HANDLE>(HKEY_CURRENT_USER), key, "ValueDay", &type, &mark, sizeof mark);
  return n == sizeof mark && type == REG_DWORD ? mark : 0;
}

// dayMarkWritten tells a job deleted during the wait that this check wrote today's mark and may
// remove it; only a successful queueing sets it.
void WriteDayMark(PortRecord* p) {
  char key[2 * kNameChars];
  DayMarkKey(p, key, sizeof key);
  DWORD today = Today();
  if (QueueRegistryWrite(p, reinterpret_cast<HANDLE>(HKEY_CURRENT_USER), key, "ValueDay", REG_DWORD, &today,
                         sizeof today))
    p->dayMarkWritten = TRUE;
}

void DeleteDayMark(PortRecord* p) {
  const MONITORREG* r = Reg(p);
  char key[2 * kNameChars];
  DayMarkKey(p, key, sizeof key);
  WCHAR wkey[2 * kNameChars];
  HANDLE h = nullptr;
  if (!r || !r->fpOpenKey || !r->fpDeleteValue || !Wide(key, wkey, 2 * kNameChars)) return;
  if (r->fpOpenKey(reinterpret_cast<HANDLE>(HKEY_CURRENT_USER), wkey, KEY_ALL_ACCESS, &h, Spooler(p)) != ERROR_SUCCESS)
    return;
  r->fpDeleteValue(h, u"ValueDay", Spooler(p));
  r->fpCloseKey(h, Spooler(p));
  p->dayMarkWritten = FALSE;
}

// Only these two levels fill the warning list and raise a request.
bool LifeLevel(DWORD level) { return level == kLevelWarningLife || level == kLevelWarningNearLife; }

// Fills the block's warning list from its status list; the number of codes.
DWORD FillWarningList(PortRecord* p, DWORD shown, DWORD online) {
  if (!LockBlock(p)) return 0;
  SharedStatusBlock* b = p->block;
  DWORD count = b->statusListCount, n = 0;
  // The status list is accepted only with under 256 entries, a count of 0 or at least 5, and not
  // both slots 1 and 2 set. E.g. a count of 3 leaves warningCount at 0.
  bool valid = count < 256 && (count == 0 || count >= 5) && !(b->statusList[1] != 0 && b->statusList[2] != 0);
  if (valid && count) {
    // The scan starts at slot 3 when slot 1 is set and at slot 2 otherwise, and ends at count−3
    // within the list; e.g. count 8 with slot 1 clear scans slots 2 to 5.
    DWORD from = b->statusList[1] ? 3 : 2;
    DWORD last = count - 3 < kStatusListEntries ? count - 3 : kStatusListEntries - 1;
    for (DWORD i = from; i <= last && n < kWarningListEntries; ++i)
      if (b->statusList[i] && LifeLevel(ClassifyCode(b->statusList[i], online).level)) b->warningList[n++] = b->statusList[i];
  }
  // When no listed code is life level, the shown code itself is used, provided it is life level.
  if (valid && n == 0 && LifeLevel(ClassifyCode(shown, online).level)) b->warningList[n++] = shown;
  b->warningCount = n;
  UnlockBlock(p);
  return n;
}

bool ShouldShow(PortRecord* p) {
  switch (ReadWarningMode(p)) {
    // FirstDoc shows unless a job ended within continuousJobInterval, so jobs that follow one
    // another closely are not warned again.
    case kFirstDoc: return !p->jobEnded || Elapsed(p->jobEndTime) > p->continuousJobInterval;
    case kPerDoc: return true;
    case kPerDay:
      // The mark written here makes every later check on the same day return false.
      if (ReadDayMark(p) == Today()) return false;
      WriteDayMark(p);
      return true;
    default: return false;
  }
}

// Reads or changes the warning words under the block's mutex.
DWORD BlockWord(PortRecord* p, DWORD SharedStatusBlock::*field) {
  // A block that cannot be locked reads as 0, which in phase 3 ends the wait and lets the job
  // print.
  if (!LockBlock(p)) return 0;
  DWORD v = p->block->*field;
  UnlockBlock(p);
  return v;
}

void ClearRequest(PortRecord* p) {
  if (!LockBlock(p)) return;
  p->block->warningRequest = 0;
  p->block->warningSeen = 0;
  UnlockBlock(p);
}

bool SnmpClientMissing(PortRecord* p) {
  // Only a network port whose SNMP client is not loaded is checked; a missing driver folder or
  // client file makes WarningCheck skip the warning.
  if (!p->network || p->snmpModule) return false;
  char file[2 * kNameChars];
  std::snprintf(file, sizeof file, "%s\\VELNETXS.DLL", p->driverFolder);
  return !p->driverFolder[0] || GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES;
}

bool StatusMonitorAlive(PortRecord* p) {
  for (StatusMonitorProcess* e = p->processes; e; e = e->next)
    if (WaitForSingleObject(e->process, 0) != WAIT_OBJECT_0) return true;
  return false;
}

enum class Step { Print, Stop, Wait };

// Phase 1: whether to show a warning, and if so the request is made.
Step Classify(PortRecord* p) {
  DWORD shown = ShownCode(p->primary, p->secondary, p->online);
  DWORD level = ClassifyCode(shown, p->online).level;
  // Alarms and fatal errors stop the job without asking the user.
  if (level == kLevelAlarm || level == kLevelFatalError) return Step::Stop;
  // Prints when the shown code is not life level, when the list ends up empty, or when the mode
  // says not to show.
  if (!LifeLevel(level) || FillWarningList(p, shown, p->online) == 0 || !ShouldShow(p)) return Step::Print;
  if (!LockBlock(p)) return Step::Print;
  // The answer and seen words are cleared before the request is raised, so an answer left from an
  // earlier warning is not read as this one's.
  p->block->warningAnswer = 0;
  p->block->warningSeen = 0;
  p->block->warningRequest = 1;
  UnlockBlock(p);
  return Step::Wait;
}

}  // namespace

void ReadWarningAppName(PortRecord* p) { p->warningApp[0] = p->warningAppFolder[0] = '\0'; }

void ReadWarningSettings(PortRecord* p) { p->dayMarkWritten = FALSE; }

void StartLauncherThread(PortRecord* p) {
  // One launcher per port; while the thread handle is set, a second call does nothing.
  if (p->launcherThread) return;
  p->launcherEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!p->launcherEvent) return;
  // The flags are set before the thread starts, so it cannot find kLauncherKeep clear and exit at
  // once.
  p->flags |= kLauncherKeep | kLauncherRuns;
  p->launcherThread = CreateThread(nullptr, 16 * 1024, LauncherMain, p, 0, nullptr);
  // On failure the flags and the event are undone, leaving the port as if no launcher had been
  // started.
  if (!p->launcherThread) {
    p->flags &= ~(kLauncherKeep | kLauncherRuns);
    CloseHandle(p->launcherEvent);
    p->launcherEvent = nullptr;
  }
}

void StopLauncherThread(PortRecord* p) {
  HANDLE h = p->launcherThread;
  if (!h) return;
  // Signalling in a loop wakes the thread until it clears kLauncherRuns, or until another caller
  // has replaced or cleared the handle.
  p->flags &= ~kLauncherKeep;
  while (p->launcherThread == h && (p->flags & kLauncherRuns)) {
    SetEvent(p->launcherEvent);
    WaitUnlocked(p->monitor, h, 100);
  }
  if (p->launcherThread != h) return;
  WaitUnlocked(p->monitor, h, INFINITE);  // past its last touch
  // Another caller may have closed the handles during the unlocked wait; only the caller still
  // seeing h closes them.
  if (p->launcherThread != h) return;
  CloseHandle(h);
  CloseHandle(p->launcherEvent);
  p->launcherThread = p->launcherEvent = nullptr;
}

void EnsureStatusMonitor(PortRecord* p) {
  DropEndedProcesses(p);
  // Session 0 before 5.1, otherwise the active console session.
  DWORD session = AtLeast(p->osMajor, p->osMinor, 5, 1) ? WTSGetActiveConsoleSessionId() : 0;
  for (StatusMonitorProcess* e = p->processes; e; e = e->next)
    if (e->session == session) return;
  if (!(p->flags & kLauncherRuns) || !ReadProgramPath(p)) return;
  p->launchedProcess = nullptr;
  p->launchedSession = session;
  p->flags |= kLauncherStart;
  SetEvent(p->launcherEvent);
  DWORD start = GetTickCount();
  // Sleeps 1 ms at a time, up to kLaunchWait, until the launcher clears kLauncherStart, stops
  // running, or the port closes.
  while ((p->flags & kLauncherStart) && (p->flags & kLauncherRuns) && Elapsed(start) < kLaunchWait && !p->closing)
    SleepUnlocked(p->monitor, 1);
  HANDLE process = p->launchedProcess;
  p->launchedProcess = nullptr;
  if (!process) return;  // not started: the job prints without it
  // On 6.0 or later, gives the new program up to kModeWait to publish its warning mode, stopping
  // early if it exits.
  if (AtLeast(p->osMajor, p->osMinor, 6, 0)) {
    start = GetTickCount();
    while (!ModePublished(p) && Elapsed(start) < kModeWait && !p->closing &&
           WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
      SleepUnlocked(p->monitor, 1);
  }
  AddProcess(p, session, process);
}

BOOL WarningCheck(PortRecord* p) {
  // Without a shared block, without a running status monitor, or on a network port lacking its
  // client, the job prints unchecked.
  if (!p->block || !p->processes || SnmpClientMissing(p)) return TRUE;
  if (!PreJobStatus(p)) return FALSE;
  if (p->primary == 0) return TRUE;
  // Phase 1 classifies and raises the request. Phase 2 waits up to warningConfirmTime for the
  // program to mark the request seen. Phase 3 waits for the request to be withdrawn.
  int phase = 1;
  DWORD since = 0;
  for (;;) {
    // Removing today's mark, when this check wrote it, lets the day's warning be shown again after
    // a job deleted during the wait.
    if (JobIsDeleting(p)) {
      if (p->dayMarkWritten) DeleteDayMark(p);
      ClearRequest(p);
      return FALSE;
    }
    if (p->closing) return FALSE;
    if (phase == 1) {
      Step s = Classify(p);
      if (s != Step::Wait) return s == Step::Print;
      since = GetTickCount();
      phase = 2;
      continue;
    }
    if (phase == 2) {
      if (BlockWord(p, &SharedStatusBlock::warningSeen) == 1) {
        phase = 3;
        since = GetTickCount();
        continue;
      }
      if (Elapsed(since) >= p->warningConfirmTime) {
        ClearRequest(p);
        return TRUE;
      }
    } else {
      // Clearing warningRequest ends the wait; the answer is read after the loop.
      if (BlockWord(p, &SharedStatusBlock::warningRequest) == 0) break;
      // A status monitor that died or never answers does not hold the job for ever.
      if (!StatusMonitorAlive(p) || Elapsed(since) >= kAnswerWait) {
        ClearRequest(p);
        return TRUE;
      }
    }
    SleepUnlocked(p->monitor, kWarningPause);
  }
  // Only answer 2 cancels: the spooler is asked for JOB_CONTROL_CANCEL, kCancelledAfterWarning is
  // set and FALSE stops the job; any other answer prints.
  if (BlockWord(p, &SharedStatusBlock::warningAnswer) != 2) return TRUE;
  TellJob(p, JOB_CONTROL_CANCEL);
  p->flags |= kCancelledAfterWarning;
  return FALSE;
}

void FreeStatusMonitorList(PortRecord* p) {
  // Closes every process handle and frees each entry, leaving the list empty; closing a handle
  // does not end its process.
  while (StatusMonitorProcess* e = p->processes) {
    p->processes = e->next;
    CloseHandle(e->process);
    HeapFree(GetProcessHeap(), 0, e);
  }
}

}  // namespace langmon
