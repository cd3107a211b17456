// Status of printers on network ports, read by SNMP: the device ID (or the
// language list) says whether the printer has status at all, and the maker's
// status OIDs give the same five-digit codes a local printer sends in PJL.
#include <cstdio>
#include <cstring>
#include <utility>

#include "langmon/block_access.h"
#include "langmon/device_id.h"
#include "langmon/monitor_lock.h"
#include "langmon/network_status.h"
#include "langmon/replies.h"
#include "langmon/status_poll.h"

namespace langmon {
namespace {

constexpr DWORD kValueBytes = 40;
constexpr DWORD kMaxLanguages = 32;
constexpr DWORD kPdlBits = 0x8 | 0x10 | 0x100 | 0x200 | 0x800;

// GET of oid and its value; the reply is dropped again.
bool GetValue(PortRecord* p, const char* oid, char* out, DWORD size) {
  bool ok = SnmpGet(p, oid) == ERROR_SUCCESS && SnmpValue(p, oid, out, size);
  DropSnmpReply(p);
  return ok;
}

void Numbered(char* out, size_t chars, const char* prefix, DWORD n) { std::snprintf(out, chars, "%s%lu", prefix, (unsigned long)n); }

// A decimal code; text that is no number, or one above 32 bits, is unknown (0).
DWORD CodeOf(const char* text) {
  unsigned long long v = 0;
  const char* s = text;
  while (*s == ' ') ++s;
  if (*s < '0' || *s > '9') return 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + unsigned(*s - '0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  return DWORD(v);
}

DWORD LanguageCapabilities(PortRecord* p) {
  DWORD caps = 0;
  for (DWORD n = 1; n <= kMaxLanguages; ++n) {  // an agent that answers every n must not keep us here
    char oid[96], value[kValueBytes];
    Numbered(oid, sizeof oid, kOidLanguagePrefix, n);
    if (!GetValue(p, oid, value, sizeof value)) break;
    caps |= ClassifyCommandSetEntry(value, std::strlen(value));
  }
  return caps;
}

void PublishNetworkCodes(PortRecord* p, const DWORD* codes, DWORD count, const Codes& c) {
  if (!LockBlock(p)) return;
  SharedStatusBlock* b = p->block;
  for (DWORD& e : b->statusList) e = 0;
  b->statusList[0] = c.primary;
  DWORD first = 2;
  if (c.secondary) {
    b->statusList[1] = c.secondary;
    first = 3;
  }
  for (DWORD i = 0; i < count && first + i < kStatusListEntries; ++i) b->statusList[first + i] = codes[i];
  b->statusListCount = count + first + 2;
  b->primaryCode = c.primary;
  b->secondaryCode = c.secondary;
  b->online = c.online;
  UnlockBlock(p);
}

}  // namespace

BOOL NetworkDeviceId(PortRecord* p) {
  LockMonitor(p->monitor);
  bool loadedHere = p->snmpSession <= 0;
  if (loadedHere) LoadSnmpClient(p);
  DWORD caps = 0;
  char* id = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kDeviceIdBytes));
  if (id && GetValue(p, kOidDeviceId, id, kDeviceIdBytes)) {
    if (LockBlock(p)) {
      lstrcpynA(p->block->deviceId, id, kDeviceIdBytes);
      UnlockBlock(p);
    }
    caps = ParseDeviceId(id, std::strlen(id));
  }
  HeapFree(GetProcessHeap(), 0, id);
  if (caps == 0) caps = LanguageCapabilities(p);
  if (caps & kPdlBits) caps |= 0x2;  // a network printer that speaks a page language has PJL status
  p->capabilities = caps;
  if (caps & 0x2)
    p->flags |= kBidiPjl;
  else
    p->flags &= ~kBidiPjl;
  if (loadedHere) CloseSnmpSession(p);
  UnlockMonitor(p->monitor);
  return (caps & 0x2) != 0;
}

BOOL NetworkStatus(PortRecord* p, Codes* out) {
  LockMonitor(p->monitor);
  BOOL ok = FALSE;
  char value[kValueBytes];
  if (GetValue(p, kOidOnlineFlag, value, sizeof value)) {
    DWORD flag = lstrcmpiA(value, "FALSE") != 0 ? 1 : 0;
    DWORD codes[kMaxNetworkCodes];
    DWORD count = 0;
    while (count < kMaxNetworkCodes) {
      char oid[96];
      Numbered(oid, sizeof oid, kOidStatusPrefix, count + 1);
      if (!GetValue(p, oid, value, sizeof value)) break;
      codes[count++] = CodeOf(value);
    }
    if (count > 0) {
      Codes c{codes[0], 0, flag};
      for (DWORD i = 1; i < count; ++i) {
        if (IsNormalCode(codes[i])) {
          c.secondary = codes[i];
          break;
        }
      }
      if (flag == 1 && c.secondary) std::swap(c.primary, c.secondary);
      PublishNetworkCodes(p, codes, count, c);
      *out = c;
      ok = TRUE;
    }
  }
  UnlockMonitor(p->monitor);
  return ok;
}

void PollNetworkStatus(PortRecord* p, BOOL) {
  bool hadBidi = (p->flags & kBidiPjl) != 0;
  Codes c{0, 0, 0};
  bool got = false;
  if (!hadBidi && DetectBidiPJL(p)) {
    c = Codes{10001, 0, 1};
    got = true;
  }
  if (!(p->capabilities & 0x2)) {
    c = Codes{kCodeNoAnswer, 0, 0};  // a printer without PJL has no status to give
    PublishCodes(p, nullptr, c);
    got = true;
  } else {
    Codes read;
    if (NetworkStatus(p, &read)) {
      c = read;
      got = true;
    }
  }
  if (!got) c = Codes{p->primary, p->secondary, p->online};  // no answer this time: the next poll tries again
  ApplyPolledCodes(p, c);
}

}  // namespace langmon
