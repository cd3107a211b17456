// kadu-print: prints a document through the KADU rendering library into a
// job file, as Windows would for a printer of a shipped example model.
#include <cstdio>
#include <exception>

#include "kw/wide.h"
#include "tools/kadu-print/capabilities.h"
#include "tools/kadu-print/install.h"
#include "tools/kadu-print/job.h"
#include "tools/kadu-print/options.h"
#include "tools/kadu-print/picture_pages.h"
#include "tools/kadu-print/settings.h"
#include "windows.h"

namespace {

// Runtime failures print one prefixed line and exit with status 1; argument errors in Run exit
// with 2 instead.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kadu-print: %s\n", message.c_str());
  return 1;
}

}  // namespace

int Run(int argc, char** argv) {
  using namespace kadu_print;
  Options opt;
  std::string error;
  std::vector<std::string> picturePaths;
  // Picture options are taken out of argv before ParseOptions sees it, because ParseOptions
  // rejects any argument it does not know.
  if (!TakeImageOptions(&argc, argv, &picturePaths, &error) || !ParseOptions(argc, argv, &opt, &error)) {
    // The hint is added only when the message does not already mention --help, as the
    // unknown-argument message does.
    if (error.find("--help") == std::string::npos) error += " (see --help)";
    std::fprintf(stderr, "kadu-print: %s\n", error.c_str());
    return 2;
  }
  // Help and the model list are answered before any world folder is touched.
  if (opt.help) {
    std::fputs(UsageText(), stdout);
    std::fputs(ImageUsageText(), stdout);
    return 0;
  }
  if (opt.listModels) {
    for (const std::u16string& m : ShippedModels()) std::printf("%s\n", kw::Narrow(m).c_str());
    return 0;
  }
  if (!UseWorld(opt.world, &error)) return Fail(error);
  JobRequest job;
  if (!ResolveModel(opt.model, &job.printer, &error)) return Fail(error);
  if (!OpenPageReader(opt.pageImages, &job.images, &error)) return Fail(error);
  std::vector<PngPicture> pictures(picturePaths.size());
  // Every picture is read before the job starts, and the first unreadable one ends the run.
  for (size_t i = 0; i < picturePaths.size(); ++i)
    if (!ReadPng(picturePaths[i], &pictures[i], &error)) return Fail(error);
  kw::EngineHost* host = nullptr;
  // Each drawing holds a pointer to host, which stays null until hostReady stores the engine host
  // just before the job runs. pictures and host are locals of Run, so they outlive RunJob.
  for (const PngPicture& p : pictures) job.drawings.push_back(PictureDrawing(&p, &host));
  job.hostReady = [&host](kw::EngineHost* h) { host = h; };
  // The printer must exist before it is opened below to build the devmode.
  if (!EnsurePrinter(job.printer, &error)) return Fail(error);
  HANDLE printer = nullptr;
  std::u16string name = job.printer;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return Fail("cannot open the printer " + kw::Narrow(name));
  auto settings = opt.settings;
  // Page images are printed in raster graphics mode.
  if (!opt.pageImages.empty() || opt.pageInfo) settings.insert(settings.begin(), {"wPrintMode", "1"});
  bool built = BuildJobDevmode(printer, job.printer, settings, &job.devmode, &error);
  ClosePrinter(printer);
  if (!built) return Fail(error);
  if (opt.capabilities) {
    bool ok = PrintCapabilities(job.printer, job.devmode, stdout, &error);
    // Each mode that ends here releases the model data loaded by EnsurePrinter before returning.
    ReleaseModelData();
    return ok ? 0 : Fail(error);
  }
  if (opt.listSettings) {
    ListSettings(job.devmode, stdout);
    ReleaseModelData();
    return 0;
  }
  if (opt.pageInfo) {
    PageInfo info;
    bool got = QueryPageInfo(job, &info, &error);
    ReleaseModelData();
    if (!got) return Fail(error);
    std::printf("logical-page %ld %ld\nresolution %ld %ld\nsheet %ld %ld\noffset %ld %ld\nrendered-page %ld %ld\n",
                info.width, info.height, info.dpiX, info.dpiY, info.paperWidth, info.paperHeight, info.offsetX,
                info.offsetY, info.surfaceWidth, info.surfaceHeight);
    return 0;
  }
  job.blankPages = opt.pages;
  job.output = opt.output;
  job.enginePath = opt.enginePath;
  uint64_t bytes = 0;
  bool ok = RunJob(job, &error, &bytes);
  ReleaseModelData();
  if (!ok) return Fail(error);
  // The reported count follows the job's page-source precedence: pictures, then blank pages when
  // there are no page images, else one page per page image.
  int pages = !pictures.empty() ? int(pictures.size()) : opt.pageImages.empty() ? opt.pages : int(opt.pageImages.size());
  std::fprintf(stderr, "kadu-print: %d page%s for %s written to %s (%llu bytes)\n", pages, pages == 1 ? "" : "s",
               kw::Narrow(job.printer).c_str(), opt.output.c_str(), (unsigned long long)bytes);
  return 0;
}

// Whatever escapes is still one line and a failure, never an abort.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    return Fail(std::string("unexpected failure: ") + e.what());
  } catch (...) {
    return Fail("unexpected failure");
  }
}
