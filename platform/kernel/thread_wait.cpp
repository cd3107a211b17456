// The dispatcher shared by all waitable objects, the waits themselves and the
// record of waits made while a watched lock is held.
#include <algorithm>
#include <condition_variable>
#include <unordered_map>
#include <vector>

#include "kw/hooks_sync.h"
#include "kw/hooks_waits.h"
#include "waitable.h"
#include "win/sync.h"
#include "win/thread.h"

namespace kw {
namespace {

// One mutex guards the state of every Waitable and the name map. The single condition variable is
// broadcast on any change, so each waiter wakes and re-checks its own objects.
struct Dispatcher {
  std::mutex mu;
  std::condition_variable cv;
  std::unordered_map<std::string, Waitable*> names;
};

Dispatcher& D() {
  static Dispatcher* d = new Dispatcher;  // never destroyed: threads may outlive statics
  return *d;
}

struct WatchedLock {
  const void* cs;
  std::string name;
};

// This has its own mutex, apart from the dispatcher, because RecordWait runs before WaitObjects
// takes the dispatcher lock. `waits` keeps growing until WaitsClearRecord empties it.
struct WaitRecord {
  std::mutex mu;
  std::vector<WatchedLock> watched;
  std::vector<hooks::LockedWait> waits;
};

WaitRecord& R() {
  static WaitRecord* r = new WaitRecord;
  return *r;
}

// Mutexes owned by this thread, abandoned when it ends while holding them.
struct OwnedMutexes {
  std::vector<Waitable*> list;
  // Runs when the thread exits. Each mutex still owned is freed and flagged abandoned, so the next
  // Acquire reports it. The reference taken in Acquire is then dropped, which may free the mutex.
  ~OwnedMutexes() {
    if (list.empty()) return;
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    for (Waitable* w : list) {
      w->owner = 0;
      w->recursion = 0;
      w->abandoned = true;
      --w->refs;
      WaitableUnref(w);
    }
    // Waiters blocked on these mutexes must wake to see them free.
    DispatcherNotify();
  }
};
thread_local OwnedMutexes t_owned;

// A mutex is ready when it is free or already owned by the caller, which allows recursion. Every
// other kind goes by `signaled`.
bool Ready(const Waitable* w, DWORD self) {
  switch (w->kind) {
    case HandleKind::Mutex: return w->owner == 0 || w->owner == self;
    default: return w->signaled;
  }
}

// Takes a ready object; true when it was an abandoned mutex.
bool Acquire(Waitable* w, DWORD self) {
  // An auto-reset event is cleared so that each signal releases one waiter. Threads and other
  // kinds stay signaled.
  switch (w->kind) {
    case HandleKind::Event:
      if (!w->manualReset) w->signaled = false;
      return false;
    case HandleKind::Mutex: {
      if (w->owner == 0) {
        w->owner = self;
        w->recursion = 0;
        ++w->refs;  // an owned mutex stays alive until released
        t_owned.list.push_back(w);
      }
      // Reset then increment: the first acquisition leaves 1, and two more recursive ones leave 3.
      ++w->recursion;
      // The abandoned state is reported to one acquirer only, then cleared.
      bool abandoned = w->abandoned;
      w->abandoned = false;
      return abandoned;
    }
    default: return false;
  }
}

const char* ObjectName(HandleKind kind) {
  switch (kind) {
    case HandleKind::Event: return "event";
    case HandleKind::Mutex: return "mutex";
    case HandleKind::Thread: return "thread";
    default: return "other";
  }
}

DWORD WaitObjects(const char* call, DWORD count, const HANDLE* handles, bool waitAll, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Zero-timeout polls are not recorded. The first handle's kind names the object.
  if (ms != 0) {
    HandleKind kind = HandleKind::Other;
    HandleKindOf(handles[0], &kind);
    RecordWait(call, ObjectName(kind), ms);
  }
  std::unique_lock<std::mutex> lock(DispatcherMutex());
  Waitable* ws[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    ws[i] = WaitableFromHandle(handles[i]);
    if (!ws[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  for (DWORD i = 0; i < count; ++i) {
    if (ws[i]->shared && count > 1) {
      SetLastError(ERROR_NOT_SUPPORTED);  // a mutex shared between processes is waited for alone
      return WAIT_FAILED;
    }
  }
  // A lone shared mutex skips the waiter count and the loop below. SharedMutexWait releases the
  // dispatcher lock itself while it waits.
  if (ws[0]->shared) return SharedMutexWait(ws[0], ms, lock);
  // The waiter count keeps WaitableUnref from freeing an object whose last handle is closed while
  // this thread sleeps. The unref calls after the loop then free it.
  for (DWORD i = 0; i < count; ++i) ++ws[i]->waiters;
  DWORD self = GetCurrentThreadId();
  // INFINITE becomes 0 here only because the deadline is never consulted in that case.
  std::chrono::steady_clock::time_point deadline = RealDeadline(ms == INFINITE ? 0 : ms);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    // Objects are taken only when all are ready at the same check, so none is held partially. The
    // result is then index 0.
    if (waitAll) {
      bool all = std::all_of(ws, ws + count, [&](Waitable* w) { return Ready(w, self); });
      if (all) {
        bool abandoned = false;
        for (DWORD i = 0; i < count; ++i) abandoned |= Acquire(ws[i], self);
        result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
        break;
      }
    } else {
      // The first ready object in array order wins. For example, if `ws[0]` is busy and `ws[1]` is
      // ready, the result is WAIT_OBJECT_0 + 1.
      DWORD i = 0;
      while (i < count && !Ready(ws[i], self)) ++i;
      if (i < count) {
        result = (Acquire(ws[i], self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        break;
      }
    }
    if (ms == 0) break;
    // The deadline is checked after a failed readiness check, so an object that became ready just
    // at the deadline is still taken.
    if (ms != INFINITE && std::chrono::steady_clock::now() >= deadline) break;
    // The return value is ignored because the loop re-checks both readiness and the deadline,
    // which also covers spurious wakeups.
    DispatcherWait(lock, ms == INFINITE ? nullptr : &deadline);
  }
  for (DWORD i = 0; i < count; ++i) {
    --ws[i]->waiters;
    WaitableUnref(ws[i]);
  }
  return result;
}

}  // namespace

std::mutex& DispatcherMutex() { return D().mu; }
void DispatcherNotify() { D().cv.notify_all(); }

bool DispatcherWait(std::unique_lock<std::mutex>& lock, const std::chrono::steady_clock::time_point* deadline) {
  if (!deadline) {
    D().cv.wait(lock);
    return true;
  }
  return D().cv.wait_until(lock, *deadline) == std::cv_status::no_timeout;
}

Waitable* WaitableNew(HandleKind kind) {
  auto* w = new Waitable;
  w->kind = kind;
  return w;
}

namespace {
void CloseWaitable(void* object) {
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  auto* w = static_cast<Waitable*>(object);
  --w->refs;
  WaitableUnref(w);
}
}  // namespace

// Each handle owns one ref. CloseWaitable returns it under the dispatcher lock.
HANDLE WaitableHandle(Waitable* w) {
  ++w->refs;
  return HandleCreate(w->kind, w, CloseWaitable);
}

// The object is freed only when no handle, hold or waiter remains. That also drops its name entry
// and closes any shared segment.
void WaitableUnref(Waitable* w) {
  if (w->refs > 0 || w->waiters > 0) return;
  if (!w->name.empty()) D().names.erase(w->name);
  SharedClose(w->shared);
  delete w;
}

Waitable* WaitableFind(const std::string& name) {
  auto it = D().names.find(name);
  return it == D().names.end() ? nullptr : it->second;
}

// This overwrites any earlier object mapped to the same name.
void WaitableNameAdd(Waitable* w, const std::string& name) {
  w->name = name;
  D().names[name] = w;
}

Waitable* WaitableFromHandle(HANDLE h) {
  HandleKind kind;
  if (!HandleKindOf(h, &kind)) return nullptr;
  if (kind != HandleKind::Event && kind != HandleKind::Mutex && kind != HandleKind::Thread &&
      kind != HandleKind::Semaphore && kind != HandleKind::Process)
    return nullptr;
  return static_cast<Waitable*>(HandleGet(h, kind));
}

void ReleaseOwnedMutex(Waitable* w) {
  auto& list = t_owned.list;
  list.erase(std::find(list.begin(), list.end(), w));
}

// Adds one entry for each watched lock the calling thread owns, tagged with its recursion depth.
void RecordWait(const char* call, const char* object, DWORD ms) {
  WaitRecord& r = R();
  std::lock_guard<std::mutex> lock(r.mu);
  if (r.watched.empty()) return;
  DWORD self = GetCurrentThreadId();
  for (const WatchedLock& l : r.watched) {
    auto* cs = static_cast<const CRITICAL_SECTION*>(l.cs);
    if (hooks::CriticalSectionOwner(cs) != self) continue;
    r.waits.push_back({self, call, object, ms, l.name, hooks::CriticalSectionDepth(cs)});
  }
}

void WaitsForgetLock(const void* cs) {
  WaitRecord& r = R();
  std::lock_guard<std::mutex> lock(r.mu);
  auto& v = r.watched;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const WatchedLock& l) { return l.cs == cs; }), v.end());
}

namespace hooks {

void WaitsWatchLock(const CRITICAL_SECTION* cs, const char* name) {
  // Forgetting first means that watching the same lock twice keeps a single entry. A null name is
  // stored as empty.
  WaitsForgetLock(cs);
  WaitRecord& r = R();
  std::lock_guard<std::mutex> lock(r.mu);
  r.watched.push_back({cs, name ? name : ""});
}

void WaitsUnwatchLock(const CRITICAL_SECTION* cs) { WaitsForgetLock(cs); }

std::vector<LockedWait> WaitsWhileLocked() {
  WaitRecord& r = R();
  std::lock_guard<std::mutex> lock(r.mu);
  // Returns a copy, so callers read it without holding `r.mu`.
  return r.waits;
}

void WaitsClearRecord() {
  WaitRecord& r = R();
  std::lock_guard<std::mutex> lock(r.mu);
  r.waits.clear();
}

}  // namespace hooks
}  // namespace kw

KW_API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return kw::WaitObjects("WaitForSingleObject", 1, &handle, false, milliseconds);
}

KW_API DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  // Any nonzero BOOL counts as waiting for all.
  return kw::WaitObjects("WaitForMultipleObjects", count, handles, waitAll != FALSE, milliseconds);
}
