/*
 * Loads resource-only modules as data files and looks up their strings and dialog templates in the
 * user's preferred language. LoadResourceModule takes a path, possibly replaced through the
 * registry, and records the module in a fixed table. When the module's first resource carries two
 * or more languages, its entry lists those languages; otherwise it lists one identifier offset per
 * preferred language. LoadResString, FindRes and the dialog helpers copy that entry under the lock
 * and try each language or offset in preference order. Modules not in the table get plain lookups,
 * and FreeResourceModule clears the entry before unloading.
 */
#include "ui/lang_loader.h"

#include <mutex>

namespace kadu::ui {
namespace {

// Gives, per language, the amount added to every string and dialog identifier in a module laid out
// in identifier blocks. A language matches its own row or the row of its primary language.
struct OffsetRow {
  LANGID language;
  WORD offset;
};
constexpr OffsetRow kOffsets[] = {
    {0x409, 0},     {0x411, 1000},  {0x406, 2000},  {0x413, 3000},  {0x809, 4000},  {0x40B, 5000},  {0x40C, 6000},
    {0x407, 7000},  {0x408, 8000},  {0x40D, 9000},  {0x410, 10000}, {0x414, 11000}, {0x816, 12000}, {0x40A, 13000},
    {0x41D, 14000}, {0x41F, 15000}, {0x402, 16000}, {0x405, 17000}, {0x40E, 18000}, {0x415, 19000}, {0x419, 20000},
    {0x422, 21000}, {0x804, 22000}, {0x404, 23000}, {0x412, 24000},
};
// Holds the table at 25 rows, one per block of 1000 identifiers from 0 to 24000.
static_assert(sizeof(kOffsets) / sizeof(kOffsets[0]) == 25);

// Mode 1: the module holds several resource languages, `words` are
// languages; mode 0: identifier blocks, `words` are offsets.
struct TableEntry {
  HMODULE module = nullptr;
  int mode = 0;
  std::vector<int> words;
};
// A slot is free when its module is null; when every slot is taken, LoadResourceModule gives up
// without loading.
TableEntry g_table[kLanguageTableSize];
std::mutex g_tableLock;  // sheets of several threads load and free modules

// Keeps the 10-bit primary language and sets sublanguage 1; for example, 0x0C0C becomes 0x040C.
LANGID Primary(LANGID id) { return LANGID((id & 0x3FF) | 0x400); }

// Returns an empty string when the system has no abbreviation for the id. LanguagePreferenceList
// uses this to drop such ids.
std::u16string Abbreviation(LANGID id) {
  WCHAR buf[16] = {};
  if (GetLocaleInfoW(id, LOCALE_SABBREVLANGNAME, buf, 16) <= 0) return {};
  return buf;
}

bool ReadDword(HKEY key, const char16_t* name, DWORD* out) {
  DWORD type = 0, value = 0, size = sizeof(value);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      size != sizeof(value))
    return false;
  *out = value;
  return true;
}

// The path with its first "%s" replaced; the rest of the path is text, never
// a format.
std::u16string WithLanguage(const std::u16string& path, const std::u16string& code) {
  // Only the first "%s" is replaced: "a%sb%s" with "X" gives "aXb%s".
  size_t at = path.find(u"%s");
  if (at == std::u16string::npos) return path;
  return path.substr(0, at) + code + path.substr(at + 2);
}

// An administrator's replacement for the module path.
std::u16string Redirected(const std::u16string& path) {
  HKEY key = nullptr;
  // The replacement is the value named by the module path itself. A missing key or value, a
  // non-string value or an empty value keeps the path.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return path;
  WCHAR buf[512 + 1] = {};  // 1024 bytes of data, plus a terminator of our own
  DWORD type = 0, size = 1024;
  LSTATUS rc = RegQueryValueExW(key, path.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ || size <= 2) return path;
  // The stored string need not end in a terminator, so one is placed at size/2 characters; for
  // example, 40 bytes put it at index 20.
  buf[std::min<DWORD>(size / 2, 512)] = 0;
  std::u16string out(buf);
  return out.empty() ? path : out;
}

HMODULE LoadData(const std::u16string& path) {
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

int RegistryOffset(const std::u16string& module, LANGID id) {
  HKEY key = nullptr;
  std::u16string sub = std::u16string(kLanguageKey) + u"\\" + module;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  int out = -1;
  // The value name is the decimal language id, tried first as given and then as its primary
  // language; 0x411 is read as "1041". Only the low 16 bits of the DWORD are kept.
  for (LANGID l : {id, Primary(id)}) {
    std::u16string name;
    for (char c : std::to_string(l)) name += char16_t(c);
    DWORD v = 0;
    if (ReadDword(key, name.c_str(), &v)) {
      out = int(v & 0xFFFF);
      break;
    }
  }
  RegCloseKey(key);
  return out;
}

// Tries the registry offset first, then the built-in table, then 0, so an unknown language reads
// the unshifted identifiers.
int OffsetOf(const std::u16string& module, LANGID id) {
  int r = RegistryOffset(module, id);
  if (r >= 0) return r;
  r = BuiltinLanguageOffset(id);
  return r >= 0 ? r : 0;
}

// The resource languages of the module's first numbered resource type
// (other than the version) and its first name.
std::vector<WORD> FirstResourceLanguages(HMODULE m) {
  struct Ctx {
    LPCWSTR type = nullptr;
    LPCWSTR name = nullptr;
    std::u16string nameText;
    std::vector<WORD> langs;
  } ctx;
  // The type and name enumerations stop at their first hit by returning FALSE. The language
  // enumeration collects every language of that resource.
  EnumResourceTypesW(
      m,
      [](HMODULE, LPWSTR type, LONG_PTR p) -> BOOL {
        if (!IS_INTRESOURCE(type) || type == RT_VERSION) return TRUE;
        reinterpret_cast<Ctx*>(p)->type = type;
        return FALSE;
      },
      (LONG_PTR)&ctx);
  if (!ctx.type) return {};
  EnumResourceNamesW(
      m, ctx.type,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(p);
        if (IS_INTRESOURCE(name)) {
          c->name = name;
        } else {
          // A string name is copied into the context so it outlives the callback.
          c->nameText = name;
          c->name = c->nameText.c_str();
        }
        return FALSE;
      },
      (LONG_PTR)&ctx);
  if (!ctx.name) return {};
  EnumResourceLanguagesW(
      m, ctx.type, ctx.name,
      [](HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR p) -> BOOL {
        reinterpret_cast<Ctx*>(p)->langs.push_back(lang);
        return TRUE;
      },
      (LONG_PTR)&ctx);
  return ctx.langs;
}

// A copy of the module's entry (the table may change while a lookup runs).
bool EntryOf(HMODULE m, TableEntry* out) {
  if (!m) return false;
  std::lock_guard<std::mutex> lock(g_tableLock);
  for (const TableEntry& e : g_table)
    if (e.module == m) {
      *out = e;
      return true;
    }
  return false;
}

// The identifier plus an offset, or 0 when it would leave the 16-bit range.
UINT Shifted(UINT id, int offset) {
  // id 2013 with offset 1000 gives 3013. id 65000 with offset 1000 gives 66000, which is past
  // 0xFFFF, so the result is 0 and that offset is skipped.
  UINT v = id + UINT(offset);
  return v > 0xFFFF || id > 0xFFFF ? 0 : v;
}

// A string of a string table block in an exact language.
int LoadStringOfLanguage(HMODULE m, UINT id, LANGID lang, WCHAR* buffer, int chars) {
  // Strings sit in blocks of 16 named id/16+1, each stored as a length word followed by its
  // characters. id 2013 is entry 13 of block 126, reached by skipping 13 counted strings.
  HRSRC r = FindResourceExW(m, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), lang);
  if (!r) return 0;
  auto* p = static_cast<const WORD*>(LockResource(LoadResource(m, r)));
  DWORD size = SizeofResource(m, r) / 2, pos = 0;
  if (!p) return 0;
  for (UINT i = 0; i < id % 16; ++i) {
    if (pos >= size) return 0;
    pos += 1 + p[pos];
  }
  if (pos >= size) return 0;
  // The length is clipped to what the block holds, and the copy to chars-1, which leaves room for
  // the terminator.
  DWORD len = std::min<DWORD>(p[pos], size - pos - 1);
  int n = int(std::min<DWORD>(len, DWORD(chars - 1)));
  for (int i = 0; i < n; ++i) buffer[i] = p[pos + 1 + DWORD(i)];
  buffer[n] = 0;
  return n;
}

}  // namespace

