// One print job through the rendering library, into a job file.
#pragma once
#include <functional>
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
  std::vector<kw::EngineDrawPage> drawings;  // else, when not empty: pages the engine draws
  std::function<void(kw::EngineHost*)> hostReady;  // told the engine host before the job runs
  std::string output;             // host path
  std::string enginePath = "auto";  // auto, page or band
};

// Writes the job stream to the output (see output_sink.h) only when the whole
// job succeeded; nothing is left under the output name on failure. *bytes:
// the size of the job written.
bool RunJob(JobRequest& job, std::string* error, uint64_t* bytes = nullptr);

// The page the driver gives the application for these settings (its GDIINFO)
// and the surface the engine draws a page picture into.
struct PageInfo {
  long width = 0, height = 0;          // logical page in pixels (HORZRES, VERTRES)
  long dpiX = 0, dpiY = 0;             // pixels per inch
  long paperWidth = 0, paperHeight = 0;  // the sheet in pixels
  long offsetX = 0, offsetY = 0;       // the logical page's place on the sheet
  long surfaceWidth = 0, surfaceHeight = 0;  // the rendered page a picture is drawn into
};
bool QueryPageInfo(const JobRequest& job, PageInfo* out, std::string* error);

}  // namespace kadu_print
