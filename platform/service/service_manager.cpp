// The service control manager. A service is its registry key under
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services (Type, Start,
// ErrorControl, ImagePath, Group, DependOnService, DisplayName, Tag); its
// running state lives in the process. Starting one asks the test's start
// hook, since no kernel driver or service program runs on this platform.
#include <map>
#include <mutex>

#include "kw/handle_table.h"
#include "kw/hooks_service.h"
#include "kw/wide.h"
#include "win/registry.h"
#include "win/handle.h"
#include "win/service.h"

namespace kw {
namespace {

// Registry path under HKEY_LOCAL_MACHINE holding one subkey per service.
constexpr char16_t kServices[] = u"System\\CurrentControlSet\\Services";

// In-process state of a service. pendingLeft counts the QueryServiceStatus calls that still report
// START_PENDING before the service turns running.
struct Runtime {
  DWORD state = SERVICE_STOPPED;
  DWORD pendingLeft = 0;
};

struct Manager {
  std::mutex mu;
  // Keys are upper-cased by Key, so lookups ignore ASCII case. operator[] elsewhere creates
  // stopped entries on demand.
  std::map<std::string, Runtime> services;  // by upper-case name
  std::function<hooks::ServiceStart(const std::string&)> hook;
  // Counts OpenSCManagerW calls. deletes counts successful DeleteService calls per upper-case
  // name. Both are read through the hooks.
  int opens = 0;
  std::map<std::string, int> deletes;
};

// Created on first use and never deleted.
Manager& M() {
  static Manager* m = new Manager;
  return *m;
}

// Object behind an SC_HANDLE: either the manager, or a service whose name is kept as the caller
// passed it.
struct ScObject {
  bool isManager;
  std::u16string name;  // services
};

// Only ASCII letters are folded; every other character of the narrowed name is kept.
std::string Key(const std::u16string& name) {
  std::string s = Narrow(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

void CloseObject(void* o) { delete static_cast<ScObject*>(o); }

SC_HANDLE NewHandle(bool manager, const std::u16string& name) {
  return reinterpret_cast<SC_HANDLE>(HandleCreate(HandleKind::Service, new ScObject{manager, name}, CloseObject));
}

// A Service handle of the wrong flavour, manager versus service, yields null with
// ERROR_INVALID_HANDLE.
ScObject* Get(SC_HANDLE h, bool manager) {
  auto* o = static_cast<ScObject*>(HandleGet(reinterpret_cast<HANDLE>(h), HandleKind::Service));
  if (o && o->isManager != manager) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return o;
}

std::u16string ServiceKey(const std::u16string& name) { return std::u16string(kServices) + u"\\" + name; }

// A service exists only if its key holds a Type value; the key alone is not enough.
bool Exists(const std::u16string& name) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKey(name).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  bool has = RegQueryValueExW(k, u"Type", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(k);
  return has;
}

void SetDword(HKEY k, const char16_t* value, DWORD v) {
  RegSetValueExW(k, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// The size includes the terminating NUL: "abc" is written as 8 bytes.
void SetText(HKEY k, const char16_t* value, DWORD type, const std::u16string& text) {
  RegSetValueExW(k, value, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                 DWORD((text.size() + 1) * sizeof(char16_t)));
}

// A double-terminated list: its bytes, the closing NUL included.
std::u16string MultiString(LPCWSTR list) {
  std::u16string out;
  // A null list becomes a single NUL, the empty list. Otherwise "a\0bc\0\0" is copied as those six
  // characters.
  if (!list) return std::u16string(1, u'\0');
  const char16_t* p = list;
  while (*p) {
    std::u16string_view v(p);
    out.append(v);
    out += u'\0';
    // Steps past the entry and its terminator; the empty string at the final NUL ends the loop.
    p += v.size() + 1;
  }
  out += u'\0';
  return out;
}

// SERVICE_NO_CHANGE in a DWORD field, or null in a pointer field, leaves that value as it is, so
// one writer serves both creating and changing a service.
struct Config {
  DWORD type, start, errorControl;
  LPCWSTR path, group, dependencies, displayName;
  LPDWORD tag;
};

void WriteConfig(HKEY k, const Config& c) {
  if (c.type != SERVICE_NO_CHANGE) SetDword(k, u"Type", c.type);
  if (c.start != SERVICE_NO_CHANGE) SetDword(k, u"Start", c.start);
  if (c.errorControl != SERVICE_NO_CHANGE) SetDword(k, u"ErrorControl", c.errorControl);
  if (c.path) SetText(k, u"ImagePath", REG_EXPAND_SZ, c.path);
  if (c.group) SetText(k, u"Group", REG_SZ, c.group);
  if (c.displayName) SetText(k, u"DisplayName", REG_SZ, c.displayName);
  if (c.dependencies) {
    std::u16string m = MultiString(c.dependencies);
    RegSetValueExW(k, u"DependOnService", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(m.data()),
                   DWORD(m.size() * sizeof(char16_t)));
  }
  if (c.tag) {
    // Tags number the drivers of a load order group; one past the highest in use.
    DWORD tag = 1;
    HKEY all;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServices, 0, KEY_READ, &all) == ERROR_SUCCESS) {
      char16_t name[256];
      for (DWORD i = 0;; ++i) {
        // n is reset each pass because RegEnumKeyExW overwrites it with the length of the name it
        // returns.
        DWORD n = 256;
        if (RegEnumKeyExW(all, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY s;
        if (RegOpenKeyExW(all, name, 0, KEY_READ, &s) != ERROR_SUCCESS) continue;
        DWORD t = 0, size = sizeof t;
        if (RegQueryValueExW(s, u"Tag", nullptr, nullptr, reinterpret_cast<BYTE*>(&t), &size) == ERROR_SUCCESS &&
            t >= tag)
          tag = t + 1;
        RegCloseKey(s);
      }
      RegCloseKey(all);
    }
    SetDword(k, u"Tag", tag);
    *c.tag = tag;
  }
}

// Deletes subkeys depth-first and then the key itself. It always enumerates index 0, because each
// deletion moves the remaining children down. A child that cannot be deleted stops the loop, and
// the final RegDeleteKeyW decides the result.
LSTATUS DeleteTree(HKEY parent, const std::u16string& name) {
  HKEY k;
  LSTATUS rc = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &k);
  if (rc != ERROR_SUCCESS) return rc;
  char16_t child[256];
  for (;;) {
    DWORD n = 256;
    if (RegEnumKeyExW(k, 0, child, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (DeleteTree(k, child) != ERROR_SUCCESS) break;
  }
  RegCloseKey(k);
  return RegDeleteKeyW(parent, name.c_str());
}

void Fill(LPSERVICE_STATUS s, DWORD type, DWORD state) {
  *s = SERVICE_STATUS{};
  s->dwServiceType = type;
  s->dwCurrentState = state;
  // Only a running service accepts a control: 1 is SERVICE_ACCEPT_STOP.
  s->dwControlsAccepted = state == SERVICE_RUNNING ? 1 : 0;
}

// Yields 0 when the key or its Type value is missing.
DWORD TypeOf(const std::u16string& name) {
  HKEY k;
  DWORD t = 0, size = sizeof t;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKey(name).c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
    RegQueryValueExW(k, u"Type", nullptr, nullptr, reinterpret_cast<BYTE*>(&t), &size);
    RegCloseKey(k);
  }
  return t;
}

DWORD StartTypeOf(const std::u16string& name) {
  HKEY k;
  // Falls back to demand start when the Start value is missing.
  DWORD t = SERVICE_DEMAND_START, size = sizeof t;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ServiceKey(name).c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
    RegQueryValueExW(k, u"Start", nullptr, nullptr, reinterpret_cast<BYTE*>(&t), &size);
    RegCloseKey(k);
  }
  return t;
}

// The service of a handle, still configured; last error set otherwise.
ScObject* LiveService(SC_HANDLE h) {
  ScObject* o = Get(h, false);
  if (!o) return nullptr;
  // Handles can outlive their service: once DeleteService removes the key, every open handle to it
  // fails with ERROR_SERVICE_MARKED_FOR_DELETE.
  if (!Exists(o->name)) {
    SetLastError(ERROR_SERVICE_MARKED_FOR_DELETE);
    return nullptr;
  }
  return o;
}

}  // namespace

namespace hooks {

// StartServiceW copies the hook under the lock and calls the copy outside it, so replacing the
// hook here does not disturb a call already running.
void ServiceSetStartHook(std::function<ServiceStart(const std::string& name)> hook) {
  std::lock_guard<std::mutex> lock(M().mu);
  M().hook = std::move(hook);
}

// Only in-process state is cleared; services stay in the registry and read as stopped afterwards.
void ServicesReset() {
  std::lock_guard<std::mutex> lock(M().mu);
  M().services.clear();
  M().opens = 0;
  M().deletes.clear();
  M().hook = nullptr;
}

DWORD ServiceState(const std::string& name) {
  // Unconfigured names give 0. A configured service with no entry gets a stopped one here.
  if (!Exists(Widen(name))) return 0;
  std::lock_guard<std::mutex> lock(M().mu);
  return M().services[Key(Widen(name))].state;
}

int ServiceManagerOpens() {
  std::lock_guard<std::mutex> lock(M().mu);
  return M().opens;
}

int ServiceDeletes(const std::string& name) {
  std::lock_guard<std::mutex> lock(M().mu);
  return M().deletes[Key(Widen(name))];
}

}  // namespace hooks
}  // namespace kw

// Every successful call gives a new manager handle and counts one open; the access argument is
// ignored.
KW_API SC_HANDLE WINAPI OpenSCManagerW(LPCWSTR machine, LPCWSTR, DWORD) {
  if (machine && *machine) {
    SetLastError(ERROR_ACCESS_DENIED);  // only the local machine's manager exists
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(kw::M().mu);
    ++kw::M().opens;
  }
  return kw::NewHandle(true, u"");
}

KW_API SC_HANDLE WINAPI CreateServiceW(SC_HANDLE manager, LPCWSTR name, LPCWSTR displayName, DWORD, DWORD type,
                                       DWORD start, DWORD errorControl, LPCWSTR path, LPCWSTR group, LPDWORD tag,
                                       LPCWSTR dependencies, LPCWSTR, LPCWSTR) {
  if (!kw::Get(manager, true)) return nullptr;
  if (!name || !*name || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (kw::Exists(name)) {
    SetLastError(ERROR_SERVICE_EXISTS);
    return nullptr;
  }
  HKEY k;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kw::ServiceKey(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                      nullptr) != ERROR_SUCCESS)
    return nullptr;
  // The display name defaults to the service name and the group to an empty string; null
  // dependencies are left unset.
  kw::WriteConfig(k, kw::Config{type, start, errorControl, path, group ? group : u"", dependencies,
                                displayName ? displayName : name, tag});
  RegCloseKey(k);
  {
    std::lock_guard<std::mutex> lock(kw::M().mu);
    // The runtime entry is reset to stopped even if one was left from an earlier service of that
    // name.
    kw::M().services[kw::Key(name)] = kw::Runtime{};
  }
  return kw::NewHandle(false, name);
}

KW_API SC_HANDLE WINAPI OpenServiceW(SC_HANDLE manager, LPCWSTR name, DWORD) {
  if (!kw::Get(manager, true)) return nullptr;
  // The desired access is ignored.
  if (!name || !kw::Exists(name)) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  return kw::NewHandle(false, name);
}

KW_API BOOL WINAPI ChangeServiceConfigW(SC_HANDLE service, DWORD type, DWORD start, DWORD errorControl, LPCWSTR path,
                                       LPCWSTR group, LPDWORD tag, LPCWSTR dependencies, LPCWSTR, LPCWSTR,
                                       LPCWSTR displayName) {
  kw::ScObject* o = kw::LiveService(service);
  if (!o) return FALSE;
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kw::ServiceKey(o->name).c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
    return FALSE;
  // Fields passed as SERVICE_NO_CHANGE or null stay untouched; a non-null tag pointer assigns a
  // fresh tag.
  kw::WriteConfig(k, kw::Config{type, start, errorControl, path, group, dependencies, displayName, tag});
  RegCloseKey(k);
  return TRUE;
}

KW_API BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  kw::ScObject* o = kw::LiveService(service);
  if (!o || !status) return FALSE;
  DWORD type = kw::TypeOf(o->name);
  std::lock_guard<std::mutex> lock(kw::M().mu);
  kw::Runtime& r = kw::M().services[kw::Key(o->name)];
  // With pendingQueries 2, the first two queries report START_PENDING as pendingLeft goes 2 to 1
  // to 0, and the third finds 0 and switches to running.
  if (r.state == SERVICE_START_PENDING && r.pendingLeft-- == 0) r.state = SERVICE_RUNNING;
  kw::Fill(status, type, r.state);
  return TRUE;
}

KW_API BOOL WINAPI StartServiceW(SC_HANDLE service, DWORD, LPCWSTR*) {
  kw::ScObject* o = kw::LiveService(service);
  if (!o) return FALSE;
  // The start type is read from the registry on every call and is checked before the running
  // state.
  if (kw::StartTypeOf(o->name) == SERVICE_DISABLED) {
    SetLastError(ERROR_SERVICE_DISABLED);
    return FALSE;
  }
  std::function<kw::hooks::ServiceStart(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(kw::M().mu);
    kw::Runtime& r = kw::M().services[kw::Key(o->name)];
    // Any state but stopped, START_PENDING included, refuses a second start.
    if (r.state != SERVICE_STOPPED) {
      SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
      return FALSE;
    }
    hook = kw::M().hook;
  }
  kw::hooks::ServiceStart s;
  if (hook)
    s = hook(kw::Narrow(o->name));  // outside the lock: the hook may define devices, query the manager
  else
    s.error = ERROR_NOT_SUPPORTED;
  if (s.error) {
    SetLastError(s.error);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(kw::M().mu);
  // The entry is looked up again because the map may have changed while the hook ran unlocked;
  // operator[] recreates an entry that was erased meanwhile.
  kw::Runtime& r = kw::M().services[kw::Key(o->name)];
  // staysStopped wins: the start succeeds but the state stays stopped. Otherwise a nonzero pending
  // count gives START_PENDING.
  r.state = s.staysStopped ? SERVICE_STOPPED : s.pendingQueries ? SERVICE_START_PENDING : SERVICE_RUNNING;
  r.pendingLeft = s.pendingQueries;
  return TRUE;
}

KW_API BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  kw::ScObject* o = kw::LiveService(service);
  if (!o || !status) return FALSE;
  DWORD type = kw::TypeOf(o->name);
  std::lock_guard<std::mutex> lock(kw::M().mu);
  kw::Runtime& r = kw::M().services[kw::Key(o->name)];
  // An unsupported control is rejected before the state is looked at; on a stopped service the
  // status is still filled in while the call fails.
  if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_INTERROGATE) {
    SetLastError(ERROR_INVALID_SERVICE_CONTROL);
    return FALSE;
  }
  if (r.state == SERVICE_STOPPED) {
    kw::Fill(status, type, r.state);
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return FALSE;
  }
  // Stop takes effect at once from running or start pending; interrogate only reports the state.
  if (control == SERVICE_CONTROL_STOP) r.state = SERVICE_STOPPED;
  kw::Fill(status, type, r.state);
  return TRUE;
}

KW_API BOOL WINAPI DeleteService(SC_HANDLE service) {
  kw::ScObject* o = kw::LiveService(service);
  if (!o) return FALSE;
  HKEY all;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kw::kServices, 0, KEY_ALL_ACCESS, &all) != ERROR_SUCCESS) return FALSE;
  // The key and all its subkeys go; only then are the runtime entry erased and the delete counted.
  LSTATUS rc = kw::DeleteTree(all, o->name);
  RegCloseKey(all);
  if (rc != ERROR_SUCCESS) {
    SetLastError(DWORD(rc));
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(kw::M().mu);
  kw::M().services.erase(kw::Key(o->name));
  ++kw::M().deletes[kw::Key(o->name)];
  return TRUE;
}

KW_API BOOL WINAPI CloseServiceHandle(SC_HANDLE handle) {
  // Accepts a handle of either flavour; CloseHandle then runs the CloseObject routine given at
  // creation.
  if (!kw::Get(handle, false) && !kw::Get(handle, true)) return FALSE;
  return CloseHandle(reinterpret_cast<HANDLE>(handle));
}
