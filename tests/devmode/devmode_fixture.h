// A world with the shipped data files in the driver folder, a fresh model
// store and one printer per shipped model, for the DEVMODE tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/devmode/devmode.h"
#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "common/model/user_paper.h"
#include "kw/hooks_printers.h"
#include "kw/hooks_version.h"
#include "kw/wide.h"
#include "kw/world.h"
#include "tests/support/devmode_decoder.h"
#include "tests/support/world_fixture.h"
#include "windows.h"

namespace kadu_test {

// Each driver name is passed to LoadModelRecord at the end of SetUp, and that call must succeed,
// so the names have to match the model files copied there.
inline constexpr const char16_t* kDeskDriver = u"Halvorn KADU 2630dn";
inline constexpr const char16_t* kOfficeDriver = u"Halvorn KADU 4550fx";
inline constexpr const char16_t* kJapanDriver = u"Halvorn KADU J3100";
// The printers of the world, one per model.
inline constexpr const char16_t* kDesk = u"Desk Printer";
inline constexpr const char16_t* kOffice = u"Office Printer";
inline constexpr const char16_t* kJapan = u"Japan Printer";

// Every test gets its own driver folder, model store and printer list from SetUp. TearDown takes
// them down again so that no state carries over between tests in the same process.
class DevmodeWorld : public WorldFixture {
 protected:
  void SetUp() override {
    // The base SetUp runs first because folder_ is built from world_.
    WorldFixture::SetUp();
    folder_ = world_ + "/C/Windows/System32/spool/drivers/w32x86/3";
    std::filesystem::create_directories(folder_);
    // The copies overwrite existing files, so model files that an earlier SetModelKey edited are
    // restored to the shipped text.
    for (const char* f : {"KADU.DAT", "KADUPAPR.INI", "KADUWMRK.INI", "QELKADU.CAP", "K2630.INI", "K4550.INI",
                          "K4550C.INI", "KJ3100.INI"})
      std::filesystem::copy_file(SourcePath(std::string("data/") + f), folder_ + "/" + f,
                                 std::filesystem::copy_options::overwrite_existing);
    // This is folder_ named by its Windows path: folder_ is the same path placed under world_,
    // with C: written as /C.
    kadu::SetDriverFolder(u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3");
    // The store is freed before Init, so a store left over from an earlier test is never reused.
    kadu::ModelStoreFree();
    kadu::ModelStoreInit(kadu::StoreRole::Interface);
    // The list is cleared before the installs, so exactly these three printers exist.
    kw::hooks::PrintersClear();
    Install(kDesk, kDeskDriver);
    Install(kOffice, kOfficeDriver);
    Install(kJapan, kJapanDriver);
    // ASSERT works here because SetUp returns void. A model that fails to load stops the test
    // before any merge runs.
    for (const char16_t* d : {kDeskDriver, kOfficeDriver, kJapanDriver})
      ASSERT_TRUE(kadu::LoadModelRecord(d, nullptr, FALSE, nullptr));
  }
  // Copies the built rendering library into the world's driver folder and
  // loads it from there, as the engine loads an installed driver.
  void LoadInstalledRenderer(HMODULE* module) {
    // The library is loaded by its bare name only to find the path of the built copy.
    HMODULE built = LoadLibraryW(u"KADU_UM.DLL");
    ASSERT_NE(built, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(built, path, MAX_PATH), 0u);
    // The module path is read and mapped to a host file before FreeLibrary, because the handle is
    // no longer valid after it.
    std::string host = kw::WorldMapPath(path);
    FreeLibrary(built);
    // Overwriting lets a test call this more than once.
    std::filesystem::copy_file(host, folder_ + "/KADU_UM.DLL", std::filesystem::copy_options::overwrite_existing);
    *module = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\KADU_UM.DLL");
    ASSERT_NE(*module, nullptr) << GetLastError();
  }
  // TearDown undoes SetUp in reverse. It resets the version and locale because tests such as
  // CollateDependsOnSystemAndPrinter change the system version.
  void TearDown() override {
    kadu::FreeUserPaperCache();
    kadu::ModelStoreFree();
    kadu::SetDriverFolder(u"");
    kw::hooks::ResetVersionAndLocale();
    kw::hooks::PrintersClear();
    WorldFixture::TearDown();
  }

  // All printers share one library path, one data file and one set of dependent files. They differ
  // only in their printer name and driver name, and the driver name selects the model.
  void Install(const char16_t* printer, const char16_t* driver) {
    kw::hooks::PrinterSetup s;
    s.name = kw::Narrow(printer);
    s.driverName = kw::Narrow(driver);
    s.driverPath = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\KADU_UM.DLL";
    s.portName = "LPT1:";
    kw::hooks::PrinterInstall(s);
    kw::hooks::PrinterDriverDetails d;
    d.dataFile = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\KADU.DAT";
    d.dependentFiles = {"KADU.DAT", "QELKADU.CAP"};
    kw::hooks::PrinterSetDriverDetails(s.name, d);
  }

  // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions that
  // return void. On failure the returned handle stays null.
  HANDLE Open(const char16_t* printer) {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr));
    return h;
  }

