// kadu-statusmon: shows the printer's state of a port from the language
// monitor's shared status block, sets the warning mode and answers the
// consumable warning. Started by the monitor as "<program> EXEC2LM <printer>"
// or by a person with --port.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kw/world.h"
#include "langmon/shared_block.h"
#include "langmon/status_codes.h"
#include "windows.h"

namespace {

using langmon::SharedStatusBlock;

const char kHelp[] =
    "usage: kadu-statusmon [options] [EXEC2LM <printer name>]\n"
    "Shows a printer port's state from the language monitor's shared status block.\n"
    "  --port NAME         the port (USB001, LPT1: ...); needed unless the environment gives it\n"
    "  --once              print the state once and exit\n"
    "  --json              print the state as one JSON object per line\n"
    "  --mode MODE         set the warning mode: NoDisplay, FirstDoc, PerDoc or PerDay\n"
    "                      (default when started by the monitor: PerDoc)\n"
    "  --answer print|cancel  answer consumable warnings without asking\n"
    "  --world DIR         the world folder (default: $KADU_WORLD)\n"
    "  --hold-mutex-and-exit  take the block's mutex and end holding it (for tests)\n"
    "  --help              this text\n"
    "Without --once it watches the port until the monitor closes it, and asks on\n"
    "the terminal when a consumable warning is to be shown ([p]rint / [c]ancel).\n"
    "Options may also come from the environment variable KADU_STATUSMON_OPTIONS\n"
    "(blank-separated), which is how a monitor-started program is told its port.\n";

// printer collects the words after EXEC2LM; started marks a monitor start, which also makes PerDoc
// the default warning mode.
struct Options {
  std::string port, mode, answer, world, printer;
  bool once = false, json = false, holdAndExit = false, started = false;
};

int Usage(const std::string& error) {
  std::fprintf(stderr, "kadu-statusmon: %s (see --help)\n", error.c_str());
  return 2;
}

bool Parse(const std::vector<std::string>& args, Options* o, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value by advancing the loop index.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    if (a == "--port") {
      if (!value(&o->port)) return false;
    } else if (a == "--mode") {
      if (!value(&o->mode)) return false;
      if (o->mode != "NoDisplay" && o->mode != "FirstDoc" && o->mode != "PerDoc" && o->mode != "PerDay") {
        *error = "unknown warning mode " + o->mode;
        return false;
      }
    } else if (a == "--answer") {
      if (!value(&o->answer)) return false;
      if (o->answer != "print" && o->answer != "cancel") {
        *error = "--answer takes print or cancel";
        return false;
      }
    } else if (a == "--world") {
      if (!value(&o->world)) return false;
    } else if (a == "--once") {
      o->once = true;
    } else if (a == "--json") {
      o->json = true;
    } else if (a == "--hold-mutex-and-exit") {
      o->holdAndExit = true;
    } else if (a == "EXEC2LM") {
      o->started = true;
      // Everything after EXEC2LM becomes the printer name, joined with single spaces, so no option
      // can follow it.
      for (++i; i < args.size(); ++i) o->printer += (o->printer.empty() ? "" : " ") + args[i];
    } else {
      *error = "unknown argument " + a;
      return false;
    }
  }
  return true;
}

struct Link {
  HANDLE mutex = nullptr, mapping = nullptr;
  SharedStatusBlock* block = nullptr;
};

// Keeps the text before any comma and drops one trailing colon: "LPT1:" becomes "LPT1", "USB001,x"
// becomes "USB001".
std::string CutPort(std::string port) {
  size_t comma = port.find(',');
  if (comma != std::string::npos) port.resize(comma);
  if (!port.empty() && port.back() == ':') port.pop_back();
  return port;
}

