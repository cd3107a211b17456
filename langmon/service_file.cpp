// The parallel port service's description file: section "AddServices" says
// how the service is created, section "AddReg" lists the registry values
// that configure it. The file comes from outside, so every buffer is bounded
// and a number too large for 32 bits reads as unknown, never as a cut-off
// value.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "langmon/parallel_service.h"

namespace langmon {
namespace {

// Section names of the description file. ReadNumber and CreateServiceFromFile read the first;
// ApplyRegistryEntries and ApplyEntry read the second.
constexpr char kAddServices[] = "AddServices";
constexpr char kAddReg[] = "AddReg";
// Holds every "AddReg" key name at once, as GetPrivateProfileStringA returns them: NUL-separated
// and ending in an empty name.
constexpr DWORD kKeyListBytes = 30720;
constexpr DWORD kDataBytes = 256;
constexpr DWORD kNumberBytes = 512;
constexpr DWORD kKeyBytes = 1024;
// Its char count, terminating NUL included, also sizes the wide copy that CheckParameters makes.
constexpr char kParametersKey[] = "System\\CurrentControlSet\\Services\\QelPar\\Parameters";

// CheckParameters, and so ApplyRegistryEntries, succeeds only when every one of these values
// exists under kParametersKey. Their data is never read.
const char* const kParameterValues[] = {"BlockSize", "TransferType", "DosDevice", "UseNT35Priority", "BusyTime",
                                        "I-Prime"};

struct RootName {
  const char* name;
  HKEY root;
};
// Abbreviations for the first field of an "AddReg" key, matched without regard to case.
const RootName kRoots[] = {
    {"HKLM", HKEY_LOCAL_MACHINE}, {"HKCU", HKEY_CURRENT_USER},  {"HKCC", HKEY_CURRENT_CONFIG},
    {"HKUS", HKEY_USERS},         {"HKCL", HKEY_CLASSES_ROOT},
};

struct TypeName {
  const char* name;
  DWORD type;
};
// Names for the second field, matched without regard to case.
const TypeName kTypes[] = {
    {"REG_DWORD", REG_DWORD},         {"REG_SZ", REG_SZ},
    {"REG_BINARY", REG_BINARY},       {"REG_DWORD_LITTLE_ENDIAN", REG_DWORD_LITTLE_ENDIAN},
    {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN}, {"REG_EXPAND_SZ", REG_EXPAND_SZ},
    {"REG_LINK", REG_LINK},           {"REG_MULTI_SZ", REG_MULTI_SZ},
    {"REG_RESOURCE_LIST", 8},
};

HANDLE Spooler(PMONITORINIT init) { return init->hSpooler; }

// Null unless all five spooler registry callbacks are present, so a caller that checked it may
// call any of them.
const MONITORREG* Reg(PMONITORINIT init) {
  const MONITORREG* r = init ? init->pMonitorReg : nullptr;
  if (!r || !r->fpCreateKey || !r->fpOpenKey || !r->fpCloseKey || !r->fpSetValue || !r->fpQueryValue) return nullptr;
  return r;
}

// File text is in the OEM code page; false when it does not fit `chars`.
bool Wide(const char* text, WCHAR* out, int chars) {
  // A length of -1 converts through the NUL, so 0 covers both bad text and text longer than chars
  // - 1.
  return MultiByteToWideChar(CP_OEMCP, 0, text, -1, out, chars) > 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A number key of "AddServices": its default when missing, empty or unknown.
DWORD ReadNumber(const char* file, const char* key, DWORD fallback) {
  char text[kNumberBytes];
  // A missing key reads as empty text and so gives the fallback.
  GetPrivateProfileStringA(kAddServices, key, "", text, sizeof text, file);
  DWORD v = 0;
  // For example, "0x10" gives 16, "12abc" gives 12 because parsing stops at the first non-digit,
  // and "abc" gives 0, not the fallback; eleven decimal digits give the fallback.
  return text[0] && ParseServiceNumber(text, &v) ? v : fallback;
}

// "A,B" becomes "A\0B\0\0". Empty names are left out, since an empty string
// would end the list early.
void DependencyList(const char* text, WCHAR (&out)[kDataBytes + 2]) {
  WCHAR wide[kDataBytes];
  size_t n = 0;
  if (Wide(text, wide, kDataBytes)) {
    size_t start = 0;
    for (size_t i = 0;; ++i) {
      // Each comma, or the final NUL, closes one name that runs from start to i.
      if (wide[i] != u',' && wide[i] != 0) continue;
      size_t a = start, b = i;
      while (a < b && wide[a] == u' ') ++a;
      while (b > a && wide[b - 1] == u' ') --b;
      for (size_t k = a; k < b; ++k) out[n++] = wide[k];  // n < i + 1 <= kDataBytes: always room
      if (b > a) out[n++] = 0;
      if (wide[i] == 0) break;
      start = i + 1;
    }
  }
  // This NUL ends the list, and out has two spare chars for it. For example, "A, B" gives
  // A,0,B,0,0, and ", ,A" gives A,0,0.
  out[n++] = 0;
  if (n == 1) out[n++] = 0;  // an empty list is two NULs as well
}

HKEY RootOf(const char* name) {
  for (const RootName& r : kRoots)
    if (lstrcmpiA(name, r.name) == 0) return r.root;
  // Null for an unknown root, which makes ApplyEntry fail only after the data has been read and
  // converted.
  return nullptr;
}

DWORD TypeOf(const char* name) {
  for (const TypeName& t : kTypes)
    if (lstrcmpiA(name, t.name) == 0) return t.type;
  // An unknown type name gives REG_NONE, which ApplyEntry then writes as a number.
  return REG_NONE;
}

// A skipped entry changes nothing but lets ApplyRegistryEntries go on; a failed one stops it.
enum class Entry { kWritten, kSkipped, kFailed };

// One "AddReg" key: "<root>,<type>,<path>,<value name>" = data.
Entry ApplyEntry(PMONITORINIT init, const char* file, const char* keyName) {
  // Not checked here: ApplyRegistryEntries calls this only after Reg returned non-null.
  const MONITORREG* r = Reg(init);
  char data[kDataBytes];
  GetPrivateProfileStringA(kAddReg, keyName, "", data, sizeof data, file);
  if (!data[0]) return Entry::kSkipped;
  char key[kKeyBytes];
  // The name is cut up in place, so it is first copied into a bounded buffer.
  if (std::strlen(keyName) >= sizeof key) return Entry::kFailed;
  std::strcpy(key, keyName);
  char* fields[4] = {key, nullptr, nullptr, nullptr};
  // Three commas make four fields, and later commas stay in the value name. For example,
  // "HKLM,REG_SZ,Software\X,Name" splits into HKLM, REG_SZ, Software\X and Name.
  for (int i = 1; i < 4; ++i) {
    char* comma = std::strchr(fields[i - 1], ',');
    if (!comma) return Entry::kFailed;
    *comma = '\0';
    fields[i] = comma + 1;
  }
  HKEY root = RootOf(fields[0]);
  DWORD type = TypeOf(fields[1]);
  WCHAR text[kDataBytes];
  BYTE number[4];
  const BYTE* bytes;
  DWORD size;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    int n = MultiByteToWideChar(CP_OEMCP, 0, data, -1, text, kDataBytes);
    // Data too long for text, or not convertible, fails the entry.
    if (n <= 0) return Entry::kFailed;
    bytes = reinterpret_cast<const BYTE*>(text);
    size = DWORD(2 * n);  // the terminating NUL included
  } else {
    // Every type other than the two string types, REG_NONE included, is written as a 4-byte
    // number.
    DWORD v;
    if (!ParseServiceNumber(data, &v)) return Entry::kSkipped;  // unknown: writing a cut-off number would be worse
    // For example, 0x11223344 becomes 0x44332211, whose little-endian bytes 11 22 33 44 are the
    // big-endian form.
    if (type == REG_DWORD_BIG_ENDIAN) v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    std::memcpy(number, &v, 4);
    bytes = number;
    size = 4;
  }
  WCHAR path[kKeyBytes], value[kKeyBytes];
  if (!Wide(fields[2], path, kKeyBytes) || !Wide(fields[3], value, kKeyBytes)) return Entry::kFailed;
  if (root) CreateKeyPath(init, reinterpret_cast<HANDLE>(root), fields[2]);  // a failure shows at the open
  HANDLE h = nullptr;
  if (!root || r->fpOpenKey(reinterpret_cast<HANDLE>(root), path, KEY_ALL_ACCESS, &h, Spooler(init)) != ERROR_SUCCESS)
    return Entry::kFailed;
  LONG rc = r->fpSetValue(h, value, type, bytes, size, Spooler(init));
  // The key is closed whatever the set returned.
  r->fpCloseKey(h, Spooler(init));
  return rc == ERROR_SUCCESS ? Entry::kWritten : Entry::kFailed;
}

}  // namespace

bool ParseServiceNumber(const char* text, DWORD* value) {
  DWORD v = 0;
  // Eight hex digits fill 32 bits, and a ninth makes the number unknown. "0x" alone gives 0.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    int digits = 0;
    for (const char* s = text + 2; HexDigit(*s) >= 0; ++s) {
      if (++digits > 8) return false;
      v = v << 4 | DWORD(HexDigit(*s));
    }
  } else {
    int digits = 0;
    uint64_t wide = 0;
    // Digits add up in 64 bits and at most ten are taken, so nothing wraps before the check:
    // "4294967295" passes and "4294967296" is refused. Empty text gives 0.
    for (const char* s = text; *s >= '0' && *s <= '9'; ++s) {
      if (++digits > 10) return false;
      wide = wide * 10 + uint64_t(*s - '0');
    }
    if (wide > 0xFFFFFFFFu) return false;
    v = DWORD(wide);
  }
  *value = v;
  return true;
}

