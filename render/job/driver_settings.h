// The driver's tuning values kept in the printer's data store, read once
// when a PDEV is enabled.
#pragma once
#include "windows.h"

namespace kadu::render {

struct PDEV;

void ReadDriverSettings(PDEV* pdev);
// The "DefaultFont" setting of the printer's data, or an empty string.
void ReadDefaultFontSetting(PDEV* pdev, WCHAR* face, size_t chars);

}  // namespace kadu::render
