// VELNETXS, the SNMP client module: sessions whose GET requests are sent and
// answered on the session's own thread, each request's completion called
// exactly once, with the reply or with none.
//
// Closing a session whose requests are still under way returns FALSE: its
// thread finishes them (calling their completions) and then ends by itself,
// so the caller must keep the module loaded. An idle session closes at once
// and returns TRUE.
//
// Settings (HKEY_LOCAL_MACHINE\Software\Halvorn\VELNETXS, read at open):
// "AgentPort" (REG_DWORD, the agents' UDP port, default 161) and "Community"
// (REG_SZ, default "public"). Only the request's first time value is used:
// one try, waiting that long.
//
// The module stays mapped once loaded (linked "nodelete"): the SNMP library
// keeps process-wide state that cannot be set up again after a teardown, and
// a session's thread may still be finishing requests after its close.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "langmon/snmp_records.h"
#include "netmodules/velnetxs/snmp_engine.h"
#include "windows.h"

#define CLIENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using langmon::SnmpCompletion;
using langmon::SnmpReply;
using langmon::SnmpRequest;
using langmon::SnmpVariable;

constexpr LONG kBusy = -1, kBadSession = -2, kNoMemory = -3, kNoRequest = -5, kBadKind = -6, kBadText = -7;
constexpr DWORD kMaxVariables = 16;
constexpr size_t kMaxQueued = 64;
constexpr size_t kMaxAgentChars = 255;
constexpr DWORD kMaxTimeout = 60000;

struct Job {
  std::string agent;
  std::vector<std::string> oids;
  long timeout;
  SnmpCompletion completion;
  void* context;
};

struct ClientSession {
  std::mutex mu;
  std::condition_variable wake;
  std::deque<Job> queue;
  bool busy = false;     // a job is being answered
  bool closing = false;
  std::thread worker;
  velnetxs::Session snmp;  // used by the worker only
};

struct Sessions {
  std::mutex mu;
  LONG next = 1;
  std::map<LONG, std::shared_ptr<ClientSession>> open;
};

Sessions& S() {
  static Sessions* s = new Sessions;
  return *s;
}

std::shared_ptr<ClientSession> Find(LONG id) {
  std::lock_guard<std::mutex> lock(S().mu);
  auto it = S().open.find(id);
  return it == S().open.end() ? nullptr : it->second;
}

void Deliver(const Job& job, const velnetxs::Result& r) {
  if (!r.replied) {
    job.completion(job.context, nullptr);
    return;
  }
  SnmpReply reply{};
  reply.header.requestId = r.requestId;
  reply.header.pduType = r.pduType;
  reply.header.errorStatus = r.errorStatus;
  reply.header.errorIndex = r.errorIndex;
  std::vector<SnmpVariable> vars(r.variables.size());
  for (size_t i = 0; i < vars.size(); ++i) {
    const velnetxs::Variable& v = r.variables[i];
    vars[i].oid = const_cast<char*>(v.oid.c_str());
    vars[i].type = v.type;
    vars[i].length = DWORD(v.value.size());
    vars[i].value = reinterpret_cast<BYTE*>(const_cast<char*>(v.value.data()));
  }
  reply.variableCount = DWORD(vars.size());
  reply.variables = vars.empty() ? nullptr : vars.data();
  job.completion(job.context, &reply);
}

void Work(std::shared_ptr<ClientSession> s) {
  std::unique_lock<std::mutex> lock(s->mu);
  for (;;) {
    s->wake.wait(lock, [&] { return s->closing || !s->queue.empty(); });
    if (s->queue.empty()) break;  // closing, nothing left
    Job job = std::move(s->queue.front());
    s->queue.pop_front();
    s->busy = true;
    lock.unlock();
    velnetxs::Result r;
    if (!s->snmp.Get(job.agent, job.oids, job.timeout, &r)) r = velnetxs::Result{};
    Deliver(job, r);
    lock.lock();
    s->busy = false;
  }
}

void ReadSettings(ClientSession* s) {
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn\\VELNETXS", 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  DWORD port = 0, size = sizeof port, type = 0;
  if (RegQueryValueExA(h, "AgentPort", nullptr, &type, reinterpret_cast<BYTE*>(&port), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && port > 0 && port < 65536)
    s->snmp.port = uint16_t(port);
  char community[64];
  size = sizeof community - 1;
  if (RegQueryValueExA(h, "Community", nullptr, &type, reinterpret_cast<BYTE*>(community), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    community[size < sizeof community ? size : sizeof community - 1] = '\0';
    s->snmp.community = community;
  }
  RegCloseKey(h);
}

// Text of at most `limit` characters, or false.
bool BoundedText(const char* text, size_t limit, std::string* out) {
  if (!text) return false;
  size_t n = 0;
  while (n <= limit && text[n]) ++n;
  if (n == 0 || n > limit) return false;
  out->assign(text, n);
  return true;
}

}  // namespace

CLIENT_EXPORT LONG WINAPI QelSnmpc_OpenPort(DWORD mode, DWORD) {
  if (mode != 1) return 0;
  try {
    auto s = std::make_shared<ClientSession>();
    ReadSettings(s.get());
    s->worker = std::thread(Work, s);
    std::lock_guard<std::mutex> lock(S().mu);
    LONG id = S().next++;
    S().open[id] = s;
    return id;
  } catch (...) {
    return 0;
  }
}

CLIENT_EXPORT LONG WINAPI QelSnmpc_PostSnmpMessage(LONG session, SnmpRequest* request) {
  std::shared_ptr<ClientSession> s = Find(session);
  if (!s) return kBadSession;
  if (!request || !request->completion) return kNoRequest;
  if (request->pduType != langmon::kSnmpGetRequest || request->variableCount == 0 ||
      request->variableCount > kMaxVariables || !request->variables)
    return kBadKind;
  try {
    Job job;
    if (!BoundedText(request->agent, kMaxAgentChars, &job.agent)) return kBadText;
    for (DWORD i = 0; i < request->variableCount; ++i) {
      std::string oid;
      if (!BoundedText(request->variables[i].oid, 1023, &oid) || !velnetxs::ValidOid(oid)) return kBadText;
      job.oids.push_back(std::move(oid));
    }
    job.timeout = long(request->timeout && request->timeout <= kMaxTimeout ? request->timeout : 5000);
    job.completion = request->completion;
    job.context = request->context;
    std::lock_guard<std::mutex> lock(s->mu);
    if (s->closing) return kBadSession;
    if (s->queue.size() >= kMaxQueued) return kBusy;
    s->queue.push_back(std::move(job));
    s->wake.notify_one();
    return 0;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

CLIENT_EXPORT BOOL WINAPI QelSnmpc_ClosePort(LONG session) {
  std::shared_ptr<ClientSession> s;
  {
    std::lock_guard<std::mutex> lock(S().mu);
    auto it = S().open.find(session);
    if (it == S().open.end()) return FALSE;
    s = it->second;
    S().open.erase(it);
  }
  bool idle;
  {
    std::lock_guard<std::mutex> lock(s->mu);
    s->closing = true;
    idle = s->queue.empty() && !s->busy;
    s->wake.notify_one();
  }
  if (!idle) {
    s->worker.detach();  // it answers what is left, then ends; the module must stay loaded
    return FALSE;
  }
  s->worker.join();
  return TRUE;
}
