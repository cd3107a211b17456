// The registry's process-wide state: the key tree loaded from the world, the
// open key handles and the injected faults.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "kw/wide.h"
#include "kw/world.h"
#include "registry_internal.h"

namespace kw::reg {
namespace {

// Keeps the access as requested at open time; generic bits are mapped only when KeyOfHandle checks
// it.
struct OpenKey {
  std::shared_ptr<Key> key;
  REGSAM access;
};

// countdown is the number of matching calls until the nth one fails, and 0 means never. sticky
// makes firing stay set, so every later call fails too.
struct Fault {
  uint64_t countdown = 0;
  LONG error = ERROR_SUCCESS;
  bool sticky = false;
  bool firing = false;
};

// All guarded by mu. Handle values start at 0x1000 and step by 4, so they never enter the
// predefined range, and they are not reused. loaded false makes the next Lock read the file again.
struct State {
  std::mutex mu;
  bool loaded = false;
  std::string file;  // host path the tree was loaded from
  Tree tree;
  std::map<uintptr_t, OpenKey> handles;
  uintptr_t nextHandle = 0x1000;
  std::map<hooks::RegistryCall, Fault> faults;
};

State& S() {
  static State* s = new State;
  return *s;
}

// Keys still held by open handles stay in memory through their shared_ptr, but KeyOfHandle then
// answers ERROR_KEY_DELETED.
void MarkDeleted(Key& key) {
  key.deleted = true;
  key.parent = nullptr;
  for (auto& c : key.children) MarkDeleted(*c);
}

std::shared_ptr<Key> NewRoot(const char16_t* name) {
  auto k = std::make_shared<Key>();
  k->name = name;
  k->lastWrite = Now();
  return k;
}

// Forgets the tree; open handles now name deleted keys.
void UnloadLocked(State& s) {
  if (s.tree.machine) MarkDeleted(*s.tree.machine);
  if (s.tree.users) MarkDeleted(*s.tree.users);
  s.tree = Tree{};
  s.loaded = false;
}

// Always starts from two empty roots; a missing file simply leaves the tree empty. It is called
// with mu held, which Save requires.
void LoadLocked(State& s) {
  s.file = kw::WorldRoot() + "/registry.txt";
  s.tree.machine = NewRoot(u"HKEY_LOCAL_MACHINE");
  s.tree.users = NewRoot(u"HKEY_USERS");
  std::ifstream in(s.file, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<SkippedLine> skipped;
    Parse(ss.str(), &s.tree, &skipped);
    s.loaded = true;
    // Reported once: the damaged file is kept aside and replaced by what was read.
    if (!skipped.empty()) {
      ReportSkipped(s.file, skipped);
      std::ofstream(s.file + ".damaged", std::ios::binary) << ss.str();
      Save();
    }
  }
  // Set even when the file is missing, so a missing file is not looked for again until the tree is
  // unloaded.
  s.loaded = true;
}

// Only unloads; the next Lock reads the registry file under the new world root.
void OnWorldRootChange() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mu);
  UnloadLocked(s);
}

// Registers for root changes when the layer is loaded.
struct RootWatch {
  // Built during static initialisation, so the callback is in place before any registry call runs.
  RootWatch() { kw::WorldOnRootChange(&OnWorldRootChange); }
} g_rootWatch;

// Keys missing along the path are created, not volatile, so the view keys appear on first use; the
// caller holds mu.
std::shared_ptr<Key> PathOf(const std::shared_ptr<Key>& root, std::initializer_list<std::u16string_view> path) {
  std::shared_ptr<Key> k = root;
  for (auto part : path) {
    auto c = FindChild(*k, part);
    k = c ? c : AddChild(*k, part, false);
  }
  return k;
}

// The key a predefined handle stands for; the views are created on demand.
std::shared_ptr<Key> PredefinedKey(State& s, HKEY h) {
  // Only the low 32 bits are switched on, so the sign-extended and zero-extended forms of a root
  // match alike.
  switch (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))) {
    case 0x80000002u: return s.tree.machine;
    case 0x80000003u: return s.tree.users;
    case 0x80000001u: return PathOf(s.tree.users, {kCurrentUserSid});
    case 0x80000000u: return PathOf(s.tree.machine, {u"SOFTWARE", u"Classes"});
    case 0x80000005u:  // the hardware profile in use
      return PathOf(s.tree.machine, {u"SYSTEM", u"CurrentControlSet", u"Hardware Profiles", u"Current"});
    default: return nullptr;
  }
}