int BuiltinLanguageOffset(LANGID language) {
  for (LANGID l : {language, Primary(language)})
    for (const OffsetRow& r : kOffsets)
      if (r.language == l) return r.offset;
  return -1;
}

// The order is the registry LanguageID and its primary, the user default and its primary, the
// registry DefaultLanguageID, then 0x409. Ids without an abbreviation are dropped, duplicates are
// kept, and at most kLanguageTableSize-1 ids are listed.
std::vector<LANGID> LanguagePreferenceList() {
  std::vector<LANGID> out;
  auto add = [&out](LANGID id) {
    if (out.size() < kLanguageTableSize - 1 && !Abbreviation(id).empty()) out.push_back(id);
  };
  HKEY key = nullptr;
  DWORD preferred = 0, fallback = 0;
  bool hasPreferred = false, hasFallback = false;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    hasPreferred = ReadDword(key, u"LanguageID", &preferred);
    hasFallback = ReadDword(key, u"DefaultLanguageID", &fallback);
    RegCloseKey(key);
  }
  if (hasPreferred) {
    add(LANGID(preferred));
    add(Primary(LANGID(preferred)));
  }
  LANGID user = LANGID(GetUserDefaultLCID() & 0xFFFF);
  add(user);
  add(Primary(user));
  if (hasFallback) add(LANGID(fallback));
  add(0x409);
  return out;
}

