// The status exchange of local ports: bidirectional detection, the status
// header, the status thread's poll and the status before a job.
#pragma once
#include "langmon/port_record.h"
#include "langmon/status_codes.h"

namespace langmon {
// bidi_detect.cpp
BOOL DetectBidiPJL(PortRecord* p);

// status_header.cpp
BOOL SendStatusHeader(PortRecord* p);

// local_poll.cpp
void PollLocalStatus(PortRecord* p, BOOL first);
// A poll's codes become the port's: reported when they change, alarm state set or cleared.
void ApplyPolledCodes(PortRecord* p, const Codes& c);

// pre_job_status.cpp — the printer's status before a job's first data (for
// the warning check): FALSE when the status query cannot be written.
BOOL PreJobStatus(PortRecord* p);

}  // namespace langmon