bool IsPredefined(HKEY h) {
  // The roots are sign-extended 32-bit values.
  uint64_t v = reinterpret_cast<uintptr_t>(h);
  // 0xFFFFFFFF80000002 matches, since its upper half is all ones and its low part is in range.
  // Values in the range that PredefinedKey does not know get ERROR_INVALID_HANDLE.
  return (v & 0xFFFFFFF0u) == 0x80000000u && ((v >> 32) == 0 || (v >> 32) == 0xFFFFFFFFu);
}

REGSAM MapGeneric(REGSAM sam) {
  // The low 24 bits (specific and standard rights) are kept, and each generic bit adds its key
  // rights.
  REGSAM out = sam & 0x00FFFFFFu;
  if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED)) out |= KEY_ALL_ACCESS;
  if (sam & GENERIC_READ) out |= KEY_READ;
  if (sam & GENERIC_WRITE) out |= KEY_WRITE;
  if (sam & GENERIC_EXECUTE) out |= KEY_EXECUTE;
  return out;
}

// Compares unit by unit after FoldAscii; when one name is a prefix of the other, the shorter sorts
// first, so "ab" < "abc".
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = kw::FoldAscii(a[i]), y = kw::FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// Callers of TreeLocked, KeyOfHandle, NewHandle and the other helpers must hold the lock this
// returns.
std::unique_lock<std::mutex> Lock() {
  State& s = S();
  std::unique_lock<std::mutex> lock(s.mu);
  if (!s.loaded) LoadLocked(s);
  return lock;
}

Tree& TreeLocked() { return S().tree; }

FILETIME Now() {
  using namespace std::chrono;
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr uint64_t kEpochDelta = 116444736000000000ull;
  // t counts 100-ns units and is split into its low and high 32 bits.
  uint64_t t = kEpochDelta + uint64_t(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100);
  return FILETIME{DWORD(t), DWORD(t >> 32)};
}

std::shared_ptr<Key> KeyOfHandle(HKEY h, REGSAM access, LONG* error) {
  State& s = S();
  // Predefined roots skip the deleted and access checks.
  if (IsPredefined(h)) {
    auto k = PredefinedKey(s, h);
    if (!k) *error = ERROR_INVALID_HANDLE;
    return k;
  }
  auto it = s.handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == s.handles.end()) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (it->second.key->deleted) {
    *error = ERROR_KEY_DELETED;
    return nullptr;
  }
  // A handle opened with KEY_READ and asked for KEY_SET_VALUE fails here with ERROR_ACCESS_DENIED.
  if ((MapGeneric(it->second.access) & access) != access) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  return it->second.key;
}

HKEY NewHandle(const std::shared_ptr<Key>& key, REGSAM access) {
  State& s = S();
  uintptr_t v = s.nextHandle;
  s.nextHandle += 4;
  s.handles[v] = OpenKey{key, access};
  return reinterpret_cast<HKEY>(v);
}

bool CloseHandleOf(HKEY h) {
  // Closing a predefined root always succeeds; an unknown handle returns false.
  if (IsPredefined(h)) return true;
  return S().handles.erase(reinterpret_cast<uintptr_t>(h)) == 1;
}

// "a\\\\b\\" gives {"a", "b"}, and a null path gives an empty list.
std::vector<std::u16string> SplitPath(const char16_t* path) {
  std::vector<std::u16string> parts;
  if (!path) return parts;
  std::u16string cur;
  for (const char16_t* p = path;; ++p) {
    if (*p == 0 || *p == u'\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      if (*p == 0) break;
    } else {
      cur.push_back(*p);
    }
  }
  return parts;
}

