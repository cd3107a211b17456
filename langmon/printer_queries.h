// The driver's queries answered from the printer: memory and AdjustDCS.
#pragma once
#include <cstddef>

#include "langmon/port_record.h"

namespace langmon {
// memory_query.cpp — installed and available memory (0xFFFFFFFF: unknown).
DWORD QueryInstalledMemory(PortRecord* p);
DWORD QueryAvailableMemory(PortRecord* p);
// The number after `key` below `echo` in a reply; 0xFFFFFFFF when absent or
// unreadable (no digits is 0, a non-digit or an overflow is unknown).
DWORD FindMemoryValue(const BYTE* data, size_t length, const char* echo, const char* key, BOOL* found);

// adjust_dcs.cpp
DWORD QueryAdjustDCS(PortRecord* p, char* out, DWORD outSize);
// Finds the AdjustDCS reply in a buffer; its value's offset and length.
BOOL FindAdjustDcsReply(const BYTE* data, size_t length, size_t* start, size_t* valueAt, size_t* valueLength,
                        size_t* end);
// Takes an AdjustDCS reply out of the port's read buffer and stores it.
void ExtractAdjustDcsReply(PortRecord* p);
void StoreAdjustDcs(PortRecord* p, const char* value, DWORD length);

}  // namespace langmon
