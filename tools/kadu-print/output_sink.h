// Where the job goes. A regular file (or a new name) gets the job written
// beside it as "<output>.partial-<pid>" and renamed over it when the whole job
// succeeded. Anything else that can be written — a device, a FIFO, or "-" for
// standard output — is a stream: the job is spooled to a temporary file and
// copied into it when complete, so a failed job writes nothing there and the
// node itself is never replaced. SIGINT and SIGTERM remove the partial file
// before the process ends.
#pragma once
#include <cstdint>
#include <string>

namespace kadu_print {

struct OutputSink {
  std::string output;   // as given
  std::string target;   // host path of a file output; empty for a stream
  std::string partial;  // host path the spooler writes the job to
  int streamFd = -1;    // the opened stream
  uint64_t bytes = 0;   // written, after CommitOutput
};

bool OpenOutput(const std::string& output, OutputSink* out, std::string* error);
// Moves or copies the finished job to the output.
bool CommitOutput(OutputSink* sink, std::string* error);
// Removes the partial file (also after a failed commit).
void CloseOutput(OutputSink* sink);

}  // namespace kadu_print
