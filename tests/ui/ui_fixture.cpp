/*
 * Builds a test world for the interface library: SetUp copies model data files and built resource
 * modules into the world's driver folder, attaches the library and points it at that folder, and
 * TearDown undoes these steps in reverse. Install registers a printer named after a driver and
 * loads its model record. Open then lazily opens a handle on that printer, which TearDown closes.
 * SetUp must run before Install, and Install before Open, because Open uses the name Install
 * stores.
 */
#include "tests/ui/ui_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "kw/hooks_printers.h"
#include "kw/hooks_user.h"
#include "kw/wide.h"
#include "kw/world.h"
#include "ui/ui_state.h"

namespace fs = std::filesystem;

namespace kadu_test {

// Falls back to the working directory when KADU_BINARY_DIR is unset, so "ui/X.DLL" becomes
// "./ui/X.DLL".
std::string BinaryPath(const std::string& relative) {
  const char* b = std::getenv("KADU_BINARY_DIR");
  return std::string(b ? b : ".") + "/" + relative;
}

// Reads the built file from "ui/" under its own name and stores it under `as`; overwrite_existing
// lets the same world be set up again without failing on leftover copies.
void CopyModuleToDriverFolder(const std::string& name, const std::string& as) {
  std::string folder = kw::WorldMapPath(kDriverFolder);
  fs::create_directories(folder);
  fs::copy_file(BinaryPath("ui/" + name), folder + "/" + as, fs::copy_options::overwrite_existing);
}

void UiFixture::SetUp() {
  WorldFixture::SetUp();
  // The user and printer hooks are cleared before any file is copied, so scripts or printers left
  // by an earlier test cannot leak into this one.
  kw::hooks::UserReset();
  kw::hooks::PrintersClear();
  std::string folder = kw::WorldMapPath(kDriverFolder);
  fs::create_directories(folder);
  for (const char* f : {"KADU.DAT", "KADUPAPR.INI", "KADUWMRK.INI", "QELKADU.CAP", "K2630.INI", "K4550.INI",
                        "K4550C.INI", "KJ3100.INI"})
    fs::copy_file(SourcePath(std::string("data/") + f), folder + "/" + f, fs::copy_options::overwrite_existing);
  for (const char* m : {"KADUSENU.DLL", "KADURENU.DLL", "KADUSML.DLL", "KADURML.DLL"}) CopyModuleToDriverFolder(m, m);
  // Attached only after the data files and modules are in place in the driver folder.
  kadu::ui::ProcessAttach(nullptr);
  kadu::SetDriverFolder(kDriverFolder);
}

void UiFixture::TearDown() {
  // A handle exists only if Open succeeded, so tests that never open a printer skip the close.
  if (handle_) ClosePrinter(handle_);
  handle_ = nullptr;
  // Checked before UserReset, which would clear what it reports.
  EXPECT_TRUE(kw::hooks::UserUnscripted().empty());
  kw::hooks::UserReset();
  kadu::ui::ProcessDetach();
  kadu::SetDriverFolder(u"");
  WorldFixture::TearDown();
}

bool UiFixture::Install(const std::string& driver) {
  kw::hooks::PrinterSetup s;
  s.name = driver;
  s.driverName = driver;
  // kDriverFolder ends in a backslash, so plain concatenation yields a full file path.
  s.driverPath = kw::Narrow(kDriverFolder) + "KADU_UI.DLL";
  s.portName = "FILE:";
  kw::hooks::PrinterInstall(s);
  kw::hooks::PrinterDriverDetails d;
  d.dataFile = kw::Narrow(kDriverFolder) + "KADU.DAT";
  d.dependentFiles = {"KADU.DAT", "KADUPAPR.INI", "QELKADU.CAP"};
  kw::hooks::PrinterSetDriverDetails(driver, d);
  printer_ = kw::Widen(driver);
  // printer_ is set before the load, so Open names this printer even when the record fails to
  // load.
  return kadu::LoadModelRecord(printer_.c_str(), nullptr, FALSE, nullptr);
}

HANDLE UiFixture::Open() {
  // Opens only once and returns the cached handle afterwards; if OpenPrinterW fails, handle_ stays
  // null and the next call tries again.
  if (!handle_) OpenPrinterW(printer_.data(), &handle_, nullptr);
  return handle_;
}

}  // namespace kadu_test