std::shared_ptr<Key> FindChild(const Key& key, std::u16string_view name) {
  // The binary search depends on children being kept sorted by CompareNoCase, as AddChild keeps
  // them.
  auto it = std::lower_bound(key.children.begin(), key.children.end(), name,
                             [](const std::shared_ptr<Key>& c, std::u16string_view n) {
                               return CompareNoCase(c->name, n) < 0;
                             });
  if (it != key.children.end() && CompareNoCase((*it)->name, name) == 0) return *it;
  return nullptr;
}

// Duplicates are not checked here; the shown callers call FindChild first. Volatility passes from
// parent to child, and the parent's lastWrite is set to the child's creation time.
std::shared_ptr<Key> AddChild(Key& key, std::u16string_view name, bool isVolatile) {
  auto child = std::make_shared<Key>();
  child->name = std::u16string(name);
  child->parent = &key;
  child->isVolatile = isVolatile || key.isVolatile;
  child->lastWrite = Now();
  auto it = std::lower_bound(key.children.begin(), key.children.end(), name,
                             [](const std::shared_ptr<Key>& c, std::u16string_view n) {
                               return CompareNoCase(c->name, n) < 0;
                             });
  key.children.insert(it, child);
  key.lastWrite = child->lastWrite;
  return child;
}

Value* FindValue(Key& key, std::u16string_view name) {
  for (auto& v : key.values)
    if (CompareNoCase(v.name, name) == 0) return &v;
  return nullptr;
}

LONG Save() {
  State& s = S();
  if (LONG e = InjectedFault(hooks::RegistryCall::Save); e != ERROR_SUCCESS) return e;
  // Volatile keys are left out of the file.
  std::string text = Serialise(s.tree, false);
  // The pid in the temporary name keeps processes that share a world from writing the same
  // temporary file. rename then replaces the file in one step.
  std::string tmp = s.file + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return ERROR_CANTWRITE;
    out << text;
    out.flush();
    if (!out) {
      std::remove(tmp.c_str());
      return ERROR_CANTWRITE;
    }
  }
  if (std::rename(tmp.c_str(), s.file.c_str()) != 0) {
    std::remove(tmp.c_str());
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

// The specific call is checked first, then Any (never for Save). Both countdowns advance, but the
// first error wins. With n=3 and no stickiness, calls one and two succeed, the third fails, and
// later ones succeed.
LONG InjectedFault(hooks::RegistryCall call) {
  State& s = S();
  LONG result = ERROR_SUCCESS;
  auto check = [&](hooks::RegistryCall c) {
    auto it = s.faults.find(c);
    if (it == s.faults.end()) return;
    Fault& f = it->second;
    if (f.firing) {
      if (result == ERROR_SUCCESS) result = f.error;
      return;
    }
    if (f.countdown == 0) return;
    if (--f.countdown == 0) {
      if (result == ERROR_SUCCESS) result = f.error;
      f.firing = f.sticky;
    }
  };
  check(call);
  if (call != hooks::RegistryCall::Save) check(hooks::RegistryCall::Any);
  return result;
}

}  // namespace kw::reg

namespace kw::hooks {

void RegistryFailAt(RegistryCall call, uint64_t n, LONG error, bool sticky) {
  auto& s = kw::reg::S();
  std::lock_guard<std::mutex> lock(s.mu);
  // Resets firing, so the new countdown starts fresh; mu is taken directly, so the tree is not
  // loaded.
  s.faults[call] = {n, error, sticky, false};
}

void RegistryFailClear() {
  auto& s = kw::reg::S();
  std::lock_guard<std::mutex> lock(s.mu);
  s.faults.clear();
}

std::string RegistryDump() {
  auto lock = kw::reg::Lock();
  // Volatile keys are included here, unlike in the saved file.
  return kw::reg::Serialise(kw::reg::TreeLocked(), true);
}

std::string RegistryFilePath() {
  auto lock = kw::reg::Lock();
  return kw::reg::S().file;
}

size_t RegistryOpenKeyCount() {
  auto& s = kw::reg::S();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.handles.size();
}

void RegistryReload() {
  auto& s = kw::reg::S();
  std::lock_guard<std::mutex> lock(s.mu);
  // Open handles now name deleted keys, and the next Lock reads the file again.
  kw::reg::UnloadLocked(s);
}

}  // namespace kw::hooks
