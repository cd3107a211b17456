/*
 * Converts spooler names from UTF-16 to ANSI with a 260-character cap and trims port names to
 * their device form; the wide name is cut first, then converted into a buffer twice as large
 * before the final cut.
 */
#include "langmon/names.h"

#include <cstring>

namespace langmon {

void ToAnsiName(UINT codePage, LPCWSTR name, char (&out)[kNameChars + 1]) {
  out[0] = '\0';
  if (!name) return;
  WCHAR cut[kNameChars + 1];
  CopyWideName(name, cut);
  char wide[2 * kNameChars + 2];
  int n = WideCharToMultiByte(codePage, 0, cut, -1, wide, sizeof wide, nullptr, nullptr);
  if (n <= 0) return;
  lstrcpynA(out, wide, kNameChars + 1);
}

void CopyWideName(LPCWSTR name, WCHAR (&out)[kNameChars + 1]) {
  out[0] = 0;
  if (name) lstrcpynW(out, name, kNameChars + 1);
}

void CutPortName(const char* port, char* out, size_t chars) {
  lstrcpynA(out, port, int(chars));
  // "LPT1:,x" becomes "LPT1:" here, then "LPT1" once the trailing colon goes.
  if (char* comma = std::strchr(out, ',')) *comma = '\0';
  size_t n = std::strlen(out);
  if (n > 0 && out[n - 1] == ':') out[n - 1] = '\0';
}

}  // namespace langmon
