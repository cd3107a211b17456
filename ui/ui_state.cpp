/*
 * Holds the process-wide interface state in a function-local static and fills it at process
 * attach: the module handle, the model store, the OS version and the user's KADU.INI path. Help is
 * marked available at the end.
 */
#include "ui/ui_state.h"

#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "common/model/user_paper.h"
#include "ui/export.h"

namespace kadu::ui {

UiProcess& Process() {
  static UiProcess p;
  return p;
}

std::u16string OwnFolder() { return kadu::DriverFolder(); }

void ProcessAttach(HINSTANCE self) {
  UiProcess& p = Process();
  p.self = self;
  kadu::SetDriverModule(self);
  kadu::ModelStoreInit(kadu::StoreRole::Interface);
  p.os.dwOSVersionInfoSize = sizeof(p.os);
  GetVersionExW(&p.os);
  p.iniPath = kadu::UserSettingsFolder() + u"\\KADU.INI";
  if (p.iniPath.size() > MAX_PATH) p.iniPath.resize(MAX_PATH);
  // All-null arguments flush the cached profile of that file.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, p.iniPath.c_str());
  if (!kadu::UserPaperCacheHandle()) kadu::RefreshUserPaperCache(p.iniPath);
  // Set last, so HelpFilter swallows help requests until attach has finished.
  p.helpAvailable = true;
}

void ProcessDetach() {
  kadu::ModelStoreFree();
  Process().helpAvailable = false;
}

}  // namespace kadu::ui

KADU_UI_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) kadu::ui::ProcessAttach(instance);
  if (reason == DLL_PROCESS_DETACH) kadu::ui::ProcessDetach();
  return TRUE;
}
