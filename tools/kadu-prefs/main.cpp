// kadu-prefs: the printing preferences of a shipped model's printer, opened
// without a screen through the interface library, as the spooler would.
#include <cstdio>

#include "tools/kadu-prefs/options.h"
#include "tools/kadu-prefs/session.h"
#include "tools/kadu-print/install.h"

int main(int argc, char** argv) {
  using namespace kadu_prefs;
  Options opt;
  std::string error;
  if (!ParseOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "kadu-prefs: %s\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  std::u16string printer;
  if (!kadu_print::UseWorld(opt.world, &error) || !kadu_print::ResolveModel(opt.model, &printer, &error) ||
      !kadu_print::EnsurePrinter(printer, &error)) {
    std::fprintf(stderr, "kadu-prefs: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  for (const std::string& language : opt.languages) {
    if (!RunSession(opt, printer, language, stdout, &error)) {
      std::fprintf(stderr, "kadu-prefs: %s\n", error.c_str());
      status = 1;
      break;
    }
  }
  kadu_print::ReleaseModelData();
  return status;
}
