/*
 * Parses the kadu-print command line into Options and supplies the help text. Arguments are read
 * left to right, and an option that takes a value consumes the next argv entry. A repeated
 * single-valued option keeps its last value, while --set and --page-image accumulate in order. An
 * unknown argument, a missing value or a bad value stops parsing with a one-line message. After
 * the loop, an output file is required unless a mode was chosen that prints information instead of
 * writing a job.
 */
#include "tools/kadu-print/options.h"

#include <cstdlib>
#include <cstring>

namespace kadu_print {

// Returns a static literal; main prints it followed by the picture options' usage.
const char* UsageText() {
  return R"(Usage: kadu-print [--world DIR] [--model NAME] [--set FIELD=VALUE]... [--pages N]
                  [--page-image FILE.pbm]... [--engine-path auto|page|band] -o FILE
       kadu-print [--world DIR] [--model NAME] --list-settings
       kadu-print [--world DIR] [--model NAME] [--set FIELD=VALUE]... --capabilities
       kadu-print [--world DIR] [--model NAME] [--set FIELD=VALUE]... --page-info
       kadu-print --list-models

Prints a document through the KADU rendering library into a job file: the
bytes the spooler would send to the printer (PJL, PCL, HP-GL/2).

  --world DIR        the world folder (a Windows machine on disk); default:
                     $KADU_WORLD, else <data dir>/kadu/world. Created and
                     filled on first use; the model's printer is installed
                     in it when missing.
  --model NAME       the printer model: a driver name ("Halvorn KADU 2630dn")
                     or its last word ("2630dn"); default: the desktop model.
  --set FIELD=VALUE  a job setting by its DEVMODE field name (dmPaperSize=9,
                     wPrintMode=1, dmDuplex=2, ...); applied through the
                     driver's DEVMODE merge. Repeatable.
  --pages N          blank pages to print (default 1; ignored with
                     --page-image).
  --page-image FILE  a one-page picture (PBM, P1 or P4) printed in raster
                     graphics mode, one image pixel to one device pixel.
                     Repeatable, one page each.
  --engine-path P    how the graphics engine hands pages over: "auto" (as
                     the engine decides), "page" (whole pages) or "band"
                     (the banding loop).
  --list-settings    print every setting's name, value and accepted values.
  --list-models      print the models that can be installed.
  --capabilities     print every answer of the interface library's
                     DrvDeviceCapabilities for the printer and settings.
  --page-info        print the page the driver gives the application for
                     these settings: the logical page and its resolution,
                     the sheet and the page's offset on it (device pixels),
                     and the rendered page a --page-image is drawn into.
                     Raster graphics mode unless --set wPrintMode=0 follows.
  -o FILE            the job file; written only when the whole job succeeded.
                     "-" is standard output; a device or FIFO gets the job as a stream.
  --help             this text.
)";
}

namespace {

// Accepts only whole-string decimals from 1 to 9999. Empty text, trailing characters ("3x" stops
// at 'x'), zero and negatives fail, and an overflowing LONG_MAX fails the range check. strtol
// skips leading whitespace, so " 5" passes.
bool ParsePages(const char* text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 1 || v > 9999) return false;
  *out = int(v);
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances i past the consumed value, so the loop does not read it again as an option; sets
    // the error and returns null when the option is the last argument.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        *error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    // Only a flag is set here, and parsing continues, so a later bad argument still fails even
    // with --help.
    if (a == "--help" || a == "-h") {
      out->help = true;
    } else if (a == "--world") {
      const char* v = value("--world");
      if (!v) return false;
      out->world = v;
    } else if (a == "--model") {
      const char* v = value("--model");
      if (!v) return false;
      out->model = v;
    } else if (a == "--set") {
      const char* v = value("--set");
      if (!v) return false;
      // Splits at the first '=': "a=b=c" gives field "a" and value "b=c". An empty value ("a=") is
      // kept, but an empty field is rejected.
      const char* eq = std::strchr(v, '=');
      if (!eq || eq == v) {
        *error = std::string("--set wants FIELD=VALUE, not \"") + v + "\"";
        return false;
      }
      out->settings.emplace_back(std::string(v, eq), std::string(eq + 1));
    } else if (a == "--pages") {
      const char* v = value("--pages");
      if (!v) return false;
      if (!ParsePages(v, &out->pages)) {
        *error = std::string("--pages wants a number from 1 to 9999, not \"") + v + "\"";
        return false;
      }
    } else if (a == "--page-image") {
      const char* v = value("--page-image");
      if (!v) return false;
      // Each image becomes one page, in command-line order.
      out->pageImages.push_back(v);
    } else if (a == "-o" || a == "--output") {
      // -o and --output both report a missing value as "-o".
      const char* v = value("-o");
      if (!v) return false;
      out->output = v;
    } else if (a == "--engine-path") {
      const char* v = value("--engine-path");
      if (!v) return false;
      out->enginePath = v;
      // The value is stored before it is checked; a bad value still returns false.
      if (out->enginePath != "auto" && out->enginePath != "page" && out->enginePath != "band") {
        *error = std::string("--engine-path wants auto, page or band, not \"") + v + "\"";
        return false;
      }
    } else if (a == "--page-info") {
      out->pageInfo = true;
    } else if (a == "--list-settings") {
      out->listSettings = true;
    } else if (a == "--list-models") {
      out->listModels = true;
    } else if (a == "--capabilities") {
      out->capabilities = true;
    } else {
      *error = "unknown argument \"" + a + "\" (see --help)";
      return false;
    }
  }
  // The job-writing mode is the only one that needs -o; help, settings, page info, models and
  // capabilities run without it.
  if (!out->help && !out->listSettings && !out->pageInfo && !out->listModels && !out->capabilities &&
      out->output.empty()) {
    *error = "no output file given (-o FILE)";
    return false;
  }
  return true;
}

}  // namespace kadu_print
