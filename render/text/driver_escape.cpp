// DrvEscape: the copy count and pass-through escapes applications use, and
// the private escapes through which the interface library hands over job
// data.
#include <cstring>

#include "render/ddi/hook_impl.h"
#include "render/pdev/pdev.h"
#include "render/output/spool_stream.h"
#include "render/text/escape_stores.h"
#include "common/escapes/private_escapes.h"
#include "render/vector/vector_device.h"

namespace kadu::render {


namespace {

// In the order QUERYESCSUPPORT knows them.
constexpr ULONG kSupported[] = {
    QUERYESCSUPPORT,    kEscMergeOverrideOn, kEscMergeOverrideOff, kEscFontSubstitution, kEscJobName,
    kEscReserved1,      kEscReserved2,       SETCOPYCOUNT,         PASSTHROUGH,          kEscOutputPath,
    kEscOverlayRecord,  kEscDataBlock1,      kEscDataBlock2,       kEscJobNumber,        kEscText,
    kEscJobHeaderBlock, kEscUserDefPaper,    kEscWatermark,        kEscDataBlock3,       kEscOsVersion,
    kEscPaperUnit};

// Linear scan of kSupported, so every escape listed there passes, including the reserved ones that
// ImplEscape then answers with 0.
bool Supported(ULONG esc) {
  for (ULONG s : kSupported)
    if (s == esc) return true;
  return false;
}

// Resetting the block to empty after freeing lets a second call, or a later release, free nothing
// twice.
void FreeBlock(EscapeBlock& b) {
  if (b.bytes) HeapFree(GetProcessHeap(), 0, b.bytes);
  b = EscapeBlock{};
}

// Replaces a block with a zero-filled copy; `extra` zero bytes keep texts
// terminated. Without memory the store stays empty.
ULONG StoreBlock(EscapeBlock& b, ULONG cjIn, const void* pvIn, DWORD extra) {
  if (!pvIn || !cjIn) return 0;
  // The old block is freed before the allocation, so a failed allocation leaves the store empty
  // rather than holding stale data.
  FreeBlock(b);
  auto* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size_t(cjIn) + extra));
  if (!copy) return 0;
  std::memcpy(copy, pvIn, cjIn);
  b.bytes = copy;
  b.size = cjIn;
  return 1;
}

ULONG CopyCount(PDEV* p, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
  if (!pvIn || cjIn < sizeof(DWORD)) return 0;
  LONG n;
  std::memcpy(&n, pvIn, sizeof(n));
  // The count is clamped to 1..99, e.g. 0 or -5 becomes 1 and 150 becomes 99; the clamped value is
  // what the caller gets back in pvOut.
  p->copyCount = n < 1 ? 1 : n > 99 ? 99 : DWORD(n);
  if (pvOut && cjOut >= sizeof(DWORD)) std::memcpy(pvOut, &p->copyCount, sizeof(DWORD));
  return 1;
}

ULONG PassThrough(PDEV* p, ULONG cjIn, const void* pvIn) {
  if (!pvIn || cjIn < 2) return 0;
  WORD n;
  std::memcpy(&n, pvIn, sizeof(n));
  // The first WORD is the data length, which must fit in what follows it: cjIn 10 with n 8 passes,
  // n 9 fails. A zero length writes nothing and still succeeds.
  if (cjIn < ULONG(n) + 2) return 0;
  DWORD written = 0;
  if (n && !SpoolWrite(&p->stream, static_cast<const BYTE*>(pvIn) + 2, INT(n), &written)) return 0;
  return 1;
}

ULONG JobName(PDEV* p, ULONG cjIn, const void* pvIn) {
  if (!pvIn || !cjIn) return 0;
  // At most kStoredJobNameSize - 1 bytes are kept and the buffer is zeroed first, so the stored
  // name always ends in a zero byte.
  size_t n = cjIn < kStoredJobNameSize - 1 ? cjIn : kStoredJobNameSize - 1;
  std::memset(p->storedJobName, 0, sizeof(p->storedJobName));
  std::memcpy(p->storedJobName, pvIn, n);
  return 1;
}

