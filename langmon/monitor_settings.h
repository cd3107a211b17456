// Settings: the spooler's registry callbacks, the capability file, the
// system's version.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
// monitor_settings.cpp
DWORD ReadPrinterDataDword(PortRecord* p, const char* value, DWORD fallback);
void ReadStatusIntervals(PortRecord* p, const char* driverName);
BOOL WriteRegistryValue(PortRecord* p, HANDLE root, const char* key, const char* value, DWORD type,
                        const void* data, DWORD size);

// capability_file.cpp
void ReadCapabilityEntry(PortRecord* p, const char* driverFolder, const char* driverName);

// os_version.cpp
void QueryOsVersion(DWORD* major, DWORD* minor);
bool AtLeast(DWORD major, DWORD minor, DWORD wantMajor, DWORD wantMinor);

}  // namespace langmon
