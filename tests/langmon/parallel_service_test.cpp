// The bidirectional parallel device and its driver service: installed from
// the description file when a parallel port's "Bi" device is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kw/hooks_devices.h"
#include "kw/hooks_service.h"
#include "langmon/parallel_service.h"
#include "tests/langmon/support/monitor_fixture.h"

namespace langmon_test {
namespace {

// Keys the service configuration must land under in HKEY_LOCAL_MACHINE. kServiceKey holds what the
// service manager stores for the service, and kParameters holds the driver settings written from
// the description file's AddReg lines.
constexpr char kServiceKey[] = "System\\CurrentControlSet\\Services\\QelPar";
constexpr char kParameters[] = "System\\CurrentControlSet\\Services\\QelPar\\Parameters";

// Loads the description file kept in the source tree as raw bytes, so tests can write it out byte
// for byte as the service file; an unreadable file gives an empty string.
std::string ShippedFile() {
  std::ifstream in(kadu_test::SourcePath("data/QelPar.dat"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A value of HKEY_LOCAL_MACHINE (or another root): its type and bytes; type -1 when missing.
struct Value {
  DWORD type = DWORD(-1);
  std::string bytes;
};
// Any failure to open the key or query the value leaves the result at type -1 with no bytes, and
// tests use that to assert a value is absent. A value larger than the 1024-byte buffer fails the
// query and so also reads as missing.
Value Read(const char* key, const char* name, HKEY root = HKEY_LOCAL_MACHINE) {
  Value v;
  HKEY h;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return v;
  BYTE data[1024];
  DWORD size = sizeof data, type = 0;
  std::u16string wname(name, name + std::strlen(name));  // the names here are ASCII
  if (RegQueryValueExW(h, wname.c_str(), nullptr, &type, data, &size) == ERROR_SUCCESS) {
    v.type = type;
    v.bytes.assign(reinterpret_cast<char*>(data), size);
  }
  RegCloseKey(h);
  return v;
}
// Gives 0xDEADBEEF unless the value holds exactly four bytes, so a missing or differently sized
// value fails every comparison against the numbers the tests expect.
DWORD Dword(const char* key, const char* name) {
  Value v = Read(key, name);
  DWORD d = 0xDEADBEEF;
  if (v.bytes.size() == 4) std::memcpy(&d, v.bytes.data(), 4);
  return d;
}
// Turns UTF-16 text into its raw bytes in memory order, two per unit, so it compares directly with
// the bytes Read returns. Embedded NULs survive because the length is explicit: u"Parport\0\0"
// with length 9 gives 18 bytes.
std::string Wide(const std::u16string& s) { return std::string(reinterpret_cast<const char*>(s.data()), 2 * s.size()); }

// Every test starts from empty service and DOS-device hooks with a printer on LPT1:. TearDown
// clears the same hooks before the base fixture, so services, devices and counters from one test
// never reach the next.
class ParallelServiceTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    kw::hooks::ServicesReset();
    kw::hooks::DosDevicesClear();
    InstallPrinter(kPrinter, "LPT1:");
  }
  void TearDown() override {
    kw::hooks::ServicesReset();
    kw::hooks::DosDevicesClear();
    MonitorTest::TearDown();
  }
  std::string FilePath() {
    char path[MAX_PATH + 16];
    langmon::ServiceFilePath(path, sizeof path);
    return path;
  }
  // Creates the file or truncates it. The ASSERT_ macros only return from this helper, so a failed
  // write is reported as a failure while the calling test keeps running.
  void WriteServiceFile(const std::string& text) {
    HANDLE f = CreateFileA(FilePath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f, text.data(), DWORD(text.size()), &n, nullptr));
    CloseHandle(f);
  }
  // The driver, once started, creates its device.
  void DriverCreatesDevice(DWORD error = 0, DWORD pending = 0) {
    // Each start reports the given error and pendingQueries. Only an error-free start of the
    // service defines BiLPT1, as the real driver would; a start with an error leaves the device
    // missing.
    kw::hooks::ServiceSetStartHook([error, pending](const std::string& name) {
      kw::hooks::ServiceStart s;
      s.error = error;
      s.pendingQueries = pending;
      if (name == "QelPar" && !error) kw::hooks::DosDeviceDefine("BiLPT1", "\\Device\\QelPar0");
      return s;
    });
  }
  // Runs EnsureParallelDevice under the monitor lock for the port held in lpt_, so lpt_ must first
  // be set by OpenDoublePort.
  BOOL Ensure() {
    return Locked([&] { return langmon::EnsureParallelDevice(Port(lpt_)); });
  }
  HANDLE lpt_ = nullptr;
};

// Opening LPT1: runs the whole chain. The first device query finds nothing, so the service is
// created from the shipped file, its parameters are written and it is started. The hook then
// defines the device, and a second query finds it. The string values are compared with their
// terminating NULs, and DependOnService with the two NULs that end a multi-string.
TEST_F(ParallelServiceTest, FreshInstallCreatesConfiguresAndStartsTheService) {
  WriteServiceFile(ShippedFile());
  DriverCreatesDevice();
  lpt_ = OpenDoublePort("LPT1:");
  ASSERT_NE(lpt_, nullptr);
  EXPECT_EQ(kw::hooks::ServiceState("QelPar"), DWORD(SERVICE_RUNNING));
  EXPECT_EQ(kw::hooks::DosDeviceQueries("BiLPT1"), 2);  // missing, then made by the driver
  EXPECT_EQ(Dword(kServiceKey, "Type"), 1u);
  EXPECT_EQ(Dword(kServiceKey, "Start"), 2u);
  EXPECT_EQ(Dword(kServiceKey, "ErrorControl"), 1u);
  EXPECT_EQ(Read(kServiceKey, "ImagePath").bytes, Wide(std::u16string(u"System32\\DRIVERS\\QelPar.sys\0", 28)));
  EXPECT_EQ(Read(kServiceKey, "Group").bytes, Wide(std::u16string(u"Extended Base\0", 14)));
  EXPECT_EQ(Read(kServiceKey, "DependOnService").bytes, Wide(std::u16string(u"Parport\0\0", 9)));
  EXPECT_EQ(Read(kServiceKey, "DisplayName").bytes, Wide(std::u16string(u"QelPar\0", 7)));
  // Only the presence of Tag is checked, not its number.
  EXPECT_NE(Read(kServiceKey, "Tag").type, DWORD(-1));
  EXPECT_EQ(Dword(kParameters, "BlockSize"), 4096u);
  EXPECT_EQ(Dword(kParameters, "TransferType"), 1u);
  EXPECT_EQ(Dword(kParameters, "BusyTime"), 3000u);
  EXPECT_EQ(Dword(kParameters, "I-Prime"), 1u);
  EXPECT_EQ(Read(kParameters, "DosDevice").type, DWORD(REG_DWORD));
  // Four zero bytes is a DWORD of 0.
  EXPECT_EQ(Read(kParameters, "UseNT35Priority").bytes, std::string(4, '\0'));
  EXPECT_TRUE(M()->pfnClosePort(lpt_));
}

// With BiLPT1 already defined, neither the open nor Ensure goes to the service manager; each makes
// one device query, which gives the count of two.
TEST_F(ParallelServiceTest, AnExistingDeviceNeedsNoServiceManager) {
  kw::hooks::DosDeviceDefine("BiLPT1", "\\Device\\QelPar0");
  lpt_ = OpenDoublePort("LPT1:");
  EXPECT_TRUE(Ensure());
  EXPECT_EQ(kw::hooks::ServiceManagerOpens(), 0);
  EXPECT_EQ(kw::hooks::DosDeviceQueries("BiLPT1"), 2);  // the open and the call above
}

// A USB port gets no Bi device query and no service-manager open, yet Ensure still reports
// success.
TEST_F(ParallelServiceTest, OtherPortsAreLeftAlone) {
  lpt_ = OpenDoublePort("USB001");
  EXPECT_TRUE(Ensure());
  EXPECT_EQ(kw::hooks::DosDeviceQueries("BiUSB001"), 0);
  EXPECT_EQ(kw::hooks::ServiceManagerOpens(), 0);
}

// The service runs but never creates its device, so the device is queried twenty times, with one
// service-manager open per try, before the open gives up.
TEST_F(ParallelServiceTest, ARunningServiceWithoutItsDeviceIsAskedTwentyTimes) {
  WriteServiceFile(ShippedFile());
  kw::hooks::ServiceSetStartHook([](const std::string&) { return kw::hooks::ServiceStart{}; });  // runs, no device
  lpt_ = OpenDoublePort("LPT1:,2");  // the name is cut at its comma
  ASSERT_EQ(kw::hooks::ServiceState("QelPar"), DWORD(SERVICE_RUNNING));
  EXPECT_EQ(kw::hooks::DosDeviceQueries("BiLPT1"), 20);
  EXPECT_EQ(kw::hooks::ServiceManagerOpens(), 20);
  // Running: the registry is not written again.
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
  RegDeleteValueA(h, "BlockSize");
  RegCloseKey(h);
  // Because the service already runs, Ensure fails without rewriting the parameters, which the
  // still-missing BlockSize shows.
  EXPECT_FALSE(Ensure());
  EXPECT_EQ(Read(kParameters, "BlockSize").type, DWORD(-1));
}

TEST_F(ParallelServiceTest, AnExistingServiceKeepsItsOwnConfiguration) {
  // Installed by someone else, stopped, with another driver file and start type.
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE s = CreateServiceW(scm, u"QelPar", u"Parallel bidi", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                               SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, u"System32\\DRIVERS\\other.sys", nullptr,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  CloseServiceHandle(s);
  CloseServiceHandle(scm);
  kw::hooks::ServicesReset();

  // Without a description file its configuration fails: it stays, as it was.
  lpt_ = OpenDoublePort("LPT1:");
  // 27 units are the 26 characters of the path plus its NUL; the same count gives 28 for the
  // shipped driver path.
  EXPECT_EQ(kw::hooks::ServiceDeletes("QelPar"), 0);
  EXPECT_EQ(kw::hooks::ServiceState("QelPar"), DWORD(SERVICE_STOPPED));
  EXPECT_EQ(Read(kServiceKey, "ImagePath").bytes, Wide(std::u16string(u"System32\\DRIVERS\\other.sys\0", 27)));

  // With the file: the parameters are written, the service itself is not changed, and it starts.
  WriteServiceFile(ShippedFile());
  DriverCreatesDevice();
  // Only the Parameters values come from the file. Start and DisplayName keep what the existing
  // service was created with, and the service is still started.
  EXPECT_TRUE(Ensure());
  EXPECT_EQ(kw::hooks::ServiceState("QelPar"), DWORD(SERVICE_RUNNING));
  EXPECT_EQ(Dword(kParameters, "BlockSize"), 4096u);
  EXPECT_EQ(Dword(kServiceKey, "Start"), DWORD(SERVICE_DEMAND_START));
  EXPECT_EQ(Read(kServiceKey, "DisplayName").bytes, Wide(std::u16string(u"Parallel bidi\0", 14)));
}

// A service this code created itself is deleted when the description file is missing, though the
// port still opens. There is one device query and one manager open, and ServiceState reports 0 for
// the deleted service.
TEST_F(ParallelServiceTest, WithoutTheDescriptionFileTheNewServiceIsRemovedAgain) {
  DriverCreatesDevice();
  lpt_ = OpenDoublePort("LPT1:");
  ASSERT_NE(lpt_, nullptr);  // the port opens all the same
  EXPECT_EQ(kw::hooks::ServiceDeletes("QelPar"), 1);
  EXPECT_EQ(kw::hooks::ServiceState("QelPar"), 0u);
  EXPECT_EQ(kw::hooks::DosDeviceQueries("BiLPT1"), 1);
  EXPECT_EQ(kw::hooks::ServiceManagerOpens(), 1);
  // The next open makes it afresh.
  EXPECT_FALSE(Ensure());
  EXPECT_EQ(kw::hooks::ServiceDeletes("QelPar"), 2);
}

// A start failing with ERROR_FILE_NOT_FOUND leaves the service installed, stopped and configured.
// The device is queried only once, before the start.
TEST_F(ParallelServiceTest, AFailedStartLeavesTheServiceInstalled) {
  WriteServiceFile(ShippedFile());
  DriverCreatesDevice(ERROR_FILE_NOT_FOUND);  // the driver file is missing
  lpt_ = OpenDoublePort("LPT1:");
  EXPECT_EQ(kw::hooks::ServiceState("QelPar"), DWORD(SERVICE_STOPPED));
  EXPECT_EQ(kw::hooks::ServiceDeletes("QelPar"), 0);
  EXPECT_EQ(kw::hooks::DosDeviceQueries("BiLPT1"), 1);
  EXPECT_EQ(Dword(kParameters, "BlockSize"), 4096u);
}

// USB001 keeps the open from installing anything, and the hook is set only after it. The direct
// call fails after at least 20000 ms of wall time and leaves the service START_PENDING and not
// deleted, so this test takes at least twenty seconds.
TEST_F(ParallelServiceTest, AStartThatNeverCompletesIsGivenUpAfterTwentySeconds) {
  WriteServiceFile(ShippedFile());
  lpt_ = OpenDoublePort("USB001");
  DriverCreatesDevice(0, 1000000);  // pending for ever
  DWORD start = GetTickCount();
  EXPECT_FALSE(langmon::InstallParallelService(Monitor()->init));
  EXPECT_GE(GetTickCount() - start, 20000u);
  EXPECT_EQ(kw::hooks::ServiceState("QelPar"), DWORD(SERVICE_START_PENDING));
  EXPECT_EQ(kw::hooks::ServiceDeletes("QelPar"), 0);
}

// Names are split at commas, blanks around them are dropped and empty entries are skipped: " A ,
// ,B," gives A, B and the closing NUL, five units in all.
TEST_F(ParallelServiceTest, DependenciesBecomeADoubleTerminatedList) {
  struct Case {
    const char* text;
    std::u16string list;
  } cases[] = {
      {"Parport,Parvdm", std::u16string(u"Parport\0Parvdm\0\0", 16)},
      {"", std::u16string(u"\0", 1)},  // the manager stores an empty list as one NUL
      {" A , ,B,", std::u16string(u"A\0B\0\0", 5)},
  };
  lpt_ = OpenDoublePort("USB001");
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  for (const Case& c : cases) {
    WriteServiceFile(std::string("[AddServices]\r\nDependencies=") + c.text + "\r\n");
    SC_HANDLE s = langmon::CreateServiceFromFile(scm, FilePath().c_str());
    ASSERT_NE(s, nullptr) << c.text;
    EXPECT_EQ(Read(kServiceKey, "DependOnService").bytes, Wide(c.list)) << c.text;
    // These files carry no TagID, so no Tag value is written.
    EXPECT_EQ(Read(kServiceKey, "Tag").type, DWORD(-1));  // no TagID: no tag asked for
    DeleteService(s);
    CloseServiceHandle(s);
  }
  // The longest text the file may give still ends in two NULs.
  std::string names;
  while (names.size() < 300) names += "Dependency,";
  // The loop stops at 28 copies of the 11-character name, a 308-character line. The stored list
  // must stay within 258 UTF-16 units (516 bytes) and still end in two NUL units (four zero
  // bytes).
  WriteServiceFile("[AddServices]\r\nDependencies=" + names + "\r\n");
  SC_HANDLE s = langmon::CreateServiceFromFile(scm, FilePath().c_str());
  ASSERT_NE(s, nullptr);
  std::string list = Read(kServiceKey, "DependOnService").bytes;
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list.substr(list.size() - 4), std::string(4, '\0'));
  EXPECT_LE(list.size(), 2u * 258);
  DeleteService(s);
  CloseServiceHandle(s);
  CloseServiceHandle(scm);
}

// Numbers are decimal or 0x/0X hex, read up to the first character that is not a digit: "12ab"
// gives 12, and "0X1f" gives 31. Text with no digits, "" or "0x", still counts as known and gives
// 0. Anything above 32 bits returns false. v starts at 7 and is checked only when the number is
// known.
TEST_F(ParallelServiceTest, NumbersOfTheDescriptionFile) {
  struct Case {
    const char* text;
    bool known;
    DWORD value;
  } cases[] = {
      {"0x1F", true, 31},        {"0X1f", true, 31},         {"12ab", true, 12},      {"abc", true, 0},
      {"", true, 0},             {"0x", true, 0},            {"4294967295", true, 0xFFFFFFFF},
      {"0xFFFFFFFF", true, 0xFFFFFFFF}, {"4294967296", false, 0}, {"12345678901", false, 0},
      {"0x123456789", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    DWORD v = 7;
    EXPECT_EQ(langmon::ParseServiceNumber(c.text, &v), c.known) << c.text;
    if (c.known) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// Each line reads root, type, key, name=value, and root and type names ignore case (hkcu, reg_sz).
// Numeric text becomes a four-byte little-endian number even for REG_BINARY and REG_MULTI_SZ:
// "12ab" is stored as 0C 00 00 00. REG_DWORD_BIG_ENDIAN keeps the bytes 01 02 03 04, and an
// unknown type becomes REG_NONE holding a zero DWORD. Empty or overflowing numbers write nothing,
// and deeper keys are created along the way. The six Parameters lines are there because the call
// fails without all of them.
TEST_F(ParallelServiceTest, RegistryEntriesByTypeAndRoot) {
  lpt_ = OpenDoublePort("USB001");
  const std::string params = "HKLM,REG_DWORD,System\\CurrentControlSet\\Services\\QelPar\\Parameters,";
  const std::string six = params + "BlockSize=1\r\n" + params + "TransferType=1\r\n" + params + "DosDevice=1\r\n" +
                          params + "UseNT35Priority=1\r\n" + params + "BusyTime=1\r\n" + params + "I-Prime=1\r\n";
  WriteServiceFile("[AddReg]\r\n" + six +
                   "HKLM,REG_EXPAND_SZ,Software\\Halvorn\\Test,Expand=%SystemRoot%\\x\r\n"
                   "hkcu,reg_sz,Software\\Halvorn\\Test,Text=abc\r\n"
                   "HKCC,REG_BINARY,Software\\Halvorn\\Test,Binary=0x1F\r\n"
                   "HKLM,REG_MULTI_SZ,Software\\Halvorn\\Test,Multi=12ab\r\n"
                   "HKLM,REG_DWORD_BIG_ENDIAN,Software\\Halvorn\\Test,Big=0x01020304\r\n"
                   "HKLM,REG_WHATEVER,Software\\Halvorn\\Test,None=abc\r\n"
                   "HKLM,REG_DWORD,Software\\Halvorn\\Test,Empty=\r\n"
                   "HKLM,REG_DWORD,Software\\Halvorn\\Test,Huge=4294967296\r\n"
                   "HKLM,REG_DWORD,Software\\Halvorn\\Test\\Deeper\\Still,Deep=5\r\n");
  ASSERT_TRUE(langmon::ApplyRegistryEntries(Monitor()->init, FilePath().c_str()));
  const char* test = "Software\\Halvorn\\Test";
  EXPECT_EQ(Read(test, "Expand").type, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(Read(test, "Expand").bytes, Wide(std::u16string(u"%SystemRoot%\\x\0", 15)));
  EXPECT_EQ(Read(test, "Text", HKEY_CURRENT_USER).bytes, Wide(std::u16string(u"abc\0", 4)));
  EXPECT_EQ(Read(test, "Binary", HKEY_CURRENT_CONFIG).bytes, std::string("\x1F\0\0\0", 4));
  EXPECT_EQ(Read(test, "Multi").type, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(Read(test, "Multi").bytes, std::string("\x0C\0\0\0", 4));
  EXPECT_EQ(Read(test, "Big").bytes, std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(Read(test, "None").type, DWORD(REG_NONE));
  EXPECT_EQ(Read(test, "None").bytes, std::string(4, '\0'));
  EXPECT_EQ(Read(test, "Empty").type, DWORD(-1));
  EXPECT_EQ(Read(test, "Huge").type, DWORD(-1));  // unknown, not cut to a wrong value
  EXPECT_EQ(Dword("Software\\Halvorn\\Test\\Deeper\\Still", "Deep"), 5u);
}

// Each case must fail: a missing or empty AddReg section, an unknown root, a line with too few
// fields (which fails even though a correct I-Prime line follows), or a parameter that is absent.
TEST_F(ParallelServiceTest, ConfigurationFailures) {
  lpt_ = OpenDoublePort("USB001");
  const std::string params = "HKLM,REG_DWORD,System\\CurrentControlSet\\Services\\QelPar\\Parameters,";
  std::string five;
  for (const char* v : {"BlockSize", "TransferType", "DosDevice", "UseNT35Priority", "BusyTime"})
    five += params + v + "=1\r\n";
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"no AddReg section", "[AddServices]\r\nStartType=2\r\n"},
      {"empty AddReg section", "[AddReg]\r\n"},
      {"unknown root", "[AddReg]\r\n" + five + "HKXX,REG_DWORD,Software\\X,I-Prime=1\r\n"},
      {"two commas", "[AddReg]\r\n" + five + "HKLM,REG_DWORD,I-Prime=1\r\n" + params + "I-Prime=1\r\n"},
      {"a parameter missing", "[AddReg]\r\n" + five},
  };
  for (const Case& c : cases) {
    // Parameters is cleared before each case, so values left by an earlier case cannot satisfy the
    // check.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kParameters);
    WriteServiceFile(c.file);
    EXPECT_FALSE(langmon::ApplyRegistryEntries(Monitor()->init, FilePath().c_str())) << c.what;
  }
  // With all six parameters present, both applying the file and CheckParameters succeed.
  WriteServiceFile("[AddReg]\r\n" + five + params + "I-Prime=1\r\n");
  EXPECT_TRUE(langmon::ApplyRegistryEntries(Monitor()->init, FilePath().c_str()));
  EXPECT_TRUE(langmon::CheckParameters(Monitor()->init));
}

}  // namespace
}  // namespace langmon_test
