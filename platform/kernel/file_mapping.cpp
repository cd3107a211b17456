// File mappings. Only mappings of the paging file exist here (no file
// handle); a named one is a shared segment that every process of the world
// opening the same name sees, an unnamed one is private memory. A view keeps
// its mapping alive after the mapping's handle is closed, as on Windows.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "kw/handle_table.h"
#include "shared_objects.h"
#include "win/mapping.h"

namespace kw {
std::string ObjectNameA(LPCSTR name);
std::string ObjectNameW(LPCWSTR name);

namespace {

struct Mapping {
  SharedSegment* shared = nullptr;
  void* memory = nullptr;  // unnamed mappings
  size_t size = 0;
  int refs = 1;            // the handle and every view
};

struct Views {
  std::mutex mu;
  std::multimap<const void*, Mapping*> byAddress;  // the same view may be mapped twice
};

Views& V() {
  static Views* v = new Views;
  return *v;
}

char* Base(Mapping* m) { return static_cast<char*>(m->shared ? SharedPayload(m->shared) : m->memory); }

void Drop(Mapping* m) {  // V().mu held
  if (--m->refs > 0) return;
  if (m->shared) SharedClose(m->shared);
  std::free(m->memory);
  delete m;
}

void CloseMapping(void* object) {
  std::lock_guard<std::mutex> lock(V().mu);
  Drop(static_cast<Mapping*>(object));
}

HANDLE Create(HANDLE file, DWORD protect, DWORD high, DWORD low, const std::string& name) {
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);  // mappings of files are not needed by the driver
    return nullptr;
  }
  size_t size = (size_t(high) << 32) | low;
  if (size == 0 || (protect & 0xFF) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* m = new Mapping;
  bool created = true;
  if (name.empty()) {
    m->memory = std::calloc(1, size);
    m->size = size;
  } else if ((m->shared = SharedOpen(SharedKind::Mapping, name, size, true, &created))) {
    m->size = SharedPayloadSize(m->shared);
  }
  if (!m->memory && !m->shared) {
    DWORD error = GetLastError();
    delete m;
    SetLastError(error ? error : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE h = HandleCreate(HandleKind::Mapping, m, CloseMapping);
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

HANDLE Open(const std::string& name) {
  bool created = false;
  SharedSegment* s = name.empty() ? nullptr : SharedOpen(SharedKind::Mapping, name, 0, false, &created);
  if (!s) {
    if (name.empty()) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* m = new Mapping;
  m->shared = s;
  m->size = SharedPayloadSize(s);
  return HandleCreate(HandleKind::Mapping, m, CloseMapping);
}

}  // namespace
}  // namespace kw

KW_API HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD high, DWORD low,
                                       LPCWSTR name) {
  return kw::Create(file, protect, high, low, kw::ObjectNameW(name));
}

KW_API HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD high, DWORD low,
                                       LPCSTR name) {
  return kw::Create(file, protect, high, low, kw::ObjectNameA(name));
}

KW_API HANDLE WINAPI OpenFileMappingW(DWORD, BOOL, LPCWSTR name) { return kw::Open(kw::ObjectNameW(name)); }
KW_API HANDLE WINAPI OpenFileMappingA(DWORD, BOOL, LPCSTR name) { return kw::Open(kw::ObjectNameA(name)); }

KW_API LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD, DWORD high, DWORD low, SIZE_T bytes) {
  auto* m = static_cast<kw::Mapping*>(kw::HandleGet(mapping, kw::HandleKind::Mapping));
  if (!m) return nullptr;
  size_t offset = (size_t(high) << 32) | low;
  if (offset % 65536 != 0 || offset > m->size || bytes > m->size - offset) {
    SetLastError(offset % 65536 ? ERROR_MAPPED_ALIGNMENT : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(kw::V().mu);
  char* view = kw::Base(m) + offset;
  ++m->refs;
  kw::V().byAddress.emplace(view, m);
  return view;
}

KW_API BOOL WINAPI UnmapViewOfFile(LPCVOID view) {
  std::lock_guard<std::mutex> lock(kw::V().mu);
  auto it = kw::V().byAddress.find(view);
  if (it == kw::V().byAddress.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  kw::Mapping* m = it->second;
  kw::V().byAddress.erase(it);
  kw::Drop(m);
  return TRUE;
}
