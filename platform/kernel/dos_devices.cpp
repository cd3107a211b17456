// MS-DOS device names: a table of names (compared without regard to case)
// and their targets. Devices of kernel drivers cannot exist here; tests
// define the ones a driver would create.
#include <cstring>
#include <map>
#include <mutex>

#include "kw/hooks_devices.h"
#include "kw/wide.h"
#include "win/devices.h"
#include "win/wstr.h"

namespace kw {
namespace {

// Folds only ASCII a-z, so "com1" and "COM1" map to one key; both maps store keys in this folded
// form.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

struct Devices {
  std::mutex mu;
  std::map<std::string, std::string> targets;
  // Counts lookups per folded name, including names that have no target.
  std::map<std::string, int> queries;
};

// Allocated once on first use and never destroyed, so calls made late during program exit still
// find the table.
Devices& D() {
  static Devices* d = new Devices;
  return *d;
}

// The target of a name, or false.
bool Lookup(const std::string& name, std::string* target) {
  std::lock_guard<std::mutex> lock(D().mu);
  std::string key = Upper(name);
  // Counted before the search, so a miss is counted too; DosDeviceQueries reports this number.
  ++D().queries[key];
  auto it = D().targets.find(key);
  if (it == D().targets.end()) return false;
  *target = it->second;
  return true;
}

}  // namespace

namespace hooks {

void DosDeviceDefine(const std::string& name, const std::string& target) {
  std::lock_guard<std::mutex> lock(D().mu);
  D().targets[Upper(name)] = target;
}

void DosDeviceRemove(const std::string& name) {
  std::lock_guard<std::mutex> lock(D().mu);
  D().targets.erase(Upper(name));
}

void DosDevicesClear() {
  std::lock_guard<std::mutex> lock(D().mu);
  D().targets.clear();
  // Unlike DosDeviceRemove, this also resets the query counts.
  D().queries.clear();
}

int DosDeviceQueries(const std::string& name) {
  std::lock_guard<std::mutex> lock(D().mu);
  auto it = D().queries.find(Upper(name));
  return it == D().queries.end() ? 0 : it->second;
}

}  // namespace hooks
}  // namespace kw

// The answer is a list holding one target, ended by two NULs. For example, a 9-character target
// needs maxChars of at least 11, and 11 is returned.
KW_API DWORD WINAPI QueryDosDeviceW(LPCWSTR deviceName, LPWSTR targetPath, DWORD maxChars) {
  std::string target;
  if (!deviceName || !kw::Lookup(kw::Narrow(deviceName), &target)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::u16string w = kw::Widen(target);
  // A null buffer is reported as too small, whatever maxChars says.
  if (!targetPath || w.size() + 2 > maxChars) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(targetPath, w.data(), w.size() * sizeof(WCHAR));
  targetPath[w.size()] = 0;
  targetPath[w.size() + 1] = 0;
  return DWORD(w.size() + 2);
}

// The name and target bytes pass through without code-page conversion, and maxChars counts bytes.
KW_API DWORD WINAPI QueryDosDeviceA(LPCSTR deviceName, LPSTR targetPath, DWORD maxChars) {
  std::string target;
  if (!deviceName || !kw::Lookup(deviceName, &target)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!targetPath || target.size() + 2 > maxChars) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(targetPath, target.data(), target.size());
  targetPath[target.size()] = 0;
  targetPath[target.size() + 1] = 0;
  return DWORD(target.size() + 2);
}
