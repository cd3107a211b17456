#include "tools/kadu-print/install.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "kw/wide.h"
#include "tools/kadu-print/driver_files.h"
#include "tools/kadu-print/world_lock.h"
#include "kw/world.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace kadu_print {
namespace {

constexpr const char16_t* kEnvironment = u"Windows NT x86";
// Data files every model's driver carries (see docs/model-data.md).
const char* const kDataFiles[] = {"KADU.DAT",  "KADUPAPR.INI", "KADUWMRK.INI", "QELKADU.CAP",
                                  "K2630.INI", "K4550.INI",    "K4550C.INI",   "KJ3100.INI"};

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::u16string DriverDirectory() {
  WCHAR buf[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(kEnvironment), 1, reinterpret_cast<LPBYTE>(buf),
                                  sizeof(buf), &needed))
    return u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\3";
  return std::u16string(buf) + u"\\3";
}

// The folder whose model data files are installed: the shipped ones, or
// $KADU_DRIVER_DATA (a driver update to try out).
std::string DataFolder() {
  const char* env = std::getenv("KADU_DRIVER_DATA");
  return env && *env ? env : KADU_SOURCE_DATA_DIR;
}

// The rendering library as built, found the way the engine would load it.
std::string BuiltRenderer(std::string* error) {
  HMODULE m = LoadLibraryW(u"KADU_UM.DLL");
  if (!m) {
    *error = "the rendering library KADU_UM cannot be found";
    return {};
  }
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(m, path, MAX_PATH);
  FreeLibrary(m);
  return kw::WorldMapPath(path);
}

// Each installed file and where it comes from.
std::vector<std::pair<std::string, std::string>> DriverFiles(const std::u16string& dir, std::string* error) {
  std::string renderer = BuiltRenderer(error);
  if (renderer.empty()) return {};
  std::string folder = kw::WorldMapPath(dir);
  // The engine asks for "KADU_UM.DLL"; the layer finds the built file under either name.
  std::vector<std::pair<std::string, std::string>> out{{renderer, folder + "/KADU_UM.DLL"}};
  for (const char* f : kDataFiles) out.emplace_back(DataFolder() + "/" + f, folder + "/" + f);
  std::string dither = std::string(KADU_BUILD_DATA_DIR) + "/KADUDITH.DLL";
  std::error_code ec;
  if (fs::exists(dither, ec)) out.emplace_back(dither, folder + "/KADUDITH.DLL");
  return out;
}

bool DriverFilesCurrent(const std::u16string& dir) {
  std::string ignore;
  auto files = DriverFiles(dir, &ignore);
  if (files.empty()) return false;
  for (const auto& [from, to] : files)
    if (!SameFile(from, to)) return false;
  return true;
}

bool CopyDriverFiles(const std::u16string& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(kw::WorldMapPath(dir), ec);
  auto files = DriverFiles(dir, error);
  if (files.empty()) return false;
  for (const auto& [from, to] : files) {
    bool changed = false;
    if (!ReplaceIfChanged(from, to, &changed, error)) return false;
  }
  return true;
}

// The driver's dependent files: the data files and the dither table module.
std::u16string DependentFiles() {
  std::u16string out;
  for (const char* n : kDataFiles) out += kw::Widen(n) + u'\0';
  return out + u"KADUDITH.DLL" + u'\0' + u'\0';
}

bool AddDriver(const std::u16string& driver, std::string* error) {
  std::u16string name = driver, env = kEnvironment, path = u"KADU_UM.DLL", data = u"KADU.DAT",
                 config = u"KADU_UM.DLL", help = u"", monitor = u"", type = u"RAW";
  std::u16string deps = DependentFiles();
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = name.data();
  info.pEnvironment = env.data();
  info.pDriverPath = path.data();
  info.pDataFile = data.data();
  info.pConfigFile = config.data();
  info.pHelpFile = help.data();
  info.pDependentFiles = deps.data();
  info.pMonitorName = monitor.data();
  info.pDefaultDataType = type.data();
  if (AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) return true;
  *error = "the spooler refused the driver " + kw::Narrow(driver) + " (error " + std::to_string(GetLastError()) + ")";
  return false;
}

