/*
 * Runs one print job by opening a spooler document on the printer, loading the installed rendering
 * library into an engine host and feeding it pages; it can also ask that library for the page
 * geometry of a set of settings. RunJob opens the output sink first, because the sink's partial
 * path is the file the spooler writes into. StartSpoolJob then starts a RAW document into that
 * path, and DriveEngine runs the engine. The output is committed only after EndDocPrinter
 * succeeds; on any failure the document is aborted and closing the sink removes the partial file.
 * QueryPageInfo loads the same library on its own and enables a device without starting any
 * document.
 */
#include "tools/kadu-print/job.h"

#include <unistd.h>

#include <cstring>

#include "kw/wide.h"
#include "kw/world.h"
#include "common/escapes/private_escapes.h"
#include "tools/kadu-print/output_sink.h"
#include "windows.h"

namespace kadu_print {
namespace {

// Both DriveEngine and QueryPageInfo load the library from this Windows path, and LoadLibraryW
// fails when nothing is installed there.
constexpr const char16_t* kDriverFile = u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\KADU_UM.DLL";

using kadu::kEscJobName;
using kadu::kEscJobNumber;
using kadu::kEscOsVersion;

// What the interface library's first StartPage event sends.
void HandOverJobData(kw::EngineHost* host, const kadu::DriverDevmode& dm) {
  // The OS version escape is sent only when GetVersionExA succeeds. The job number escape follows
  // either way, with a DWORD as its output buffer.
  OSVERSIONINFOA os{};
  os.dwOSVersionInfoSize = sizeof(os);
  if (GetVersionExA(&os)) kw::EngineHostEscape(host, kEscOsVersion, sizeof(os), &os, 0, nullptr);
  DWORD number = 0;
  kw::EngineHostEscape(host, kEscJobNumber, 0, nullptr, sizeof(number), &number);
  // The job name is handed over only for job types 1 and 2. It is copied up to the first null of
  // the fixed WCHAR array (or the whole array if there is none), narrowed, and skipped when it
  // comes out empty.
  if (dm.priv.wJobType == 1 || dm.priv.wJobType == 2) {
    std::u16string name;
    for (WCHAR c : dm.priv.szJobName) {
      if (!c) break;
      name += c;
    }
    std::string ansi = kw::Narrow(name);
    if (!ansi.empty()) kw::EngineHostEscape(host, kEscJobName, ULONG(ansi.size()), ansi.data(), 0, nullptr);
  }
}

// The numeric GetLastError code, appended to messages so that spooler and library failures carry
// their code.
std::string LastErrorText() { return "error " + std::to_string(GetLastError()); }

// The spooler handle and job id from StartSpoolJob, shared by DriveEngine and RunJob; RunJob
// closes the handle once the job has ended.
struct OpenJob {
  HANDLE printer = nullptr;
  DWORD jobId = 0;
};

bool StartSpoolJob(const JobRequest& job, const std::string& temp, OpenJob* out, std::string* error) {
  // OpenPrinterW wants a non-const name pointer, hence the local copy.
  std::u16string name = job.printer;
  if (!OpenPrinterW(name.data(), &out->printer, nullptr)) {
    *error = "cannot open the printer " + kw::Narrow(job.printer) + " (" + LastErrorText() + ")";
    return false;
  }
  // RAW data goes to the sink's partial file, converted to a Windows path, so the spooler stores
  // the library's bytes unchanged.
  std::u16string doc = u"kadu-print", file = kw::WorldHostToWindows(temp), type = u"RAW";
  DOC_INFO_1W info{doc.data(), file.data(), type.data()};
  out->jobId = StartDocPrinterW(out->printer, 1, reinterpret_cast<LPBYTE>(&info));
  if (!out->jobId) {
    *error = "cannot write " + job.output + " (" + LastErrorText() + ")";
    // On failure the handle is closed here, so callers only close it after a true return.
    ClosePrinter(out->printer);
    return false;
  }
  return true;
}

// Once the host and module have been opened, they are released on every path out of this function,
// after the job has run.
bool DriveEngine(JobRequest& job, const OpenJob& spool, std::string* error) {
  HMODULE module = LoadLibraryW(kDriverFile);
  if (!module) {
    *error = "the installed rendering library cannot be loaded (" + LastErrorText() + ")";
    return false;
  }
  kw::EngineHostOptions options;
  // "auto" matches neither test and keeps the default path of EngineHostOptions.
  if (job.enginePath == "page") options.path = kw::EnginePagePath::SendPage;
  if (job.enginePath == "band") options.path = kw::EnginePagePath::Banding;
  kw::EngineHost* host = kw::EngineHostOpen(module, options);
  if (!host) {
    *error = "the rendering library refused to start (" + LastErrorText() + ")";
    FreeLibrary(module);
    return false;
  }
  // main uses this to store the host, which its picture drawings then read.
  if (job.hostReady) job.hostReady(host);
  kw::EngineJob engineJob;
  engineJob.pdev.devmode = &job.devmode.dm;
  engineJob.pdev.deviceName = job.printer;
  engineJob.pdev.printer = spool.printer;
  engineJob.document = u"kadu-print";
  engineJob.jobId = spool.jobId;
  const kadu::DriverDevmode& dm = job.devmode;
  // dm refers into job, which outlives EngineHostRunJob, so the reference capture stays valid for
  // the whole run.
  engineJob.beforeFirstPage = [&dm](kw::EngineHost* h) { HandOverJobData(h, dm); };
  PageReader& reader = job.images;
  // Page sources in order of precedence: drawings, then page images, then blankPages
  // default-constructed pages.
  if (!job.drawings.empty()) {
    for (const kw::EngineDrawPage& draw : job.drawings) engineJob.pages.push_back(kw::EnginePage{nullptr, draw, nullptr});
  } else if (reader.paths.empty()) {
    engineJob.pages.resize(size_t(job.blankPages));
  } else {
    // Each picture is read when its page starts, into every band as the
    // engine copies a page image.
    kw::EnginePage page;
    page.draw = [&reader](const kw::EngineBand& band) {
      const kw::EnginePageImage* image = PageReaderGet(&reader, band.page);
      if (!image) return false;
      if (kw::EngineFillBand(band, *image)) return true;
      SetLastError(ERROR_NOT_SUPPORTED);  // no engine bitmap to put the picture in
      return false;
    };
    // One page object is copied for every path; band.page selects which picture PageReaderGet
    // returns.
    engineJob.pages.assign(reader.paths.size(), page);
  }
  BOOL ok = kw::EngineHostRunJob(host, engineJob);
  // An error recorded by the page reader becomes the message. Otherwise the message combines the
  // host's trace and the last error code.
  if (!ok && !reader.error.empty()) *error = reader.error;
  else if (!ok) *error = "the job failed in the driver (" + kw::EngineHostTrace(host) + "; " + LastErrorText() + ")";
  kw::EngineHostClose(host);
  FreeLibrary(module);
  return ok;
}

}  // namespace

// Enables a device for the job's devmode and printer only to read GDIINFO and the surface size.
// Every failure after the library loads, including a printer that cannot be opened, gives the same
// "refused the settings" message. The surface fields keep their previous values when the host has
// no surface object.
bool QueryPageInfo(const JobRequest& job, PageInfo* out, std::string* error) {
  HMODULE module = LoadLibraryW(kDriverFile);
  if (!module) {
    *error = "the installed rendering library cannot be loaded (" + LastErrorText() + ")";
    return false;
  }
  kw::EngineHost* host = kw::EngineHostOpen(module, {});
  bool ok = host != nullptr;
  if (ok) {
    kw::EnginePdevArgs args;
    args.devmode = &job.devmode.dm;
    args.deviceName = job.printer;
    std::u16string name = job.printer;
    // A failed open leaves a null handle, which both fails the check below and skips ClosePrinter.
    if (!OpenPrinterW(name.data(), &args.printer, nullptr)) args.printer = nullptr;
    ok = args.printer && kw::EngineHostEnablePdev(host, args) != FALSE;
    if (ok) {
      const GDIINFO& g = kw::EngineHostGdiInfo(host);
      out->width = long(g.ulHorzRes);
      out->height = long(g.ulVertRes);
      out->dpiX = long(g.ulLogPixelsX);
      out->dpiY = long(g.ulLogPixelsY);
      out->paperWidth = g.szlPhysSize.cx;
      out->paperHeight = g.szlPhysSize.cy;
      out->offsetX = g.ptlPhysOffset.x;
      out->offsetY = g.ptlPhysOffset.y;
      if (const SURFOBJ* so = kw::EngineHostSurfaceObject(host)) {
        out->surfaceWidth = so->sizlBitmap.cx;
        out->surfaceHeight = so->sizlBitmap.cy;
      }
      // The device is disabled only when enabling it succeeded.
      kw::EngineHostDisablePdev(host);
    }
    if (args.printer) ClosePrinter(args.printer);
    kw::EngineHostClose(host);
  }
  if (!ok) *error = "the rendering library refused the settings (" + LastErrorText() + ")";
  FreeLibrary(module);
  return ok;
}

// Order: sink, spool document, engine, EndDocPrinter. Any failure aborts the document, and the
// printer handle is closed either way. The output is committed only on success, and CloseOutput
// runs last in every case.
bool RunJob(JobRequest& job, std::string* error, uint64_t* bytes) {
  OutputSink sink;
  if (!OpenOutput(job.output, &sink, error)) return false;
  OpenJob spool;
  if (!StartSpoolJob(job, sink.partial, &spool, error)) {
    CloseOutput(&sink);
    return false;
  }
  bool ok = DriveEngine(job, spool, error);
  if (ok && !EndDocPrinter(spool.printer)) {
    *error = "cannot complete " + job.output + " (" + LastErrorText() + ")";
    ok = false;
  }
  if (!ok) AbortPrinter(spool.printer);
  ClosePrinter(spool.printer);
  if (ok) ok = CommitOutput(&sink, error);
  // sink.bytes is filled by CommitOutput, so it is read only after a successful commit.
  if (ok && bytes) *bytes = sink.bytes;
  CloseOutput(&sink);
  return ok;
}

}  // namespace kadu_print
