// Test hooks for processes, the console session and user tokens.
#pragma once
#include <string>
#include <vector>

#include "win/base.h"

namespace kw::hooks {

// The active console session; 0xFFFFFFFF: nobody is logged on.
void SessionSetActiveConsole(DWORD session);
// Whether WTSQueryUserToken finds a user in a session (default: yes).
void SessionSetUserLoggedOn(bool loggedOn);

struct SpawnRecord {
  std::string program;            // host path
  std::vector<std::string> argv;  // argv[0] is the program
  std::string directory;          // host path, empty: the caller's
  bool inheritHandles;
  bool asUser;
  DWORD session;                  // of the token, for CreateProcessAsUserW
  int pid;                        // 0 when it did not start
};
// Every process start asked for since the last clear, oldest first.
std::vector<SpawnRecord> ProcessSpawns();
void ProcessSpawnsClear();
// Makes the next process starts fail with `error` (0 stops it).
void ProcessFailStarts(DWORD error);

}  // namespace kw::hooks
