// The status exchange of local ports: bidirectional detection, the status
// header, the status thread's poll and the status before a job.
#pragma once
#include "langmon/port_record.h"

namespace langmon {
// bidi_detect.cpp
BOOL DetectBidiPJL(PortRecord* p);

// status_header.cpp
BOOL SendStatusHeader(PortRecord* p);

// local_poll.cpp
void PollLocalStatus(PortRecord* p, BOOL first);

// pre_job_status.cpp — the printer's status before a job's first data (for
// the warning check): FALSE when the status query cannot be written.
BOOL PreJobStatus(PortRecord* p);

}  // namespace langmon