void ServiceFilePath(char* out, DWORD chars) {
  char folder[MAX_PATH] = "";
  UINT n = GetSystemDirectoryA(folder, sizeof folder);
  // With the folder unknown or too long the path becomes "\<name>.dat", relative to the current
  // drive's root; snprintf cuts it to chars.
  if (n == 0 || n >= sizeof folder) folder[0] = '\0';
  std::snprintf(out, chars, "%s\\%s.dat", folder, kParallelService);
}

SC_HANDLE CreateServiceFromFile(SC_HANDLE manager, const char* file) {
  char text[kNumberBytes];
  char name[kDataBytes];
  GetPrivateProfileStringA(kAddServices, "ServiceName", "", name, sizeof name, file);  // the name is fixed
  GetPrivateProfileStringA(kAddServices, "TagID", "", text, sizeof text, file);
  // Only the presence of TagID counts: it makes CreateServiceW assign a tag, whose number is then
  // dropped.
  bool wantTag = text[0] != '\0';
  DWORD type = ReadNumber(file, "ServiceType", SERVICE_KERNEL_DRIVER);
  DWORD start = ReadNumber(file, "StartType", SERVICE_AUTO_START);
  DWORD errorControl = ReadNumber(file, "ErrorControl", SERVICE_ERROR_NORMAL);
  char deps[kDataBytes], group[128], binary[kNumberBytes];
  GetPrivateProfileStringA(kAddServices, "Dependencies", "", deps, sizeof deps, file);
  GetPrivateProfileStringA(kAddServices, "LoadOrderGroup", "", group, sizeof group, file);
  GetPrivateProfileStringA(kAddServices, "BinaryPathName", "", binary, sizeof binary, file);
  WCHAR wdeps[kDataBytes + 2], wgroup[128], wbinary[kNumberBytes], wname[16];
  // Even an empty Dependencies value reaches CreateServiceW as a double-NUL list, never as null.
  DependencyList(deps, wdeps);
  // Text that does not fit makes the whole creation return null. The fixed name serves as both
  // service and display name.
  if (!Wide(group, wgroup, 128) || !Wide(binary, wbinary, kNumberBytes) || !Wide(kParallelService, wname, 16))
    return nullptr;
  DWORD tag = 0;
  return CreateServiceW(manager, wname, wname, SERVICE_ALL_ACCESS, type, start, errorControl, wbinary, wgroup,
                        wantTag ? &tag : nullptr, wdeps, nullptr, nullptr);
}