bool AddPrinterOf(const std::u16string& driver, std::string* error) {
  std::u16string printer = driver, port = u"FILE:", drv = driver, processor = u"winprint", type = u"RAW";
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pPortName = port.data();
  info.pDriverName = drv.data();
  info.pPrintProcessor = processor.data();
  info.pDatatype = type.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (h) {
    ClosePrinter(h);
    return true;
  }
  if (GetLastError() == ERROR_PRINTER_ALREADY_EXISTS) return true;
  *error = "the spooler refused the printer " + kw::Narrow(driver) + " (error " + std::to_string(GetLastError()) + ")";
  return false;
}

std::u16string LowerFileName(const WCHAR* path) {
  std::u16string p = path ? path : u"";
  size_t slash = p.find_last_of(u"\\/");
  if (slash != std::u16string::npos) p.erase(0, slash + 1);
  for (char16_t& c : p)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return p;
}

// The driver the printer uses is this driver with its files, as AddDriver records it.
bool DriverRecorded(HANDLE printer, const std::u16string& driver) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), needed, &needed)) return false;
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  if (!d->pName || driver != d->pName || LowerFileName(d->pDriverPath) != u"kadu_um.dll" ||
      LowerFileName(d->pDataFile) != u"kadu.dat" || LowerFileName(d->pConfigFile) != u"kadu_um.dll")
    return false;
  std::u16string want = DependentFiles(), got;
  for (const WCHAR* f = d->pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1)
    got += LowerFileName(f) + u'\0';
  got += u'\0';
  for (char16_t& c : want)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return got == want;
}

// The printer exists, on its port, with its driver recorded whole.
bool PrinterRecorded(const std::u16string& name) {
  HANDLE h = nullptr;
  std::u16string n = name;
  if (!OpenPrinterW(n.data(), &h, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  bool ok = needed && GetPrinterW(h, 2, buf.data(), needed, &needed);
  if (ok) {
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    ok = p->pDriverName && name == p->pDriverName && p->pPortName && *p->pPortName;
  }
  ok = ok && DriverRecorded(h, name);
  ClosePrinter(h);
  return ok;
}

// Deletes a printer whose record is damaged, so that it can be added again.
void DeletePrinterNamed(const std::u16string& name) {
  HANDLE h = nullptr;
  std::u16string n = name;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(n.data(), &h, &all)) return;
  DeletePrinter(h);
  ClosePrinter(h);
}

bool InstallNeeded(const std::u16string& driver, const std::u16string& dir) {
  return !DriverFilesCurrent(dir) || !PrinterRecorded(driver);
}

// With the world locked exclusively: copies what changed and (re)creates the
// driver and printer records when they are missing or damaged.
bool Install(const std::u16string& driver, const std::u16string& dir, std::string* error) {
  if (!CopyDriverFiles(dir, error)) return false;
  if (PrinterRecorded(driver)) return true;
  if (!AddDriver(driver, error)) return false;
  if (PrinterRecorded(driver)) return true;
  DeletePrinterNamed(driver);
  return AddPrinterOf(driver, error);
}

// Held from the check of the installed driver to the end of the job.
WorldLock g_worldLock;

// Reads the registry and the spooler's printers again, as they are now that
// the lock is held.
void RereadWorld() { kw::WorldSetRoot(kw::WorldRoot()); }

}  // namespace

bool UseWorld(const std::string& dir, std::string* error) {
  if (dir.empty()) return true;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    *error = "cannot use the world folder " + dir + (ec ? ": " + ec.message() : "");
    return false;
  }
  kw::WorldSetRoot(fs::absolute(dir).string());
  return true;
}

