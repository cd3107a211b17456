// The spool output stream. Invariants between calls: blockCount < 4096, and
// while staging is on, stagingCount < stagingLimit <= stagingSize.
#include "render/output/spool_stream.h"

#include <cstring>

namespace kadu::render {

namespace {

BOOL HandToSpooler(SpoolStream* st, const BYTE* bytes, DWORD count) {
  DWORD taken = 0;
  if (!WritePrinter(st->printer, const_cast<BYTE*>(bytes), count, &taken)) {
    // Sticky: nothing more goes out on this stream.
    st->writeError = TRUE;
    st->blockCount = 0;
    return FALSE;
  }
  st->blockCount = 0;
  return TRUE;
}

// The block path: fills the block and sends each full block. A whole block
// of the caller's bytes goes out from where it is, without the copy; the
// spooler sees the same 4096-byte calls either way.
BOOL BlockWrite(SpoolStream* st, const BYTE* bytes, DWORD count) {
  SpoolStream& s = *st;
  if (!s.block || st->writeError) return FALSE;
  while (count > 0) {
    if (s.blockCount == 0 && count >= kSpoolBlockSize) {
      if (!HandToSpooler(st, bytes, kSpoolBlockSize)) return FALSE;
      bytes += kSpoolBlockSize;
      count -= kSpoolBlockSize;
      continue;
    }
    DWORD room = kSpoolBlockSize - s.blockCount;
    if (room > count) {
      std::memcpy(s.block + s.blockCount, bytes, count);
      s.blockCount += count;
      return TRUE;
    }
    std::memcpy(s.block + s.blockCount, bytes, room);
    if (!HandToSpooler(st, s.block, kSpoolBlockSize)) return FALSE;
    bytes += room;
    count -= room;
  }
  return TRUE;
}

// Passes the staged bytes through the block path and empties the staging buffer.
BOOL DrainStaging(SpoolStream* st) {
  SpoolStream& s = *st;
  if (s.stagingCount == 0) return TRUE;
  if (!BlockWrite(st, s.staging, s.stagingCount)) return FALSE;
  s.stagingCount = 0;
  return TRUE;
}

// The staged path. At 600 dpi and more a page that outgrows the printer's
// memory fails here, so that the page code can render it again at half the
// resolution. Below 600 dpi there is nothing to fall back to: staged bytes
// go out and the page carries on; a single write larger than the whole limit
// goes straight through.
BOOL StagedWrite(SpoolStream* st, const BYTE* bytes, DWORD count) {
  SpoolStream& s = *st;
  for (;;) {
    if (ULONGLONG(s.stagingCount) + count < s.stagingLimit) {
      std::memcpy(s.staging + s.stagingCount, bytes, count);
      s.stagingCount += count;
      return TRUE;
    }
    if (st->yResolution >= 600) return FALSE;
    if (s.stagingCount == 0) return BlockWrite(st, bytes, count);
    if (!DrainStaging(st)) return FALSE;
  }
}

}  // namespace

void SpoolInit(SpoolStream* st, HANDLE printer) {
  *st = SpoolStream{};
  st->printer = printer;
  st->lastEscapeFinal = 1;
}

BOOL SpoolAllocBlock(SpoolStream* st) {
  SpoolStream& s = *st;
  if (!s.block) s.block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kSpoolBlockSize));
  s.blockCount = 0;
  return s.block != nullptr;
}

void SpoolFreeBuffers(SpoolStream* st) {
  SpoolStream& s = *st;
  if (s.block) HeapFree(GetProcessHeap(), 0, s.block);
  if (s.staging) HeapFree(GetProcessHeap(), 0, s.staging);
  s.block = s.staging = nullptr;
  s.blockCount = s.stagingCount = s.stagingSize = 0;
  st->stagingOn = FALSE;
}

void SpoolSetStagingLimit(SpoolStream* st, DWORD memoryKB) { st->stagingLimit = ULONGLONG(memoryKB) * 1024; }

BOOL SpoolStartStaging(SpoolStream* st) {
  SpoolStream& s = *st;
  if (st->stagingOn) return TRUE;
  // Computed wide: a buffer whose size wrapped around would be smaller than
  // the limit that the staged path trusts. Counts are 32-bit, so is the size.
  ULONGLONG size = s.stagingLimit + s.stagingLimit / 10 + 1024;
  if (s.stagingLimit == 0 || size > 0xFFFFFFFFull) return FALSE;
  s.staging = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, SIZE_T(size)));
  if (!s.staging) return FALSE;
  s.stagingSize = DWORD(size);
  s.stagingCount = 0;
  st->stagingOn = TRUE;
  return TRUE;
}

void SpoolDiscardPage(SpoolStream* st) {
  st->blockCount = 0;
  st->stagingCount = 0;
}

BOOL SpoolWrite(SpoolStream* st, const void* bytes, INT count, DWORD* written) {
  if (!written) return FALSE;
  *written = 0;
  if (!st || st->writeError) return FALSE;
  if (count == 0) return TRUE;
  if (!bytes || count < 0) return FALSE;
  const BYTE* b = static_cast<const BYTE*>(bytes);
  BOOL ok = st->stagingOn && st->staging ? StagedWrite(st, b, DWORD(count))
                                                             : BlockWrite(st, b, DWORD(count));
  if (ok) *written = DWORD(count);
  return ok;
}

BOOL SpoolFlush(SpoolStream* st) {
  if (!st || st->writeError) return FALSE;
  SpoolStream& s = *st;
  if (st->stagingOn && s.staging && !DrainStaging(st)) return FALSE;
  if (s.blockCount > 0 && !HandToSpooler(st, s.block, s.blockCount)) return FALSE;
  return TRUE;
}

}  // namespace kadu::render
