// The printer's five-digit status codes: their classes, the code a pair
// shows, and what the spooler is told.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
// A port's current codes.
struct Codes {
  DWORD primary, secondary, online;
};

// status_codes.cpp
enum : DWORD {
  kLevelNormal = 0,
  kLevelWarning = 0x10000,
  kLevelWarningLife = 0x10001,
  kLevelWarningNearLife = 0x10002,
  kLevelWarningCheck = 0x10004,
  kLevelWarningNear = 0x10008,
  kLevelWarningBg = 0x10010,
  kLevelAlarm = 0x100000,
  kLevelFatalError = 0x1000000,
};
struct Classification {
  DWORD status, level;
};
Classification ClassifyCode(DWORD code, DWORD online);
DWORD ShownCode(DWORD primary, DWORD secondary, DWORD online);
bool IsAlarmCode(DWORD code);
bool IsNormalCode(DWORD code);

// status_report.cpp
void ReportStatus(PortRecord* p, DWORD code, DWORD online);
void ReportCodes(PortRecord* p, const Codes& c);

}  // namespace langmon