std::vector<std::u16string> ShippedModels() {
  std::u16string file = kw::WorldHostToWindows(std::string(KADU_SOURCE_DATA_DIR) + "/KADU.DAT");
  std::vector<WCHAR> buf(8192);
  DWORD n = GetPrivateProfileSectionNamesW(buf.data(), DWORD(buf.size()), file.c_str());
  std::vector<std::u16string> out;
  for (DWORD i = 0; i < n && buf[i];) {
    std::u16string s(buf.data() + i);
    i += DWORD(s.size()) + 1;
    if (s != u"Common" && s != u"General") out.push_back(s);
  }
  return out;
}

bool ResolveModel(const std::string& name, std::u16string* driver, std::string* error) {
  std::vector<std::u16string> models = ShippedModels();
  if (models.empty()) {
    *error = "no model data found in " KADU_SOURCE_DATA_DIR;
    return false;
  }
  if (name.empty()) {
    *driver = models.front();
    return true;
  }
  std::string want = Lower(name);
  for (const std::u16string& m : models) {
    std::string full = Lower(kw::Narrow(m));
    size_t space = full.rfind(' ');
    std::string last = space == std::string::npos ? full : full.substr(space + 1);
    if (full == want || last == want) {
      *driver = m;
      return true;
    }
  }
  *error = "unknown model \"" + name + "\"; known models:";
  for (const std::u16string& m : models) *error += " \"" + kw::Narrow(m) + "\"";
  return false;
}

bool EnsurePrinter(const std::u16string& driver, std::string* error) {
  std::u16string dir = DriverDirectory();
  // Jobs share the world; whoever installs has it alone, and then keeps it
  // for its own job (a shared lock taken after would leave a gap).
  if (!LockWorld(&g_worldLock, WorldLockMode::Shared, error)) return false;
  RereadWorld();
  if (InstallNeeded(driver, dir)) {
    if (!LockWorld(&g_worldLock, WorldLockMode::Exclusive, error)) return false;
    RereadWorld();
    if (!Install(driver, dir, error)) return false;
  }
  // The printer event of the interface library at install: it loads the
  // model data, which writes the caches the renderer reads.
  kadu::SetDriverFolder(dir);
  kadu::ModelStoreFree();
  kadu::ModelStoreInit(kadu::StoreRole::Interface);
  if (!kadu::LoadModelRecord(driver.c_str(), nullptr, FALSE, nullptr)) {
    *error = "the model data of " + kw::Narrow(driver) + " cannot be loaded";
    return false;
  }
  return true;
}

bool InstallInterfaceLibrary(std::u16string* path, std::string* error) {
  HMODULE m = LoadLibraryW(u"KADU_UI.DLL");
  if (!m) {
    *error = "the interface library KADU_UI cannot be found";
    return false;
  }
  WCHAR built[MAX_PATH] = {};
  GetModuleFileNameW(m, built, MAX_PATH);
  FreeLibrary(m);
  std::string from = kw::WorldMapPath(built);
  std::u16string dir = DriverDirectory();
  std::string folder = kw::WorldMapPath(dir);
  std::error_code ec;
  fs::create_directories(folder, ec);
  bool changed = false;
  if (!ReplaceIfChanged(from, folder + "/KADU_UI.DLL", &changed, error)) return false;
  // The resource modules are built beside the library.
  for (const auto& entry : fs::directory_iterator(fs::path(from).parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if ((name.rfind("KADUS", 0) == 0 || name.rfind("KADUR", 0) == 0) && entry.path().extension() == ".DLL" &&
        !ReplaceIfChanged(entry.path().string(), folder + "/" + name, &changed, error))
      return false;
  }
  *path = dir + u"\\KADU_UI.DLL";
  return true;
}

void ReleaseModelData() {
  kadu::ModelStoreFree();
  UnlockWorld(&g_worldLock);
}

}  // namespace kadu_print
