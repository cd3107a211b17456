// The spooler's printer and job calls.
#pragma once
#include <cstddef>

#include "langmon/port_record.h"

namespace langmon {
void ReopenPrinter(PortRecord* p);
void ClosePrinterHandle(PortRecord* p);
// The driver name and port of the printer's PRINTER_INFO_2.
BOOL ReadPrinterInfo(PortRecord* p, char* driverName, size_t driverChars, char* portName, size_t portChars);
BOOL ReadDriverFolder(PortRecord* p, char* folder, size_t chars);
DWORD ReadTransmissionRetryTimeout(PortRecord* p);  // milliseconds, 0 when none
void SetPrinterStatus(PortRecord* p, DWORD status);
BOOL JobIsDeleting(PortRecord* p);
void TellJob(PortRecord* p, DWORD command);

}  // namespace langmon