HMODULE LoadResourceModule(const std::u16string& requested) {
  std::u16string path = Redirected(requested);
  std::vector<LANGID> langs = LanguagePreferenceList();
  // A path with '%' is tried per language and then with LOC. That module is not entered in the
  // table, so its lookups are plain ones.
  if (path.find(u'%') != std::u16string::npos) {
    for (LANGID l : langs) {
      if (HMODULE m = LoadData(WithLanguage(path, Abbreviation(l)))) return m;
      if (HMODULE m = LoadData(WithLanguage(path, u"LOC"))) return m;
    }
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_tableLock);
  TableEntry* free = nullptr;
  for (TableEntry& e : g_table)
    if (!e.module) {
      free = &e;
      break;
    }
  if (!free) return nullptr;
  HMODULE m = LoadData(path);
  if (!m) return nullptr;
  std::vector<WORD> resourceLangs = FirstResourceLanguages(m);
  TableEntry e;
  e.module = m;
  // Two or more languages on the first resource mean a lookup per language; otherwise each
  // preferred language gets an identifier offset.
  e.mode = resourceLangs.size() >= 2 ? 1 : 0;
  for (LANGID l : langs) e.words.push_back(e.mode == 1 ? int(l) : OffsetOf(path, l));
  *free = e;
  return m;
}

void FreeResourceModule(HMODULE m) {
  if (!m) return;
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    // The entry is cleared under the lock before FreeLibrary, so later lookups no longer find an
    // entry for the module.
    for (TableEntry& e : g_table)
      if (e.module == m) e = TableEntry{};
  }
  FreeLibrary(m);
}