bool Open(const std::string& port, Link* l, std::string* error) {
  std::string cut = CutPort(port);
  // Both object names are built from the cut port, so "LPT1:" and "LPT1" reach the same block.
  l->mutex = OpenMutexA(SYNCHRONIZE, FALSE, ("KDLMSHIFLCMUTEX_" + cut).c_str());
  l->mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, ("Global\\HalvornData_T720_MON_SHEARD_INF_" + cut).c_str());
  if (!l->mutex || !l->mapping) {
    *error = "no status block for port " + port + " (is the port open in the monitor?)";
    return false;
  }
  l->block = static_cast<SharedStatusBlock*>(MapViewOfFile(l->mapping, FILE_MAP_WRITE, 0, 0, langmon::kSharedBlockSize));
  // The block stores its own size; a mismatch means a layout SharedStatusBlock does not describe,
  // so no field is read.
  if (!l->block || l->block->size != langmon::kSharedBlockSize) {
    *error = "the status block of port " + port + " has a size this program does not know";
    return false;
  }
  return true;
}

bool Lock(Link& l) {
  // Waits at most 5 seconds; an abandoned mutex is still owned by this thread on return, so it
  // counts as locked.
  DWORD got = WaitForSingleObject(l.mutex, 5000);
  return got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
}

// A copy of what the monitor published; counts and texts bounded.
struct State {
  DWORD primary, secondary, online, portOpen, jobActive, request, warnings[langmon::kWarningListEntries], warningCount;
  char mode[17], deviceId[langmon::kDeviceIdBytes + 1];
};

// Called with the mutex held; copying everything into State lets the caller release it before
// printing or waiting.
State Read(Link& l) {
  State s{};
  SharedStatusBlock* b = l.block;
  s.primary = b->primaryCode;
  s.secondary = b->secondaryCode;
  s.online = b->online;
  s.portOpen = b->portWord & 1;
  s.jobActive = b->jobWord & 1;
  s.request = b->warningRequest;
  // The count is clamped to the list length so Show never reads past warnings.
  s.warningCount = b->warningCount < langmon::kWarningListEntries ? b->warningCount : langmon::kWarningListEntries;
  std::memcpy(s.warnings, b->warningList, sizeof s.warnings);
  // State is zeroed and each text has one byte more than is copied, so mode and device id stay
  // terminated even when the block's bytes fill them.
  std::memcpy(s.mode, b->warningMode, 16);
  std::memcpy(s.deviceId, b->deviceId, langmon::kDeviceIdBytes);
  return s;
}

const char* LevelName(DWORD level) {
  switch (level) {
    case langmon::kLevelNormal: return "normal";
    case langmon::kLevelAlarm: return "alarm";
    case langmon::kLevelFatalError: return "fatal";
    // Every level other than the three named, unknown ones included, reads as warning.
    default: return "warning";
  }
}

std::string JsonText(const char* s) {
  std::string out;
  for (; *s; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c == '"' || c == '\\') out += '\\', out += char(c);
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else out += char(c);
  }
  return out;
}

void Show(const std::string& port, const State& s, bool json) {
  // The shown code is derived from both codes and the online flag, and the level and spooler
  // status come from classifying that code.
  DWORD shown = langmon::ShownCode(s.primary, s.secondary, s.online);
  langmon::Classification k = langmon::ClassifyCode(shown, s.online);
  if (json) {
    std::printf("{\"port\":\"%s\",\"primary\":%u,\"secondary\":%u,\"online\":%u,\"shown\":%u,\"level\":\"%s\","
                "\"spoolerStatus\":%u,\"portOpen\":%s,\"jobActive\":%s,\"warningMode\":\"%s\",\"warningRequest\":%u,"
                "\"warnings\":[",
                JsonText(port.c_str()).c_str(), s.primary, s.secondary, s.online, shown, LevelName(k.level), k.status,
                s.portOpen ? "true" : "false", s.jobActive ? "true" : "false", JsonText(s.mode).c_str(), s.request);
    for (DWORD i = 0; i < s.warningCount; ++i) std::printf("%s%u", i ? "," : "", s.warnings[i]);
    std::printf("],\"deviceId\":\"%s\"}\n", JsonText(s.deviceId).c_str());
  } else {
    std::printf("%s: code %u%s (%s), %s, job %s, warning mode %s\n", port.c_str(), shown,
                s.secondary ? (" / " + std::to_string(s.secondary)).c_str() : "", LevelName(k.level),
                s.online ? "online" : "offline", s.jobActive ? "printing" : "idle", s.mode[0] ? s.mode : "(none)");
  }
  // Flushed each time so a program reading a pipe gets each line as it is printed.
  std::fflush(stdout);
}

