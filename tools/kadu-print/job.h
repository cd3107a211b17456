// One print job through the rendering library, into a job file.
#pragma once
#include <string>
#include <vector>

#include "common/devmode/devmode_record.h"
#include "tools/kadu-print/page_reader.h"

namespace kadu_print {

struct JobRequest {
  std::u16string printer;
  kadu::DriverDevmode devmode;
  int blankPages = 1;
  PageReader images;               // when it has paths, one page each
  std::string output;             // host path
  std::string enginePath = "auto";  // auto, page or band
};

// Writes the job stream to the output (see output_sink.h) only when the whole
// job succeeded; nothing is left under the output name on failure. *bytes:
// the size of the job written.
bool RunJob(JobRequest& job, std::string* error, uint64_t* bytes = nullptr);

}  // namespace kadu_print