bool ResourceModuleEntry(HMODULE m, int* mode, std::vector<int>* words) {
  TableEntry e;
  if (!EntryOf(m, &e)) return false;
  *mode = e.mode;
  *words = e.words;
  return true;
}

int LoadResString(HMODULE m, UINT id, WCHAR* buffer, int chars) {
  if (!buffer || chars <= 0) return 0;
  buffer[0] = 0;
  if (!m) return 0;
  TableEntry e;
  // A module not in the table gets a plain LoadStringW. Otherwise each language or offset is tried
  // in preference order and the first non-empty string wins; with offsets {1000, 0}, id 2013 is
  // tried as 3013 and then as 2013.
  if (!EntryOf(m, &e)) return LoadStringW(m, id, buffer, chars);
  for (int w : e.words) {
    int n = 0;
    if (e.mode == 1) {
      n = LoadStringOfLanguage(m, id, LANGID(w), buffer, chars);
    } else if (UINT shifted = Shifted(id, w)) {
      n = LoadStringW(m, shifted, buffer, chars);
    }
    if (n > 0) return n;
  }
  buffer[0] = 0;
  return 0;
}

std::u16string ResString(HMODULE m, UINT id) {
  WCHAR buf[1024];
  int n = LoadResString(m, id, buf, 1024);
  return std::u16string(buf, size_t(n));
}

namespace {
// Searches the same way as LoadResString, and foundId reports the identifier actually used, which
// is the shifted one for offset modules.
const void* FindResAs(HMODULE m, UINT id, LPCWSTR type, DWORD* size, UINT* foundId) {
  *foundId = 0;
  if (!m || !id || id > 0xFFFF) return nullptr;
  auto take = [&](HRSRC r, UINT idFound) -> const void* {
    if (!r) return nullptr;
    if (size) *size = SizeofResource(m, r);
    *foundId = idFound;
    return LockResource(LoadResource(m, r));
  };
  TableEntry e;
  if (!EntryOf(m, &e)) return take(FindResourceW(m, MAKEINTRESOURCEW(id), type), id);
  for (int w : e.words) {
    const void* p = nullptr;
    if (e.mode == 1) {
      p = take(FindResourceExW(m, type, MAKEINTRESOURCEW(id), LANGID(w)), id);
    } else if (UINT shifted = Shifted(id, w)) {
      p = take(FindResourceW(m, MAKEINTRESOURCEW(shifted), type), shifted);
    }
    if (p) return p;
  }
  return nullptr;
}
}  // namespace

const void* FindRes(HMODULE m, UINT id, LPCWSTR type, DWORD* size) {
  UINT found = 0;
  return FindResAs(m, id, type, size, &found);
}

UINT FindResTemplate(HMODULE m, UINT id) {
  UINT found = 0;
  FindResAs(m, id, RT_DIALOG, nullptr, &found);
  return found;
}

INT_PTR ResDialogBox(HMODULE m, UINT id, HWND parent, DLGPROC proc, LPARAM param) {
  const void* tpl = FindRes(m, id, RT_DIALOG, nullptr);
  if (!tpl) return -1;
  return DialogBoxIndirectParamW(m, static_cast<LPCDLGTEMPLATEW>(tpl), parent, proc, param);
}

// Without '%', only checks that the file opens for reading. With it, tries each preferred
// language's abbreviation and then LOC, and rewrites path to the first file that exists.
bool ResolveLanguageFile(std::u16string* path) {
  auto exists = [](const std::u16string& p) {
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  };
  if (path->find(u'%') == std::u16string::npos) return exists(*path);
  std::vector<std::u16string> tries;
  for (LANGID l : LanguagePreferenceList()) tries.push_back(WithLanguage(*path, Abbreviation(l)));
  tries.push_back(WithLanguage(*path, u"LOC"));
  for (const std::u16string& t : tries)
    if (exists(t)) {
      *path = t;
      return true;
    }
  return false;
}

}  // namespace kadu::ui
