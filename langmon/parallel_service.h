// The bidirectional parallel port device ("Bi" + port name) and the kernel
// driver service "QelPar" that provides it, created and configured from the
// service description file.
#pragma once
#include "langmon/port_record.h"

namespace langmon {

constexpr char kParallelService[] = "QelPar";

// parallel_service.cpp
BOOL EnsureParallelDevice(PortRecord* p);
BOOL InstallParallelService(PMONITORINIT init);
BOOL EnsureService(SC_HANDLE manager, PMONITORINIT init, const char* file);

// service_file.cpp
// The description file: the system folder + "\QelPar.dat".
void ServiceFilePath(char* out, DWORD chars);
SC_HANDLE CreateServiceFromFile(SC_HANDLE manager, const char* file);
BOOL ApplyRegistryEntries(PMONITORINIT init, const char* file);
BOOL CreateKeyPath(PMONITORINIT init, HANDLE root, const char* path);
BOOL CheckParameters(PMONITORINIT init);
// "0x" and up to 8 hexadecimal digits, or up to 10 decimal digits up to the
// first other character (none: 0). False for a number that does not fit 32
// bits: it reads as unknown.
bool ParseServiceNumber(const char* text, DWORD* value);

}  // namespace langmon
