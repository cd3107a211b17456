#include "render/output/escape_writer.h"

#include <cstring>

#include "render/output/spool_stream.h"

namespace kadu::render {

namespace {

// Output errors stay in the stream's write-error flag; the next abort check
// or flush reports them.
void Put(SpoolStream* s, const char* text) {
  DWORD written = 0;
  SpoolWrite(s, text, INT(std::strlen(text)), &written);
}

// Only a whole prefix that fits the stored bytes can continue a group; a
// longer one is never taken for another that shares its first bytes.
bool ContinuesOpenGroup(const SpoolStream* s, const char* prefix) {
  size_t n = std::strlen(prefix);
  return !s->lastEscapeFinal && n < sizeof(s->lastEscapePrefix) &&
         std::memcmp(prefix, s->lastEscapePrefix, n + 1) == 0;
}

void RememberPrefix(SpoolStream* s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (n > sizeof(s->lastEscapePrefix)) n = sizeof(s->lastEscapePrefix);
  std::memset(s->lastEscapePrefix, 0, sizeof(s->lastEscapePrefix));
  std::memcpy(s->lastEscapePrefix, prefix, n);
}

}  // namespace

void WriteEscape(SpoolStream* s, const char* prefix, char terminator, const char* value, BOOL final) {
  if (!prefix) prefix = "";
  if (!ContinuesOpenGroup(s, prefix)) {
    Put(s, prefix);
    RememberPrefix(s, prefix);
  }
  if (value) Put(s, value);
  if (terminator) {
    // Callers pass the lower-case letter; only a letter has an upper case.
    if (final && terminator >= 'a' && terminator <= 'z') terminator = char(terminator - 0x20);
    char t[2] = {terminator, '\0'};
    Put(s, t);
  }
  s->lastEscapeFinal = final ? 1 : 0;
}

void WriteEscapeString(SpoolStream* s, const char* prefix, const char* terminator, const char* value) {
  if (prefix) Put(s, prefix);
  if (value) Put(s, value);
  if (terminator) Put(s, terminator);
}

void ResetEscapeCombining(SpoolStream* s) {
  std::memset(s->lastEscapePrefix, 0, sizeof(s->lastEscapePrefix));
  s->lastEscapeFinal = 1;
}

}  // namespace kadu::render
