// The printer's PJL replies: read into the port's buffer, parsed into status
// records, applied as the port's codes.
#pragma once
#include <cstddef>

#include "langmon/port_record.h"
#include "langmon/status_codes.h"

namespace langmon {
// reply_read.cpp — replies from the printer into the port's read buffer.
// A reader takes the buffer for a whole exchange, since the lock is left
// while it waits for the printer.
void BeginReading(PortRecord* p);
BOOL TryBeginReading(PortRecord* p);
void EndReading(PortRecord* p);
BOOL ReadReplies(PortRecord* p);
// Reads until something arrives or `timeout` passes (TRUE with readLength 0 then).
BOOL ReadRepliesTimed(PortRecord* p, DWORD timeout);

// reply_parse.cpp
constexpr size_t kMaxRecordCodes = 256;
struct StatusRecord {
  DWORD codes[kMaxRecordCodes];
  DWORD indexes[kMaxRecordCodes];
  DWORD count;
  DWORD online;
  DWORD blockType;
};
typedef void (*RecordSink)(void* context, const StatusRecord& record);
// Turns reply bytes into status records, in buffer order; returns the number
// of "@PJL USTATUS PAGE" lines seen.
DWORD ParseReplies(const BYTE* data, size_t length, RecordSink sink, void* context);

// reply_apply.cpp
// Parses the port's read buffer, publishes the last record in the shared
// block and gives its codes; FALSE when the buffer holds no record.
BOOL TakeReplies(PortRecord* p, Codes* found);
// TakeReplies, then the codes become the port's current codes when they
// differ (reported for a normal job, alarm state set or cleared).
BOOL ApplyReplies(PortRecord* p, Codes* found);
void StoreCodes(PortRecord* p, const Codes& c);
bool SameCodes(const PortRecord* p, const Codes& c);
// Codes of the last record of a buffer; FALSE when there is none.
BOOL LastRecordCodes(const BYTE* data, size_t length, Codes* codes, StatusRecord* last);
void PublishCodes(PortRecord* p, const StatusRecord* record, const Codes& codes);

}  // namespace langmon
