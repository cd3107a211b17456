// Mutexes: recursive, owned by a thread, abandoned when the owner ends
// holding them. A named mutex is shared with every process of the world: it
// is a robust, recursive, process-shared lock in a shared segment, so an
// owner that dies (thread or whole process) leaves it abandoned.
#include <pthread.h>

#include <cerrno>
#include <ctime>

#include "waitable.h"
#include "win/sync.h"
#include "win/thread.h"

namespace kw {
std::string ObjectNameA(LPCSTR name);
std::string ObjectNameW(LPCWSTR name);
HANDLE CreateNamed(HandleKind kind, const std::string& name, Waitable** made);
HANDLE OpenNamed(HandleKind kind, const std::string& name);

namespace {

void InitSharedMutex(void* at) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(static_cast<pthread_mutex_t*>(at), &a);
  pthread_mutexattr_destroy(&a);
}

pthread_mutex_t* LockOf(Waitable* w) { return static_cast<pthread_mutex_t*>(SharedPayload(w->shared)); }

// A named mutex this process does not know yet: opened (or created) in the
// world's shared namespace. Dispatcher lock held.
HANDLE SharedMutexHandle(const std::string& name, bool mayCreate) {
  bool created = false;
  SharedSegment* s = SharedOpen(SharedKind::Mutex, name, sizeof(pthread_mutex_t), mayCreate, &created, InitSharedMutex);
  if (!s) return nullptr;
  Waitable* w = WaitableNew(HandleKind::Mutex);
  w->shared = s;
  WaitableNameAdd(w, name);
  HANDLE h = WaitableHandle(w);
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

HANDLE CreateMutexNamed(BOOL initialOwner, const std::string& name) {
  HANDLE h;
  bool fresh;
  {
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    if (!name.empty() && !WaitableFind(name)) {
      h = SharedMutexHandle(name, true);
      fresh = h && GetLastError() == ERROR_SUCCESS;
    } else {
      Waitable* w;
      h = CreateNamed(HandleKind::Mutex, name, &w);
      fresh = h && w;
    }
    if (!h || !fresh || !initialOwner) return h;
  }
  DWORD error = GetLastError();
  WaitForSingleObject(h, 0);  // a new mutex is free: this takes it
  SetLastError(error);
  return h;
}

HANDLE OpenMutexNamed(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    if (!name.empty() && !WaitableFind(name)) return SharedMutexHandle(name, false);
  }
  return OpenNamed(HandleKind::Mutex, name);
}

timespec MonotonicDeadline(DWORD ms) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long ns = now.tv_nsec + static_cast<long long>(RealDuration(ms).count());
  timespec t{now.tv_sec + time_t(ns / 1000000000), long(ns % 1000000000)};
  return t;
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KW_THREAD_SANITIZER 1
#endif
#endif

#ifdef KW_THREAD_SANITIZER
// The thread sanitizer does not see pthread_mutex_clocklock (it would report
// every later unlock as the unlock of a free mutex), so its builds wait by
// trying, in short real-time steps, until the same deadline.
int TimedLock(pthread_mutex_t* m, DWORD ms) {
  timespec t = MonotonicDeadline(ms);
  for (;;) {
    int rc = pthread_mutex_trylock(m);
    if (rc != EBUSY) return rc;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec >= t.tv_nsec)) return ETIMEDOUT;
    timespec pause{0, 200000};
    nanosleep(&pause, nullptr);
  }
}
#else
int TimedLock(pthread_mutex_t* m, DWORD ms) {
  timespec t = MonotonicDeadline(ms);
  return pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &t);
}
#endif

}  // namespace

DWORD SharedMutexWait(Waitable* w, DWORD ms, std::unique_lock<std::mutex>& lock) {
  ++w->waiters;  // keeps the object while the dispatcher lock is left
  lock.unlock();
  pthread_mutex_t* m = LockOf(w);
  int rc;
  if (ms == 0) {
    rc = pthread_mutex_trylock(m);
  } else if (ms == INFINITE) {
    rc = pthread_mutex_lock(m);
  } else {
    rc = TimedLock(m, ms);
  }
  DWORD result;
  switch (rc) {
    case 0: result = WAIT_OBJECT_0; break;
    case EOWNERDEAD:
      pthread_mutex_consistent(m);
      result = WAIT_ABANDONED;
      break;
    case EBUSY:
    case ETIMEDOUT: result = WAIT_TIMEOUT; break;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      result = WAIT_FAILED;
  }
  lock.lock();
  --w->waiters;
  WaitableUnref(w);
  return result;
}

}  // namespace kw

KW_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  return kw::CreateMutexNamed(initialOwner, kw::ObjectNameA(name));
}

KW_API HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  return kw::CreateMutexNamed(initialOwner, kw::ObjectNameW(name));
}

KW_API HANDLE WINAPI OpenMutexA(DWORD, BOOL, LPCSTR name) { return kw::OpenMutexNamed(kw::ObjectNameA(name)); }

KW_API HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name) { return kw::OpenMutexNamed(kw::ObjectNameW(name)); }

KW_API BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  std::lock_guard<std::mutex> lock(kw::DispatcherMutex());
  auto* w = static_cast<kw::Waitable*>(kw::HandleGet(mutex, kw::HandleKind::Mutex));
  if (!w) return FALSE;
  if (w->shared) {
    if (pthread_mutex_unlock(kw::LockOf(w)) != 0) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    return TRUE;
  }
  if (w->owner != GetCurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--w->recursion == 0) {
    w->owner = 0;
    kw::ReleaseOwnedMutex(w);
    --w->refs;
    kw::DispatcherNotify();
    kw::WaitableUnref(w);
  }
  return TRUE;
}