ULONG JobHeaderBlock(PDEV* p, ULONG cjIn, const void* pvIn) {
  // The size is reset before any check, so a call that fails leaves no earlier header block in
  // force.
  p->jobHeaderBlockSize = 0;
  if (!pvIn || !cjIn) return 0;
  // Raw PJL lines by design; only bounded.
  DWORD n = cjIn < kJobHeaderBlockSize ? DWORD(cjIn) : DWORD(kJobHeaderBlockSize);
  std::memcpy(p->jobHeaderBlock, pvIn, n);
  p->jobHeaderBlockSize = n;
  return 1;
}

ULONG Overlay(PDEV* p, ULONG cjIn, const void* pvIn) {
  EscapeStores& e = p->escapes;
  // Records fill fixed slots in order; once kMaxOverlayRecords are held, every further record is
  // refused until the stores are released.
  if (!pvIn || !cjIn || e.overlayCount >= kMaxOverlayRecords) return 0;
  BYTE* rec = e.overlays[e.overlayCount];
  std::memset(rec, 0, kOverlayRecordSize);
  // Longer input is cut to kOverlayRecordSize bytes, and shorter input is zero-padded by the
  // memset above.
  std::memcpy(rec, pvIn, cjIn < kOverlayRecordSize ? cjIn : kOverlayRecordSize);
  e.overlayCount++;
  return 1;
}

void PutString(BYTE* out, size_t offset, const WCHAR* s, size_t chars) {
  size_t n = 0;
  while (n < chars - 1 && s[n]) ++n;
  std::memcpy(out + offset, s, (n + 1) * sizeof(WCHAR));
}

template <typename T>
void Put(BYTE* out, size_t offset, T value) {
  std::memcpy(out + offset, &value, sizeof(value));
}

constexpr size_t kWatermarkRecordSize = 488;

ULONG Watermark(PDEV* p, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
  kadu::PrivateDevmode& d = p->devmode.priv;
  if (pvIn && cjIn >= sizeof(WCHAR)) {
    constexpr size_t cap = sizeof(d.szWatermarkText) / sizeof(WCHAR);
    size_t n = cjIn / sizeof(WCHAR);
    // The text is cut to one character below the field's capacity, then taken only up to its first
    // null, so the stored text stays terminated.
    if (n > cap - 1) n = cap - 1;
    WCHAR text[cap] = {};
    std::memcpy(text, pvIn, n * sizeof(WCHAR));
    size_t len = 0;
    while (len < n && text[len]) ++len;
    std::memset(d.szWatermarkText, 0, sizeof(d.szWatermarkText));
    std::memcpy(d.szWatermarkText, text, len * sizeof(WCHAR));
  }
  // Only the listed offsets are written; the other bytes of the 488-byte record keep whatever the
  // caller's buffer held.
  if (pvOut && cjOut >= kWatermarkRecordSize) {
    auto* out = static_cast<BYTE*>(pvOut);
    Put<uint16_t>(out, 8, d.wWatermarkSize);
    Put<int16_t>(out, 10, d.wWatermarkAngle);
    Put<uint32_t>(out, 12, d.dwWatermarkColor);
    Put<int32_t>(out, 16, d.wWatermarkX);
    Put<int32_t>(out, 20, d.wWatermarkY);
    PutString(out, 24, d.szWatermarkId, sizeof(d.szWatermarkId) / sizeof(WCHAR));
    PutString(out, 152, d.szWatermarkFace, sizeof(d.szWatermarkFace) / sizeof(WCHAR));
    PutString(out, 216, d.szWatermarkReserved, sizeof(d.szWatermarkReserved) / sizeof(WCHAR));
    PutString(out, 280, d.szWatermarkText, sizeof(d.szWatermarkText) / sizeof(WCHAR));
    Put<int32_t>(out, 408, d.dwWatermarkWeight);
    Put<uint8_t>(out, 412, uint8_t(d.wWatermarkItalic));
    Put<uint8_t>(out, 413, uint8_t(d.wWatermarkCharSet));
    Put<int16_t>(out, 484, d.wWatermarkAnchor);
    Put<int16_t>(out, 486, d.wWatermarkFrame);
  }
  // The flags are sign-extended from 16 bits, so 0xFFFF comes back as 0xFFFFFFFF.
  return ULONG(LONG(int16_t(d.wWatermarkFlags)));
}

}  // namespace