// The warning dialog: seen, answered, closed.
void Answer(Link& l, const State& s, const std::string& preset) {
  // Marks the warning seen, then lets go of the mutex while waiting for the user so the monitor is
  // not held off meanwhile.
  if (!Lock(l)) return;
  l.block->warningSeen = 1;
  ReleaseMutex(l.mutex);
  std::string answer = preset;
  if (answer.empty()) {
    std::printf("Consumable warning:");
    for (DWORD i = 0; i < s.warningCount; ++i) std::printf(" %u", s.warnings[i]);
    std::printf("\nPrint anyway? [p]rint / [c]ancel: ");
    std::fflush(stdout);
    std::string line;
    // End of input counts as print; a reply starting with c or C cancels, anything else prints.
    if (!std::getline(std::cin, line)) line = "p";
    answer = !line.empty() && (line[0] == 'c' || line[0] == 'C') ? "cancel" : "print";
  }
  if (!Lock(l)) return;
  // Answer 1 is print and 2 cancel; clearing the request under the same lock keeps the loop from
  // answering the same warning again.
  l.block->warningAnswer = answer == "cancel" ? 2 : 1;
  l.block->warningRequest = 0;
  ReleaseMutex(l.mutex);
}

std::vector<std::string> Split(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text ? text : "");
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
  Options o;
  std::string error;
  // The environment's options are parsed first and the command line second into the same Options,
  // so a command-line value replaces one from the environment.
  if (!Parse(Split(std::getenv("KADU_STATUSMON_OPTIONS")), &o, &error) || !Parse(args, &o, &error)) return Usage(error);
  if (!o.world.empty()) kw::WorldSetRoot(o.world);
  // A monitor start still needs a port, which normally comes from KADU_STATUSMON_OPTIONS.
  if (o.port.empty()) return Usage(o.started ? "started for printer \"" + o.printer + "\" without a port" : "no --port");
  Link l;
  if (!Open(o.port, &l, &error)) {
    std::fprintf(stderr, "kadu-statusmon: %s\n", error.c_str());
    return 1;
  }
  if (o.holdAndExit) {
    if (!Lock(l)) return 1;
    // Ends at once without ReleaseMutex or exit handlers, leaving the mutex owned by an ended
    // process so other openers find it abandoned.
    std::_Exit(0);
  }
  // A monitor start sets PerDoc unless --mode says otherwise, and flags the status monitor ready
  // in the same locked write.
  if (!o.mode.empty() || o.started) {
    std::string mode = o.mode.empty() ? "PerDoc" : o.mode;
    if (Lock(l)) {
      // Zeroing the whole field first keeps a shorter name terminated after a longer one.
      std::memset(l.block->warningMode, 0, sizeof l.block->warningMode);
      std::memcpy(l.block->warningMode, mode.data(), mode.size());
      l.block->statusMonitorReady = 1;
      ReleaseMutex(l.mutex);
    }
  }
  std::string last;
  for (;;) {
    if (!Lock(l)) {
      std::fprintf(stderr, "kadu-statusmon: the status block stays locked\n");
      return 1;
    }
    State s = Read(l);
    ReleaseMutex(l.mutex);
    // The key leaves out the warning list and device id, so a change to only those is not printed
    // until something in the key changes too.
    std::string key = std::to_string(s.primary) + "/" + std::to_string(s.secondary) + "/" + std::to_string(s.online) +
                      "/" + std::to_string(s.jobActive) + "/" + std::to_string(s.request) + "/" + s.mode;
    if (o.once || key != last) Show(o.port, s, o.json);
    last = key;
    if (o.once) return 0;
    // Only request value 1 opens the dialog; Answer clears it, so one request is answered once.
    if (s.request == 1) Answer(l, s, o.answer);
    if (!s.portOpen) return 0;  // the monitor closed the port
    Sleep(100);
  }
}
