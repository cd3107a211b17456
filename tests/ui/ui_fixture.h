// A world with one installed printer of a shipped model, its data files and
// the UI resource modules in the driver folder, and the interface library
// attached (linked in statically).
#pragma once
#include <string>

#include "tests/support/world_fixture.h"
#include "windows.h"

namespace kadu_test {

inline constexpr const char16_t* kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3\\";

class UiFixture : public WorldFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Installs a printer named after the driver; false on failure.
  bool Install(const std::string& driver);
  HANDLE Open();
  std::u16string printer_;
  HANDLE handle_ = nullptr;
};

// Host path of a built file (KADU_BINARY_DIR).
std::string BinaryPath(const std::string& relative);
// Copies a built resource module into the world's driver folder.
void CopyModuleToDriverFolder(const std::string& name, const std::string& as);

}  // namespace kadu_test
