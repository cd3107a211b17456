/*
 * Turns the command line into an Options value. Flags set fields, and each action flag or script
 * line becomes an Action appended in the order given, so command-line actions and scripts
 * interleave as written. Both sources go through ParseAction, which checks the argument form for
 * each kind; ReadScript adds the file and line to its message. After the loop, an empty language
 * list gets a default that depends on whether --png was given.
 */
#include "tools/kadu-prefs/options.h"

#include <cstdlib>
#include <fstream>

namespace kadu_prefs {

const char* UsageText() {
  return R"(Usage: kadu-prefs [--world DIR] [--model NAME] [--printer-properties] [--language ENU|JPN]...
                  [--page TITLE] [--click ID] [--select ID=INDEX] [--type ID=TEXT] [--script FILE]
                  [--png DIR] [--ok|--cancel]

Opens the printing preferences (or, with --printer-properties, the printer
properties) of a shipped model's printer without a screen, as the spooler
would through the interface library KADU_UI; applies the actions in order;
saves every page and dialog shown as a PNG picture; and prints the DEVMODE
fields that changed.

  --world DIR           the world folder (as for kadu-print); the model's
                        printer is installed in it when missing.
  --model NAME          a driver name or its last word; default: the desktop model.
  --printer-properties  the printer properties instead of the preferences.
  --language L          ENU (English) or JPN (Japanese, through the
                        multilingual resource modules). Repeatable: the
                        sheet is opened once per language. Default: ENU, or
                        both when --png is given.
  --page TITLE          show the page with this tab title.
  --click ID            click control ID of the page shown.
  --select ID=INDEX     choose entry INDEX of list or combo box ID.
  --type ID=TEXT        type TEXT into edit control ID.
  --script FILE         actions from a file, one a line: "page TITLE",
                        "click ID", "select ID=INDEX", "type ID=TEXT".
  --png DIR             pictures: DIR/<language>/<n>-<what>.png.
  --ok, --cancel        how the sheet is closed (default: --cancel).
  --help                this text.
)";
}

namespace {

// Accepts only a whole decimal number from 0 to 65535. "12a" fails because end stops on 'a', "-1"
// and "70000" fail the range, and an empty string is refused before strtol.
bool Number(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end || v < 0 || v > 65535) return false;
  *out = int(v);
  return true;
}

// The kind is stored before the argument is checked. For "page" any non-empty text is a title. For
// the others the split is at the first '=', so "type 1001=a=b" types "a=b", while "select 12=3=4"
// fails because "3=4" is not a number.
bool ParseAction(const std::string& kind, const std::string& arg, Action* a, std::string* error) {
  if (kind == "page") {
    a->kind = Action::Page;
    a->page = arg;
    // With an empty title the comma expression stores the message and yields false.
    return !arg.empty() || (*error = "page wants a title", false);
  }
  size_t eq = arg.find('=');
  if (kind == "click") {
    a->kind = Action::Click;
    if (Number(arg, &a->id)) return true;
  } else if (kind == "select") {
    a->kind = Action::Select;
    if (eq != std::string::npos && Number(arg.substr(0, eq), &a->id) && Number(arg.substr(eq + 1), &a->index))
      return true;
  } else if (kind == "type") {
    a->kind = Action::Type;
    if (eq != std::string::npos && Number(arg.substr(0, eq), &a->id)) {
      a->text = arg.substr(eq + 1);
      return true;
    }
  } else {
    *error = "unknown action \"" + kind + "\"";
    return false;
  }
  *error = "bad argument \"" + arg + "\" for " + kind;
  return false;
}

}  // namespace

bool ReadScript(const std::string& path, std::vector<Action>* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the script " + path;
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // n counts every line read, blank and comment lines too, so a message such as "actions.txt:7:
    // ..." names the line as it appears in the file.
    ++n;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line = line.substr(start);
    // After trimming, "  select 1001=2  # tray\r" becomes "select 1001=2", giving kind "select"
    // and arg "1001=2". A line with no space gives the kind alone and an empty arg.
    size_t space = line.find(' ');
    Action a{};
    std::string kind = line.substr(0, space), arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (!ParseAction(kind, arg, &a, error)) {
      *error = path + ":" + std::to_string(n) + ": " + *error;
      return false;
    }
    out->push_back(a);
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and advances i past it, so "--world --ok" uses "--ok" as the folder.
    // At the end of argv it reports the flag that wanted a value.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) {
        *error = a + " wants a value";
        return false;
      }
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out->help = true;
    } else if (a == "--world") {
      if (!value(&out->world)) return false;
    } else if (a == "--model") {
      if (!value(&out->model)) return false;
    } else if (a == "--printer-properties") {
      out->printerProperties = true;
    } else if (a == "--language") {
      if (!value(&v)) return false;
      if (v != "ENU" && v != "JPN") {
        *error = "--language wants ENU or JPN, not \"" + v + "\"";
        return false;
      }
      out->languages.push_back(v);
    } else if (a == "--page" || a == "--click" || a == "--select" || a == "--type") {
      if (!value(&v)) return false;
      Action act{};
      // Dropping the two dashes turns "--select" into kind "select", so flags and script lines
      // share one parser.
      if (!ParseAction(a.substr(2), v, &act, error)) return false;
      out->actions.push_back(act);
    } else if (a == "--script") {
      if (!value(&v) || !ReadScript(v, &out->actions, error)) return false;
    } else if (a == "--png") {
      if (!value(&out->png)) return false;
    } else if (a == "--ok") {
      // --ok and --cancel may both appear; the last one wins.
      out->ok = true;
    } else if (a == "--cancel") {
      out->ok = false;
    } else {
      *error = "unknown argument \"" + a + "\" (see --help)";
      return false;
    }
  }
  // The default is "ENU" alone, or "ENU" then "JPN" when --png is set; main opens the sheet once
  // for each entry.
  if (out->languages.empty()) out->languages = out->png.empty() ? std::vector<std::string>{"ENU"}
                                                                 : std::vector<std::string>{"ENU", "JPN"};
  return true;
}

}  // namespace kadu_prefs
