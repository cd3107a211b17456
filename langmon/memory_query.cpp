// The printer's installed and available memory, asked over PJL (INFO CONFIG
// and INFO MEMORY) and read from the reply.
#include <cstring>

#include "langmon/lower_port.h"
#include "langmon/monitor_lock.h"
#include "langmon/printer_queries.h"
#include "langmon/replies.h"
#include "langmon/status_codes.h"
#include "langmon/pjl_strings.h"

namespace langmon {
namespace {

// Returned for an unknown or unreadable value; a real value of 0xFFFFFFFF is treated as unreadable
// too.
constexpr DWORD kUnknown = 0xFFFFFFFF;

size_t FindText(const BYTE* data, size_t length, const char* text) {
  size_t n = std::strlen(text);
  for (size_t at = 0; at + n <= length; ++at) {
    // memchr skips to the next possible first byte, searching only where a full match still fits;
    // the result is the offset, or size_t(-1) when there is none.
    const void* hit = std::memchr(data + at, text[0], length - at - n + 1);
    if (!hit) break;
    at = size_t(static_cast<const BYTE*>(hit) - data);
    if (std::memcmp(data + at, text, n) == 0) return at;
  }
  return size_t(-1);
}

DWORD QueryMemory(PortRecord* p, const char* query, const char* echo, const char* key) {
  if (!LowerWriteAll(p, reinterpret_cast<const BYTE*>(kUel), DWORD(std::strlen(kUel))) ||
      !LowerWriteAll(p, reinterpret_cast<const BYTE*>(query), DWORD(std::strlen(query))))
    return kUnknown;
  // The UEL and then the query go out whole. Replies are then read for up to 20 seconds, each read
  // waiting up to 10, and status within them is applied before the search.
  p->flags |= kQueryWritten;
  SleepUnlocked(p->monitor, 100);
  DWORD start = GetTickCount();
  while (Elapsed(start) < 20000 && !p->closing) {
    if (!ReadRepliesTimed(p, 10000)) return kUnknown;
    if (p->readLength == 0) continue;
    Codes c;
    ApplyReplies(p, &c);
    BOOL found = FALSE;
    DWORD v = FindMemoryValue(p->readBuffer, p->readLength, echo, key, &found);
    if (found) return v;
  }
  return kUnknown;
}

}  // namespace

DWORD FindMemoryValue(const BYTE* data, size_t length, const char* echo, const char* key, BOOL* found) {
  *found = FALSE;
  size_t at = FindText(data, length, echo);
  if (at == size_t(-1)) return kUnknown;
  size_t keyLength = std::strlen(key);
  // Only lines after the echo are searched, up to a form feed, and the key must start a line:
  // "MEMORY=4096\r" gives 4096, while "MEMORY=4K\r" is found but unknown.
  for (size_t pos = at + std::strlen(echo); pos < length && data[pos] != 0x0C;) {
    if (length - pos >= keyLength && std::memcmp(data + pos, key, keyLength) == 0) {
      // Decimal digits up to "\r"; anything else, or a number past 32 bits, is unreadable.
      uint64_t v = 0;
      bool readable = true;
      size_t i = pos + keyLength;
      for (; i < length && data[i] != '\r'; ++i) {
        if (data[i] < '0' || data[i] > '9') readable = false;
        if (readable) v = v * 10 + uint64_t(data[i] - '0');
        // v stays below 2^32 before each multiply, so 64 bits cannot overflow; 4294967295 is
        // rejected.
        if (v >= kUnknown) readable = false;
      }
      if (i >= length) return kUnknown;  // cut off: not this reply yet
      *found = TRUE;
      return readable ? DWORD(v) : kUnknown;
    }
    const void* nl = std::memchr(data + pos, '\n', length - pos);
    if (!nl) break;
    pos = size_t(static_cast<const BYTE*>(nl) - data) + 1;
  }
  return kUnknown;
}

// Installed memory is MEMORY= in INFO CONFIG; available memory, below, is TOTAL= in INFO MEMORY.
DWORD QueryInstalledMemory(PortRecord* p) { return QueryMemory(p, kConfigQuery, "@PJL INFO CONFIG\r\n", "MEMORY="); }

DWORD QueryAvailableMemory(PortRecord* p) { return QueryMemory(p, kMemoryQuery, "@PJL INFO MEMORY\r\n", "TOTAL="); }

}  // namespace langmon
