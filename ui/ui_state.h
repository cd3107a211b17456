// The interface library's process-wide state: made at process attach, gone
// at detach (the user paper cache stays to the end of the process).
#pragma once
#include <string>

#include "windows.h"

namespace kadu::ui {

struct UiProcess {
  HINSTANCE self = nullptr;
  OSVERSIONINFOW os{};
  std::u16string iniPath;  // the user's KADU.INI
  bool helpAvailable = false;
  // The last resource modules a sheet loaded (each sheet holds its own).
  HMODULE strings = nullptr, dialogs = nullptr;
  std::u16string helpPath;
};
UiProcess& Process();

// Process attach and detach (DllMain; tests that link the library
// statically call them themselves).
void ProcessAttach(HINSTANCE self);
void ProcessDetach();

// The folder of the interface library, ending in a backslash.
std::u16string OwnFolder();

}  // namespace kadu::ui
