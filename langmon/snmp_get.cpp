// One SNMP GET through the client module, and the completion that receives
// its reply on the client's thread.
//
// The completion's context is a request number, not the port record: a reply
// may come after its request was given up (a silent agent, a port closed
// meanwhile, a client that finishes requests after its session closed), and
// such a reply must find nothing to write into. Requests being waited for are
// kept in a table of their own under a small lock that is never held while
// taking another, so a completion touches no port and no monitor at all.
#include <cstring>
#include <map>
#include <mutex>

#include "langmon/monitor_lock.h"
#include "langmon/network_status.h"
#include "langmon/monitor_settings.h"

namespace langmon {
namespace {

constexpr DWORD kErrorNetworkAccessDenied = 65;
constexpr DWORD kMaxInterfaces = 20;
constexpr DWORD kMaxReplyVariables = 64;
constexpr DWORD kMaxValueBytes = 65536;
constexpr DWORD kMaxOidChars = 1024;

struct Waiting {
  bool arrived = false;
  DWORD error = 0;
  SnmpReply* reply = nullptr;
};

struct Requests {
  std::mutex mu;
  uintptr_t next = 1;
  std::map<uintptr_t, Waiting> waiting;
  LONG late = 0;
};

Requests& R() {
  static Requests* r = new Requests;
  return *r;
}

uintptr_t Register() {
  std::lock_guard<std::mutex> lock(R().mu);
  uintptr_t id = R().next++;
  R().waiting[id] = Waiting{};
  return id;
}

// Takes what arrived for a request: true when something did.
bool TakeArrived(uintptr_t id, DWORD* error, SnmpReply** reply) {
  std::lock_guard<std::mutex> lock(R().mu);
  auto it = R().waiting.find(id);
  if (it == R().waiting.end() || !it->second.arrived) return false;
  *error = it->second.error;
  *reply = it->second.reply;
  it->second = Waiting{};  // waiting again, should the reply not be the one asked for
  return true;
}

void Unregister(uintptr_t id) {
  SnmpReply* left = nullptr;
  {
    std::lock_guard<std::mutex> lock(R().mu);
    auto it = R().waiting.find(id);
    if (it == R().waiting.end()) return;
    left = it->second.reply;
    R().waiting.erase(it);
  }
  HeapFree(GetProcessHeap(), 0, left);
}

size_t OidLength(const char* oid) {
  size_t n = 0;
  while (n < kMaxOidChars && oid[n]) ++n;
  return n;
}

bool HasOid(const SnmpReply* r, const char* oid) {
  for (DWORD i = 0; r && i < r->variableCount; ++i)
    if (r->variables[i].oid && lstrcmpiA(r->variables[i].oid, oid) == 0) return true;
  return false;
}

bool AtLeastWindows2000(const PortRecord* p) { return p->osMajor >= 5; }

}  // namespace

DWORD MapPostError(LONG r) {
  switch (r) {
    case 0: case 1: case 3: return ERROR_SUCCESS;
    case -8: case -1: return 54;  // ERROR_NETWORK_BUSY
    case -7: case -6: case -5: return ERROR_INVALID_PARAMETER;
    case -4: return 110;  // ERROR_OPEN_FAILED
    case -3: return ERROR_NOT_ENOUGH_MEMORY;
    case -2: return ERROR_INVALID_HANDLE;
    default: return ERROR_INVALID_FUNCTION;
  }
}

DWORD MapSnmpErrorStatus(DWORD status) {
  switch (status) {
    case 0: return ERROR_SUCCESS;
    case 1: return 122;   // tooBig: ERROR_INSUFFICIENT_BUFFER
    case 2: return 1343;  // noSuchName
    case 4: return 29;    // readOnly: ERROR_WRITE_FAULT
    case 6: return ERROR_ACCESS_DENIED;
    case 7: return 1804;  // wrongType
    default: return status == 3 || (status >= 8 && status <= 18) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FUNCTION;
  }
}

SnmpReply* CopySnmpReply(const SnmpReply* r) {
  DWORD count = r->variables ? r->variableCount : 0;
  if (count > kMaxReplyVariables) return nullptr;
  size_t bytes = sizeof(SnmpReply) + count * sizeof(SnmpVariable);
  for (DWORD i = 0; i < count; ++i) {
    const SnmpVariable& v = r->variables[i];
    if (v.length > kMaxValueBytes || (v.length && !v.value)) return nullptr;
    bytes += (v.oid ? OidLength(v.oid) : 0) + 1 + v.length;
  }
  auto* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  if (!block) return nullptr;
  auto* copy = reinterpret_cast<SnmpReply*>(block);
  copy->header = r->header;
  copy->variableCount = count;
  copy->variables = reinterpret_cast<SnmpVariable*>(block + sizeof(SnmpReply));
  BYTE* at = block + sizeof(SnmpReply) + count * sizeof(SnmpVariable);
  for (DWORD i = 0; i < count; ++i) {
    const SnmpVariable& v = r->variables[i];
    SnmpVariable& c = copy->variables[i];
    size_t n = v.oid ? OidLength(v.oid) : 0;
    c.oid = reinterpret_cast<char*>(at);
    if (n) std::memcpy(at, v.oid, n);
    at += n + 1;  // terminated by the zeroed block
    c.type = v.type;
    c.length = v.length;
    c.value = at;
    if (v.length) std::memcpy(at, v.value, v.length);
    at += v.length;
  }
  return copy;
}

void WINAPI SnmpDone(void* context, SnmpReply* reply) {
  auto id = reinterpret_cast<uintptr_t>(context);
  SnmpReply* copy = nullptr;
  DWORD error = 1460;  // ERROR_TIMEOUT: no reply
  if (reply) {
    copy = CopySnmpReply(reply);  // the client's memory is valid only during this call
    error = copy ? MapSnmpErrorStatus(reply->header.errorStatus) : 122;
  }
  {
    std::lock_guard<std::mutex> lock(R().mu);
    auto it = R().waiting.find(id);
    if (it != R().waiting.end() && !it->second.arrived) {
      it->second.arrived = true;
      it->second.error = error;
      it->second.reply = copy;
      return;
    }
    ++R().late;
  }
  HeapFree(GetProcessHeap(), 0, copy);
}

LONG LateSnmpCompletions() {
  std::lock_guard<std::mutex> lock(R().mu);
  return R().late;
}

BOOL NetworkUsable(PortRecord* p) {
  if (!AtLeastWindows2000(p)) return TRUE;
  SOCKET s = WSASocketA(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
  if (s == INVALID_SOCKET) return FALSE;
  INTERFACE_INFO list[kMaxInterfaces];
  DWORD got = 0;
  int rc = WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list, &got, nullptr, nullptr);
  closesocket(s);
  if (rc != 0) return FALSE;
  bool loopback = false, other = false;
  for (DWORD i = 0; i < got / sizeof(INTERFACE_INFO) && i < kMaxInterfaces; ++i) {
    if (!(list[i].iiFlags & IFF_UP)) continue;
    if (list[i].iiFlags & IFF_LOOPBACK)
      loopback = true;
    else
      other = true;
  }
  return loopback && other;
}

void DropSnmpReply(PortRecord* p) {
  if (p->snmpReply) HeapFree(GetProcessHeap(), 0, p->snmpReply);
  p->snmpReply = nullptr;
}

DWORD SnmpGet(PortRecord* p, const char* oid) {
  if (p->snmpSession <= 0 || !p->snmpPost) return ERROR_INVALID_FUNCTION;
  if (!NetworkUsable(p)) return kErrorNetworkAccessDenied;
  DropSnmpReply(p);
  p->snmpPending = p->snmpArrived = FALSE;
  char oidText[kMaxOidChars];
  lstrcpynA(oidText, oid, sizeof oidText);
  SnmpVariable variable{oidText, kAsnNull, 0, nullptr};
  SnmpRequest request{};
  request.agent = p->ipAddress;
  request.pduType = kSnmpGetRequest;
  request.timeout = 5000;
  request.secondTime = 3000;
  request.thirdTime = 1000;
  request.variableCount = 1;
  request.variables = &variable;
  request.completion = SnmpDone;
  uintptr_t id = Register();
  request.context = reinterpret_cast<void*>(id);
  LONG posted = p->snmpPost(p->snmpSession, &request);
  if (posted < 0) {
    Unregister(id);
    return MapPostError(posted);
  }
  p->snmpPending = TRUE;
  DWORD start = GetTickCount();
  DWORD result = 1460;  // ERROR_TIMEOUT
  for (;;) {
    DWORD error;
    SnmpReply* reply;
    if (TakeArrived(id, &error, &reply)) {
      if (error != ERROR_SUCCESS || HasOid(reply, oid)) {
        p->snmpReply = reply;
        p->snmpReplyError = error;
        p->snmpArrived = TRUE;
        result = error;
        break;
      }
      HeapFree(GetProcessHeap(), 0, reply);  // not the value asked for: wait on
    }
    if (Elapsed(start) >= kSnmpWait || p->closing) break;
    SleepUnlocked(p->monitor, 1);
    if (!NetworkUsable(p)) {
      result = kErrorNetworkAccessDenied;
      break;
    }
  }
  Unregister(id);
  p->snmpPending = p->snmpArrived = FALSE;
  return result;
}

BOOL SnmpValue(PortRecord* p, const char* oid, char* out, DWORD size) {
  const SnmpReply* r = p->snmpReply;
  for (DWORD i = 0; r && i < r->variableCount; ++i) {
    const SnmpVariable& v = r->variables[i];
    if (!v.oid || lstrcmpiA(v.oid, oid) != 0) continue;
    if (v.length >= size) return FALSE;
    if (v.length) std::memcpy(out, v.value, v.length);
    out[v.length] = '\0';
    return TRUE;
  }
  return FALSE;
}

}  // namespace langmon
