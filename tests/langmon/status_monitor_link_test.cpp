// The status monitor link over two processes: the hosted monitor and the
// kadu-statusmon program exchange status and warnings through the shared
// block, including a status monitor that dies holding the block's mutex.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kw/hooks_process.h"
#include "kw/hooks_shared.h"
#include "kw/wide.h"
#include "langmon/block_access.h"
#include "langmon/entry_points.h"
#include "tests/langmon/support/job_steps.h"
#include "tests/langmon/support/monitor_fixture.h"

namespace langmon_test {
namespace {

// The port name links the port double, the program's --port option and the shared block, whose
// mapping name ABlockOfAnotherSizeIsNotUsed builds with this name at its end.
constexpr char kPort[] = "USB001";
constexpr char kMonitorKey[] = "SOFTWARE\\Halvorn\\KADU Status Monitor";
// After the status fields the reply carries one more code line; the first test expects exactly
// that number, 10082, as the single entry of the block's warning list.
constexpr char kWarningReply[] =
    "@PJL INFO STATUS\r\nCODE=10081\r\nDISPLAY=\"TONER LOW\"\r\nONLINE=TRUE\r\n10082\r\n\f";

// Runs kadu-statusmon with `args` in this world and returns its output.
std::string RunStatusMon(const std::string& world, const std::string& args, int* exitCode) {
  // The empty KADU_STATUSMON_OPTIONS= before the program keeps options a test exported with setenv
  // out of this direct run. The world path is wrapped in single quotes, so it must not contain one
  // itself.
  std::string cmd = std::string("KADU_STATUSMON_OPTIONS= ") + KADU_STATUSMON + " --world '" + world + "' " + args;
  FILE* f = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (f && std::fgets(buf, sizeof buf, f)) out += buf;
  // A failed popen gives -1 here, and so does a child killed by a signal, because WIFEXITED is
  // false for both.
  int status = f ? pclose(f) : -1;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class StatusMonitorLinkTest : public MonitorTest {
 protected:
  StatusMonitorLinkTest() { scale_ = 1; }  // a real second process takes real time
  // The capability helper writes its file first, and the two extra keys are then added to the same
  // section. StatusMonitorPath names the registry key, and under that key a value named after the
  // printer code K720 holds the program's path.
  void SetUp() override {
    MonitorTest::SetUp();
    kw::hooks::ProcessSpawnsClear();
    Capability cap;
    cap.supportCode = "K720";
    WriteCapabilityFile(kDriver, cap);
    std::string file = std::string(kDriverFolder) + "\\qelkadu.cap";
    WritePrivateProfileStringA("CAP_KADU_Desktop", "StatusMonitorPath", kMonitorKey, file.c_str());
    WritePrivateProfileStringA("CAP_KADU_Desktop", "PrinterCode", "K720", file.c_str());
    std::u16string path = u"Z:" + kw::Widen(KADU_STATUSMON);
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMonitorKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    // The REG_SZ length counts the terminating char16_t, so a 10-character path is stored as 22
    // bytes.
    RegSetValueExW(k, u"K720", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   DWORD((path.size() + 1) * sizeof(char16_t)));
    RegCloseKey(k);
    SetPrinterData(kPrinter, "WarningDispConfirmTime", 10000);
  }
  void TearDown() override {
    // Options set by one test must not reach the program that the next test starts.
    unsetenv("KADU_STATUSMON_OPTIONS");
    MonitorTest::TearDown();
    kw::hooks::SharedObjectsRemoveAll();
  }
  // The double answers the device-ID ioctl and replies to each INFO STATUS query with `reply`. It
  // records written bytes so tests can check whether job data reached the port. The monitor's port
  // is then opened over the double's lower monitor.
  HANDLE OpenWarningPort(const std::string& reply) {
    kw::hooks::PortDoubleDefine(kPort);
    kw::hooks::PortDoubleAnswer(kPort, IOCTL_PAR_QUERY_DEVICE_ID, kDeviceId);
    kw::hooks::PortDoubleReplyTo(kPort, "@PJL INFO STATUS\r\n", reply);
    kw::hooks::PortDoubleRecordBytes(kPort, true);
    HANDLE lowerMonitor;
    MONITOR2* lower = kw::hooks::PortDoubleMonitor(&lowerMonitor);
    return OpenPort(lower, lowerMonitor, kPort);
  }
};

TEST_F(StatusMonitorLinkTest, TheStartedStatusMonitorCancelsAJobWithAConsumableWarning) {
  // The options go into the environment before the port opens, so the program the monitor starts
  // sees --answer cancel.
  setenv("KADU_STATUSMON_OPTIONS", "--port USB001 --answer cancel", 1);
  HANDLE port = OpenWarningPort(kWarningReply);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(StartDoc(M(), port, kPrinter));
  DWORD written = 0;
  // With the answer cancel, the write fails with ERROR_IO_DEVICE, job 1 gets a cancel control, and
  // none of its bytes reach the port.
  EXPECT_FALSE(Write(M(), port, "JOB DATA", &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_DEVICE));
  EXPECT_EQ(kw::hooks::PrinterJobLastControl(kPrinter, 1), DWORD(JOB_CONTROL_CANCEL));
  EXPECT_EQ(kw::hooks::PortDoubleWritten(kPort).find("JOB DATA"), std::string::npos);

  auto spawns = kw::hooks::ProcessSpawns();
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].argv, (std::vector<std::string>{KADU_STATUSMON, "EXEC2LM", "KADU", "Printer"}));
  EXPECT_TRUE(spawns[0].asUser);
  EXPECT_FALSE(spawns[0].inheritHandles);
  // The program answered through the block: the list it was shown, and its mode.
  langmon::SharedStatusBlock copy = Locked([&] { return *Port(port)->block; });
  EXPECT_EQ(copy.warningCount, 1u);
  EXPECT_EQ(copy.warningList[0], 10082u);
  EXPECT_STREQ(copy.warningMode, "PerDoc");
  // For the cancel answer the program leaves 2 in warningAnswer, and warningRequest is back at 0.
  EXPECT_EQ(copy.warningAnswer, 2u);
  EXPECT_EQ(copy.warningRequest, 0u);
  M()->pfnEndDocPort(port);
  M()->pfnClosePort(port);
}

TEST_F(StatusMonitorLinkTest, AnAnswerToPrintLetsTheJobThrough) {
  setenv("KADU_STATUSMON_OPTIONS", "--port USB001 --answer print", 1);
  HANDLE port = OpenWarningPort(kWarningReply);
  ASSERT_TRUE(StartDoc(M(), port, kPrinter));
  EXPECT_TRUE(Write(M(), port, "JOB DATA"));
  EXPECT_NE(kw::hooks::PortDoubleWritten(kPort).find("JOB DATA"), std::string::npos);
  M()->pfnEndDocPort(port);
  M()->pfnClosePort(port);
}

TEST_F(StatusMonitorLinkTest, WithoutALoggedOnUserNoProgramStartsAndTheJobPrints) {
  kw::hooks::SessionSetUserLoggedOn(false);
  HANDLE port = OpenWarningPort(kWarningReply);
  ASSERT_TRUE(StartDoc(M(), port, kPrinter));
  EXPECT_TRUE(Write(M(), port, "JOB DATA"));
  EXPECT_TRUE(kw::hooks::ProcessSpawns().empty());
  M()->pfnEndDocPort(port);
  M()->pfnClosePort(port);
  // The logged-on state is a hook setting that outlasts the test, so it is reset here for later
  // tests.
  kw::hooks::SessionSetUserLoggedOn(true);
}

TEST_F(StatusMonitorLinkTest, TheProgramReadsThePublishedStatusAndSurvivesADeadHolder) {
  HANDLE port = OpenWarningPort(InfoStatus(10001, true));
  ASSERT_TRUE(StartDoc(M(), port, kPrinter));
  ASSERT_TRUE(Write(M(), port, "JOB DATA"));
  M()->pfnEndDocPort(port);
  int code = 0;
  // The port is still open after EndDocPort, so its block still exists for the program to read.
  std::string out = RunStatusMon(world_, "--port USB001 --once --json", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("\"primary\":10001"), std::string::npos) << out;
  EXPECT_NE(out.find("\"deviceId\":\"MFG:Halvorn;CMD:PJL,PCLXL,PCL;"), std::string::npos) << out;

  // A status monitor that ends holding the block's mutex: the monitor takes
  // the abandoned mutex and goes on publishing.
  RunStatusMon(world_, "--port USB001 --hold-mutex-and-exit", &code);
  // The program exits 0 even though it ended while holding the mutex.
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(StartDoc(M(), port, kPrinter, 2));
  EXPECT_TRUE(Write(M(), port, "MORE DATA"));
  out = RunStatusMon(world_, "--port USB001 --once", &code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("USB001: code 10001 (normal), online, job printing"), std::string::npos) << out;
  M()->pfnEndDocPort(port);
  M()->pfnClosePort(port);
  out = RunStatusMon(world_, "--port USB001 --once", &code);
  // Once ClosePort has run no block exists, and the program reports that with exit status 1.
  EXPECT_EQ(code, 1) << out;  // the block went with the port
}

TEST_F(StatusMonitorLinkTest, ABlockOfAnotherSizeIsNotUsed) {
  // This mapping has the name the monitor uses for this port and starts with 1234. The monitor
  // must leave Port()->block null and never write into the mapping.
  HANDLE foreign = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, langmon::kSharedBlockSize,
                                      "Global\\HalvornData_T720_MON_SHEARD_INF_USB001");
  auto* b = static_cast<DWORD*>(MapViewOfFile(foreign, FILE_MAP_WRITE, 0, 0, 0));
  b[0] = 1234;
  HANDLE port = OpenWarningPort(InfoStatus(10001, true));
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(Locked([&] { return Port(port)->block; }), nullptr);
  ASSERT_TRUE(StartDoc(M(), port, kPrinter));
  EXPECT_TRUE(Write(M(), port, "JOB DATA"));
  EXPECT_EQ(b[0], 1234u);
  M()->pfnEndDocPort(port);
  M()->pfnClosePort(port);
  UnmapViewOfFile(b);
  CloseHandle(foreign);
}

}  // namespace
}  // namespace langmon_test
