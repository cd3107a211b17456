// Command line of kadu-prefs.
#pragma once
#include <string>
#include <vector>

namespace kadu_prefs {

// One action on the open sheet, applied in order.
struct Action {
  enum Kind { Page, Click, Select, Type } kind;
  std::string page;  // Page: the page title
  int id = 0;        // Click, Select, Type: the control
  int index = 0;     // Select
  std::string text;  // Type (UTF-8)
};

struct Options {
  std::string world;
  std::string model;
  bool printerProperties = false;
  std::vector<Action> actions;
  std::string png;  // folder for pictures; empty: none
  std::vector<std::string> languages;  // "ENU", "JPN"
  bool ok = false;
  bool help = false;
};

bool ParseOptions(int argc, char** argv, Options* out, std::string* error);
// Reads a script file: one action a line ("page TITLE", "click ID",
// "select ID=INDEX", "type ID=TEXT"); '#' starts a comment.
bool ReadScript(const std::string& path, std::vector<Action>* out, std::string* error);
const char* UsageText();

}  // namespace kadu_prefs
