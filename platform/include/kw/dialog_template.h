// The layer's reader of dialog templates (RT_DIALOG resources, classic and
// extended). Input is untrusted: every field is read within the given size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "windows.h"

namespace kw {

// A class or title: a string, or an ordinal (0xFFFF prefix).
struct DialogName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;
};

struct DialogItem {
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  DialogName cls, title;
  std::vector<BYTE> creationData;
};

struct DialogTemplateInfo {
  bool extended = false;
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DialogName menu, cls;
  std::u16string title;
  bool hasFont = false;
  WORD pointSize = 0, weight = 0;
  BYTE italic = 0, charSet = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// False when the template does not fit in `size` bytes.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplateInfo* out);

}  // namespace kw
