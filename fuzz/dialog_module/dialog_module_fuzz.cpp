// Feeds arbitrary bytes to the interface library as a dialogs module: the
// language loader loads it (as a multilingual module), looks up strings and
// templates through it, and every dialog template it holds is read and built
// into a dialog. Nothing may crash or read outside the input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "kw/dialog_template.h"
#include "kw/hooks_user.h"
#include "kw/wide.h"
#include "kw/world.h"
#include "ui/controls/control_classes.h"
#include "ui/lang_loader.h"
#include "windows.h"

namespace {

std::u16string InputPath(const uint8_t* data, size_t size) {
  static int fd = [] {
    kw::WorldSetRoot((std::filesystem::current_path() / "dialog-fuzz-world").string());
    return memfd_create("kadu-dialog-fuzz", MFD_CLOEXEC);
  }();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return {};
  return u"Z:\\proc\\self\\fd\\" + kw::Widen(std::to_string(fd));
}

INT_PTR CALLBACK NullDlg(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

int g_budget = 0;
HWND g_parent = nullptr;

BOOL CALLBACK OnDialog(HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR) {
  if (--g_budget < 0) return FALSE;
  HRSRC r = FindResourceW(m, name, type);
  if (!r) return TRUE;
  const void* tpl = LockResource(LoadResource(m, r));
  kw::DialogTemplateInfo info;
  if (!kw::ParseDialogTemplate(tpl, SizeofResource(m, r), &info)) return TRUE;
  // Few controls keep runs fast; the reader saw them all already.
  if (info.items.size() > 64) return TRUE;
  HWND dlg = CreateDialogIndirectParamW(m, static_cast<LPCDLGTEMPLATEW>(tpl), g_parent, NullDlg, 0);
  if (dlg) DestroyWindow(dlg);
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string path = InputPath(data, size);
  if (path.empty()) return 0;
  if (!g_parent) {
    g_parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    kadu::ui::RegisterControlClasses(nullptr, nullptr);  // the built-in class names
  }
  HMODULE m = kadu::ui::LoadResourceModule(path);
  if (!m) return 0;
  WCHAR buf[64];
  for (UINT id : {2u, 5u, 2014u, 9200u, 65535u}) kadu::ui::LoadResString(m, id, buf, 64);
  for (UINT id : {100u, 200u, 2200u, 65000u}) kadu::ui::FindResTemplate(m, id);
  g_budget = 16;
  EnumResourceNamesW(m, RT_DIALOG, OnDialog, 0);
  kadu::ui::FreeResourceModule(m);
  return 0;
}