// Creates the levels of path one below another, each from the handle of the level above; empty
// levels from doubled or edge backslashes are passed over.
BOOL CreateKeyPath(PMONITORINIT init, HANDLE root, const char* path) {
  const MONITORREG* r = Reg(init);
  if (!r) return FALSE;
  HANDLE parent = root;
  BOOL ok = TRUE;
  const char* s = path;
  while (ok && *s) {
    const char* end = std::strchr(s, '\\');
    size_t n = end ? size_t(end - s) : std::strlen(s);
    if (n > 0) {
      char level[kKeyBytes];
      WCHAR wlevel[kKeyBytes];
      HANDLE h = nullptr;
      DWORD disposition = 0;
      // A level of kKeyBytes chars or more stops the walk.
      ok = n < sizeof level;
      if (ok) {
        std::memcpy(level, s, n);
        level[n] = '\0';
        ok = Wide(level, wlevel, kKeyBytes) &&
             r->fpCreateKey(parent, wlevel, 0, KEY_CREATE_SUB_KEY, nullptr, &h, &disposition, Spooler(init)) ==
                 ERROR_SUCCESS;
      }
      if (parent != root) r->fpCloseKey(parent, Spooler(init));
      // After a failure parent goes back to root, so the close after the loop never closes root.
      parent = ok ? h : root;
    }
    s += n;
    if (*s) ++s;
  }
  if (parent != root) r->fpCloseKey(parent, Spooler(init));
  return ok;
}

