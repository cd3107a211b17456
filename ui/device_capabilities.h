// DrvDeviceCapabilities and its answers (see docs/ui.md).
#pragma once
#include "ui/export.h"
#include "windows.h"

namespace kadu::ui {

// The answer to one index; 0 when the printer or its default DEVMODE cannot
// be read, -1 for an index without an answer.
DWORD DeviceCapabilities(HANDLE printer, const WCHAR* deviceName, WORD index, void* out, const DEVMODEW* devmode);

}  // namespace kadu::ui

KADU_UI_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                  PDEVMODEW pDevMode);