  // The default record of a printer.
  kadu::DriverDevmode Default(const char16_t* printer) {
    kadu::DriverDevmode dm;
    // Filling the record with 0xEE makes any byte that BuildDefaultDevmode leaves unset show up as
    // garbage instead of a plausible zero.
    std::memset(&dm, 0xEE, sizeof(dm));
    HANDLE h = Open(printer);
    EXPECT_TRUE(kadu::BuildDefaultDevmode(&dm, printer, h));
    ClosePrinter(h);
    return dm;
  }

  static DecodedDevmode Decode(const kadu::DriverDevmode& dm) { return DecodeDevmode(&dm, sizeof(dm)); }

  // The default of a printer merged with an incoming record given as bytes.
  kadu::DriverDevmode Merged(const char16_t* printer, const std::vector<uint8_t>& incoming) {
    // The incoming bytes are merged over a fresh default. The size passed is the vector's own
    // size, so the merge sees exactly those bytes.
    kadu::DriverDevmode dm = Default(printer);
    HANDLE h = Open(printer);
    EXPECT_TRUE(kadu::MergeDevmodeBytes(&dm, incoming.data(), incoming.size(), h));
    ClosePrinter(h);
    return dm;
  }

  // The user-defined papers of the user's KADU.INI (section text).
  void WriteUserPapers(const std::string& section) {
    // The folder is created first, and the file is then written through the mapped host path,
    // truncating any earlier text.
    std::filesystem::create_directories(kw::WorldMapPath(kadu::UserSettingsFolder()));
    std::u16string ini = kadu::UserSettingsFolder() + u"\\KADU.INI";
    std::ofstream(kw::WorldMapPath(ini), std::ios::binary | std::ios::trunc) << section;
    ASSERT_TRUE(kadu::RefreshUserPaperCache(ini));
  }

  // Sets a key of a model file in the driver folder (replacing its first
  // occurrence in the section) and reloads the model with a raised stamp.
  void SetModelKey(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value, const char16_t* driver) {
    // The whole file is read as raw bytes, so its CRLF line ends survive the rewrite.
    std::string path = folder_ + "/" + file;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    size_t head = text.find("[" + section + "]");
    // If the section is missing, it is appended at the end of the file, holding just this key.
    if (head == std::string::npos) {
      text += "\r\n[" + section + "]\r\n" + key + "=" + value + "\r\n";
    } else {
      // This finds the start of the next section. The search begins at head + 1 so that it skips
      // the section's own bracket.
      size_t end = text.find("\n[", head + 1);
      // The key is matched only at the start of a line, and only if that line lies before the next
      // section.
      size_t line = text.find("\n" + key + "=", head);
      if (line != std::string::npos && (end == std::string::npos || line < end)) {
        // The old value is replaced up to the line end. For example, "\nKey=old\r\n" becomes
        // "\nKey=new\r\n", and the CRLF is kept.
        size_t stop = text.find_first_of("\r\n", line + 1);
        text.replace(line + 1, stop - line - 1, key + "=" + value);
      } else {
        // If the key is not in the section, it is inserted as the first line after the header.
        size_t after = text.find('\n', head);
        text.insert(after + 1, key + "=" + value + "\r\n");
      }
    }
    // This acts on the first Ver= of the file, section or not. Putting "9" after the equals sign
    // turns, for example, Ver=3 into Ver=93.
    size_t ver = text.find("Ver=");
    if (ver != std::string::npos) text.insert(ver + 4, "9");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // Only the given driver is reloaded. Other drivers that read the same file need their own
    // reload, as PosterDirectionOfAPaperWithoutArea does.
    ASSERT_TRUE(kadu::LoadModelRecord(driver, nullptr, TRUE, nullptr));
  }

  std::string folder_;
};

}  // namespace kadu_test