BOOL ApplyRegistryEntries(PMONITORINIT init, const char* file) {
  if (!Reg(init)) return FALSE;
  std::unique_ptr<char[]> keys(new (std::nothrow) char[kKeyListBytes]);
  if (!keys) return FALSE;
  // A null key name asks for every key name in the section; n == 0 means the section is missing or
  // empty.
  DWORD n = GetPrivateProfileStringA(kAddReg, nullptr, "", keys.get(), kKeyListBytes, file);
  if (n == 0 || !keys[0]) return FALSE;
  // Stops at the first failing entry; values already written stay in the registry.
  for (const char* key = keys.get(); *key; key += std::strlen(key) + 1)
    if (ApplyEntry(init, file, key) == Entry::kFailed) return FALSE;
  // Success also needs the parameter values present afterwards, whether this file wrote them or
  // they were there before.
  return CheckParameters(init);
}

BOOL CheckParameters(PMONITORINIT init) {
  const MONITORREG* r = Reg(init);
  WCHAR key[sizeof kParametersKey];
  HANDLE h = nullptr;
  if (!r || !Wide(kParametersKey, key, int(sizeof key)) ||
      r->fpOpenKey(reinterpret_cast<HANDLE>(HKEY_LOCAL_MACHINE), key, KEY_READ, &h, Spooler(init)) != ERROR_SUCCESS)
    return FALSE;
  BOOL all = TRUE;
  for (const char* name : kParameterValues) {
    WCHAR wname[32];
    // Asks only whether the value exists, with null type, data and size pointers; the first
    // missing one ends the check.
    if (!Wide(name, wname, 32) || r->fpQueryValue(h, wname, nullptr, nullptr, nullptr, Spooler(init)) != ERROR_SUCCESS) {
      all = FALSE;
      break;
    }
  }
  r->fpCloseKey(h, Spooler(init));
  return all;
}

}  // namespace langmon
