// A port's shared status block: a named file mapping that the outside status
// monitor program opens too, guarded by a named mutex. The program is not
// trusted: a block of the wrong size is refused, and the mutex is waited for
// a bounded time only, so a hung or dead status monitor cannot stop a port.
#include <cstdio>
#include <cstring>

#include "langmon/block_access.h"
#include "langmon/monitor_settings.h"
#include "langmon/names.h"

namespace langmon {
namespace {

constexpr DWORD kMutexWait = 5000;
constexpr DWORD kErrorInvalidBlockLength = 1106;

void InitialiseBlock(SharedStatusBlock* b) {
  std::memset(b, 0, sizeof *b);
  b->size = kSharedBlockSize;
}

}  // namespace

void SharedBlockNames(const PortRecord* p, char* mutexName, char* blockName, size_t chars) {
  char cut[kNameChars + 1];
  CutPortName(p->portName, cut, sizeof cut);
  const char* global = AtLeast(p->osMajor, p->osMinor, 5, 1) ? "Global\\" : "";
  std::snprintf(mutexName, chars, "KDLMSHIFLCMUTEX_%s", cut);
  std::snprintf(blockName, chars, "%sHalvornData_T720_MON_SHEARD_INF_%s", global, cut);
}

BOOL OpenSharedBlock(PortRecord* p) {
  p->block = nullptr;
  char mutexName[2 * kNameChars], blockName[2 * kNameChars];
  SharedBlockNames(p, mutexName, blockName, sizeof mutexName);
  // Objects get the default security: this system has one user, whose
  // programs may all open them.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, mutexName);
  if (!mutex) return FALSE;
  DWORD got = WaitForSingleObject(mutex, kMutexWait);
  if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
    CloseHandle(mutex);
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedBlockSize, blockName);
  bool existed = mapping && GetLastError() == ERROR_ALREADY_EXISTS;
  if (!mapping) {
    mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, blockName);
    existed = mapping != nullptr;
  }
  auto* b = mapping ? static_cast<SharedStatusBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kSharedBlockSize)) : nullptr;
  DWORD error = 0;
  if (b && !existed) {
    InitialiseBlock(b);
  } else if (b && b->size == kSharedBlockSize) {
    b->jobData = 0;
  } else {
    error = b ? kErrorInvalidBlockLength : GetLastError();
  }
  ReleaseMutex(mutex);
  if (error || !b) {
    if (b) UnmapViewOfFile(b);
    if (mapping) CloseHandle(mapping);
    CloseHandle(mutex);
    SetLastError(error);
    return FALSE;
  }
  p->block = b;
  p->blockMapping = mapping;
  p->blockMutex = mutex;
  return TRUE;
}

void CloseSharedBlock(PortRecord* p) {
  if (p->block) UnmapViewOfFile(p->block);
  if (p->blockMapping) CloseHandle(p->blockMapping);
  if (p->blockMutex) CloseHandle(p->blockMutex);
  p->block = nullptr;
  p->blockMapping = nullptr;
  p->blockMutex = nullptr;
  p->blockSecurity = nullptr;
}

// The block's mutex is always taken inside the monitor lock, never before it.
// An abandoned mutex (the status monitor died holding it) is ours now.
BOOL LockBlock(PortRecord* p) {
  if (!p->block) return FALSE;
  if (!p->blockMutex) return TRUE;
  DWORD got = WaitForSingleObject(p->blockMutex, kMutexWait);
  return got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
}

void UnlockBlock(PortRecord* p) {
  if (p->blockMutex) ReleaseMutex(p->blockMutex);
}

}  // namespace langmon