void EscapeStoresRelease(PDEV* p) {
  for (EscapeBlock& b : p->escapes.blocks) FreeBlock(b);
  p->escapes.fontSubstitutionEntries = 0;
  p->escapes.overlayCount = 0;
}

void EscapeStoresCarry(PDEV* to, PDEV* from) {
  EscapeStoresRelease(to);
  // The struct copy moves the block pointers; clearing them in `from` afterwards leaves each block
  // with a single owner.
  to->escapes = from->escapes;
  for (EscapeBlock& b : from->escapes.blocks) b = EscapeBlock{};
  from->escapes.fontSubstitutionEntries = 0;
  from->escapes.overlayCount = 0;
}

ULONG ImplEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (iEsc == QUERYESCSUPPORT) {
    // The queried escape is read as a WORD, so only escape numbers that fit in 16 bits can be
    // reported as supported.
    if (!pvIn || cjIn < sizeof(WORD)) return 0;
    WORD asked;
    std::memcpy(&asked, pvIn, sizeof(asked));
    return Supported(asked) ? 1 : 0;
  }
  if (!Supported(iEsc)) return 0;
  PDEV* p = PdevFromSurface(pso);
  if (!p) return 0;
  EscapeStores& e = p->escapes;
  switch (iEsc) {
    case SETCOPYCOUNT: return CopyCount(p, cjIn, pvIn, cjOut, pvOut);
    case PASSTHROUGH: return PassThrough(p, cjIn, pvIn);
    case kEscMergeOverrideOn: VectorSetMergeOverride(p, TRUE); return 1;
    case kEscMergeOverrideOff: VectorSetMergeOverride(p, FALSE); return 1;
    case kEscFontSubstitution:
      if (!StoreBlock(e.blocks[kFontSubstitution], cjIn, pvIn, 0)) return 0;
      // Bytes past the last whole entry are kept in the block but not counted: cjIn of 2.5 entries
      // gives 2.
      e.fontSubstitutionEntries = cjIn / kFontSubstitutionEntrySize;
      return 1;
    case kEscOsVersion:
      if (!pvIn || cjIn != sizeof(OSVERSIONINFOA)) return 0;
      std::memcpy(&p->osVersion, pvIn, sizeof(OSVERSIONINFOA));
      return 1;
    case kEscJobName: return JobName(p, cjIn, pvIn);
    // The two extra zero bytes terminate the stored data as a wide string.
    case kEscOutputPath: return StoreBlock(e.blocks[kOutputPath], cjIn, pvIn, 2);
    case kEscOverlayRecord: return Overlay(p, cjIn, pvIn);
    case kEscDataBlock1: return StoreBlock(e.blocks[kDataBlock1], cjIn, pvIn, 0);
    case kEscDataBlock2: return StoreBlock(e.blocks[kDataBlock2], cjIn, pvIn, 0);
    case kEscReserved1: case kEscReserved2: return 0;
    case kEscJobNumber:
      if (!pvOut || cjOut < sizeof(DWORD)) return 0;
      std::memcpy(pvOut, &p->page.jobId, sizeof(DWORD));
      return 1;
    case kEscText: return StoreBlock(e.blocks[kEscapeText], cjIn, pvIn, 2);
    case kEscJobHeaderBlock: return JobHeaderBlock(p, cjIn, pvIn);
    // Here and for kEscUserDefPaper the value travels in cjIn itself, not in pvIn, and is cut to a
    // WORD.
    case kEscPaperUnit: e.paperUnit = WORD(cjIn); return 1;
    case kEscUserDefPaper: p->devmode.priv.wUserDefPaper = WORD(cjIn); return 1;
    case kEscWatermark: return Watermark(p, cjIn, pvIn, cjOut, pvOut);
    case kEscDataBlock3:
      FreeBlock(e.blocks[kDataBlock3]);
      return StoreBlock(e.blocks[kDataBlock3], cjIn, pvIn, 0);
    default: return 0;
  }
}

}  // namespace kadu::render
