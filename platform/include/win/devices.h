// MS-DOS device names.
#pragma once
#include "win/base.h"

// Writes the targets of a device name (each terminated, the list ended by a
// second NUL); the number of characters written, 0 on failure
// (ERROR_FILE_NOT_FOUND for an unknown name).
KW_API DWORD WINAPI QueryDosDeviceW(LPCWSTR deviceName, LPWSTR targetPath, DWORD maxChars);
KW_API DWORD WINAPI QueryDosDeviceA(LPCSTR deviceName, LPSTR targetPath, DWORD maxChars);
