// The IEEE 1284 device ID: capability bits of its command set.
#pragma once
#include <cstddef>

#include "windows.h"

namespace langmon {
DWORD ParseDeviceId(const char* id, size_t length);
DWORD ClassifyCommandSetEntry(const char* entry, size_t length);

}  // namespace langmon
