// Status of network printers by SNMP: the driver's network modules against a
// real SNMP agent on loopback, and the monitor's handling of the client's
// completions, late ones included.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "kw/hooks_net.h"
#include "kw/port_monitors.h"
#include "langmon/network_status.h"
#include "tests/langmon/support/monitor_fixture.h"
#include "tests/langmon/support/snmp_agent.h"

namespace langmon_test {
namespace {

constexpr char kNetPort[] = "IP_127.0.0.1";
const std::string kFlag = langmon::kOidOnlineFlag;
// StatusOid(2) is kOidStatusPrefix followed by "2"; the agent's entries at indexes 1, 2 and 3 are
// read in that order.
std::string StatusOid(int n) { return langmon::kOidStatusPrefix + std::to_string(n); }
std::string LanguageOid(int n) { return langmon::kOidLanguagePrefix + std::to_string(n); }

// Both sides of the machine's network as the monitor wants them.
void TwoInterfaces() {
  // Loopback plus a second interface whose first flag is true; the last SnmpTest shows that
  // SnmpGet returns 65 when that flag is false.
  kw::hooks::NetSetInterfaces({{0x7F000001, true, true}, {0xC000020A, true, false}});
}

// The ASSERTs here end only this helper, not the calling test; the copy is written with
// CreateFileA under kDriverFolder.
void CopyIn(const char* from, const std::string& name) {
  std::ifstream in(from, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  std::string to = std::string(kDriverFolder) + "\\" + name;
  HANDLE f = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(f);
  ASSERT_EQ(n, bytes.size());
}

// Creates the key when it is missing, then sets a 4-byte REG_DWORD.
void SetDword(const char* key, const char* value, DWORD v) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(h, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(h);
}

class SnmpTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // With no agent the test is skipped here, before any module is copied or any printer
    // installed.
    if (!agent_.Start()) GTEST_SKIP() << "no SNMP agent: " << agent_.error();
    TwoInterfaces();
    CopyIn(KADU_VELNETXT, "VELNETXT.DLL");
    CopyIn(KADU_VELNETXS, "VELNETXS.DLL");
    // AgentPort is set to the port the agent actually listens on.
    SetDword("Software\\Halvorn\\VELNETXS", "AgentPort", DWORD(agent_.port()));
    InstallPrinter(kPrinter, kNetPort);
    kw::TcpPortDefine(kNetPort, kw::TcpPortConfig{});
  }
  void TearDown() override {
    agent_.Stop();
    kw::hooks::NetResetFaults();
    MonitorTest::TearDown();
  }
  HANDLE OpenAndStart() {
    HANDLE h = OpenDoublePort(kNetPort);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(Port(h)->network);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"job"), nullptr, nullptr};
    // A level 1 start with a DOC_INFO_1W that names only the document.
    EXPECT_TRUE(M()->pfnStartDocPort(h, const_cast<LPWSTR>(u"KADU Printer"), 1, 1, reinterpret_cast<LPBYTE>(&doc)));
    return h;
  }
  void Finish(HANDLE h) {
    EXPECT_TRUE(M()->pfnEndDocPort(h));
    EXPECT_TRUE(M()->pfnClosePort(h));
  }
  SnmpAgent agent_;
};

TEST_F(SnmpTest, TheProbeGivesTheAddressOfTheStandardTcpPort) {
  HANDLE h = OpenDoublePort(kNetPort);
  EXPECT_EQ(Port(h)->portType, langmon::kTypeNetwork);
  EXPECT_STREQ(Port(h)->ipAddress, "127.0.0.1");
  EXPECT_STREQ(Port(h)->driverFolder, kDriverFolder);
  EXPECT_FALSE(Port(h)->noStatus);
  EXPECT_TRUE(M()->pfnClosePort(h));
}

TEST_F(SnmpTest, DeviceIdAndStatusCodesAreReadOverSnmp) {
  agent_.Set(langmon::kOidDeviceId, "string", "MFG:Halvorn;CMD:PCL;MDL:KADU 2630dn;");
  agent_.Set(kFlag, "string", "TRUE");
  agent_.Set(StatusOid(1), "string", "40021");
  agent_.Set(StatusOid(2), "integer", "10001");
  agent_.Set(StatusOid(3), "string", "30010");
  HANDLE h = OpenAndStart();
  // PCL alone: a network printer that speaks a page language has PJL status.
  EXPECT_EQ(Port(h)->capabilities, 0x8u | 0x2u);
  EXPECT_TRUE(Port(h)->flags & langmon::kBidiPjl);
  EXPECT_GT(Port(h)->snmpSession, 0);
  EXPECT_STREQ(Port(h)->block->deviceId, "MFG:Halvorn;CMD:PCL;MDL:KADU 2630dn;");

  langmon::Codes c{};
  ASSERT_TRUE(Locked([&] { return langmon::NetworkStatus(Port(h), &c); }));
  // Online with a normal code after the first: the two change places.
  EXPECT_EQ(c.primary, 10001u);
  EXPECT_EQ(c.secondary, 40021u);
  EXPECT_EQ(c.online, 1u);
  const langmon::SharedStatusBlock* b = Port(h)->block;
  // Entries 0 to 2 are primary, secondary and 0, and entries 3 to 5 are the agent's codes as read
  // (40021, 10001, 30010); the count comes to 8.
  EXPECT_EQ(b->statusList[0], 10001u);
  EXPECT_EQ(b->statusList[1], 40021u);
  EXPECT_EQ(b->statusList[2], 0u);
  EXPECT_EQ(b->statusList[3], 40021u);
  EXPECT_EQ(b->statusList[4], 10001u);
  EXPECT_EQ(b->statusList[5], 30010u);
  EXPECT_EQ(b->statusListCount, 3u + 3 + 2);
  EXPECT_EQ(b->online, 1u);

  // Offline: no exchange.
  agent_.Set(kFlag, "string", "false");
  // Lower-case false still reads as offline, and the agent's order, 40021 then 10001, is kept.
  ASSERT_TRUE(Locked([&] { return langmon::NetworkStatus(Port(h), &c); }));
  EXPECT_EQ(c.primary, 40021u);
  EXPECT_EQ(c.secondary, 10001u);
  EXPECT_EQ(c.online, 0u);

  // The status thread's poll makes them the port's codes.
  Locked([&] {
    langmon::PollNetworkStatus(Port(h), TRUE);
    return 0;
  });
  EXPECT_EQ(Port(h)->primary, 40021u);
  EXPECT_EQ(Port(h)->online, 0u);
  Finish(h);
  // Finish must leave no socket open once the session ends.
  EXPECT_EQ(kw::hooks::NetOpenSockets(), 0u);
}

TEST_F(SnmpTest, WithoutADeviceIdTheLanguageListDecides) {
  agent_.Set(LanguageOid(1), "string", "PCLXL");
  agent_.Set(LanguageOid(2), "string", "POSTSCRIPT");
  HANDLE h = OpenAndStart();
  // Without a device ID, PCLXL gives 0x10 and POSTSCRIPT 0x800, and 0x2 is added as for any page
  // language.
  EXPECT_EQ(Port(h)->capabilities, 0x10u | 0x800u | 0x2u);
  // No status codes: the query has no result.
  langmon::Codes c{};
  EXPECT_FALSE(Locked([&] { return langmon::NetworkStatus(Port(h), &c); }));
  Finish(h);
}

TEST_F(SnmpTest, APrinterWithoutPjlGetsNoStatus) {
  agent_.Set(langmon::kOidDeviceId, "string", "MFG:Halvorn;CMD:ESCP;");
  HANDLE h = OpenAndStart();
  // With ESCP alone kBidiPjl stays clear, and a poll leaves primary at kCodeNoAnswer.
  EXPECT_FALSE(Port(h)->flags & langmon::kBidiPjl);
  Locked([&] {
    langmon::PollNetworkStatus(Port(h), TRUE);
    return 0;
  });
  EXPECT_EQ(Port(h)->primary, langmon::kCodeNoAnswer);
  Finish(h);
}

TEST_F(SnmpTest, ASilentAgentTimesOut) {
  agent_.Set(kFlag, "string", "TRUE");
  HANDLE h = OpenAndStart();
  agent_.Silence();
  DWORD start = GetTickCount();
  // SnmpGet waits at least kSnmpWait for the silent agent, then returns 1460 and leaves snmpReply
  // null.
  DWORD error = Locked([&] { return langmon::SnmpGet(Port(h), langmon::kOidOnlineFlag); });
  EXPECT_EQ(error, 1460u);
  EXPECT_GE(GetTickCount() - start, langmon::kSnmpWait);
  EXPECT_EQ(Port(h)->snmpReply, nullptr);
  agent_.Resume();
  Finish(h);
}

TEST_F(SnmpTest, AReplyAfterThePortClosedIsHarmless) {
  agent_.Set(kFlag, "string", "TRUE");
  HANDLE h = OpenAndStart();
  // LateSnmpCompletions counts completions that arrive when no request waits; the delayed answer
  // after Finish must raise it by exactly one.
  LONG late = langmon::LateSnmpCompletions();
  agent_.Delay("1");  // answers long after the monitor gave up waiting
  EXPECT_EQ(Locked([&] { return langmon::SnmpGet(Port(h), langmon::kOidOnlineFlag); }), 1460u);
  Finish(h);  // the client still has the request: it stays loaded and answers later
  // Polls up to 100 times at 50 ms apart, about 5 seconds, for the late answer.
  for (int i = 0; i < 100 && langmon::LateSnmpCompletions() == late; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(langmon::LateSnmpCompletions(), late + 1);
}

TEST_F(SnmpTest, WithoutANetworkBesidesLoopbackNothingIsAsked) {
  agent_.Set(kFlag, "string", "TRUE");
  HANDLE h = OpenAndStart();
  // With the second interface's first flag false, SnmpGet returns 65; restoring both interfaces
  // gives 0 again.
  kw::hooks::NetSetInterfaces({{0x7F000001, true, true}, {0xC000020A, false, false}});
  EXPECT_EQ(Locked([&] { return langmon::SnmpGet(Port(h), langmon::kOidOnlineFlag); }), 65u);
  TwoInterfaces();
  EXPECT_EQ(Locked([&] { return langmon::SnmpGet(Port(h), langmon::kOidOnlineFlag); }), 0u);
  Finish(h);
}

// The client's completions, fed by hand.
class SnmpCompletionTest : public MonitorTest {
 protected:
  void TearDown() override {
    kw::hooks::NetResetFaults();
    MonitorTest::TearDown();
  }
};

// The reply AnswerAtOnce hands back, set by the test before SnmpGet.
langmon::SnmpReply* g_answer = nullptr;
// Used as snmpPost: calls the request's completion at once, on the calling thread, with g_answer,
// and returns 0, which MapPostError maps to 0.
LONG WINAPI AnswerAtOnce(LONG, langmon::SnmpRequest* request) {
  request->completion(request->context, g_answer);
  return 0;
}

TEST_F(SnmpCompletionTest, AReplyForAnotherOidIsIgnoredUntilTheWaitEnds) {
  HANDLE h = OpenDoublePort("USB001");
  TwoInterfaces();
  // This OID is not the online flag's, so the first SnmpGet sees only a foreign reply and times
  // out with 1460.
  char oid[] = "1.3.6.1.4.1.32473.1.1.1.1.2.31.0";
  BYTE value[] = {'T', 'R', 'U', 'E'};
  langmon::SnmpVariable var{oid, 4, 4, value};
  langmon::SnmpReply reply{};
  reply.variableCount = 1;
  reply.variables = &var;
  g_answer = &reply;
  Locked([&] {
    // NetworkStartup, then session 1 and AnswerAtOnce as the post, so no agent is needed.
    langmon::NetworkStartup(Port(h));
    Port(h)->snmpSession = 1;
    Port(h)->snmpPost = AnswerAtOnce;
    return 0;
  });
  DWORD start = GetTickCount();
  EXPECT_EQ(Locked([&] { return langmon::SnmpGet(Port(h), langmon::kOidOnlineFlag); }), 1460u);
  EXPECT_GE(GetTickCount() - start, langmon::kSnmpWait);
  // The OID asked for, in either case: taken, its value read.
  std::strcpy(oid, "1.3.6.1.4.1.32473.1.1.1.1.2.30.0");
  EXPECT_EQ(Locked([&] { return langmon::SnmpGet(Port(h), langmon::kOidOnlineFlag); }), 0u);
  // SnmpValue copies the taken reply's value as a terminated string, so 40 bytes hold TRUE.
  char text[40];
  EXPECT_TRUE(Locked([&] { return langmon::SnmpValue(Port(h), langmon::kOidOnlineFlag, text, sizeof text); }));
  EXPECT_STREQ(text, "TRUE");
  EXPECT_FALSE(Locked([&] { return langmon::SnmpValue(Port(h), langmon::kOidOnlineFlag, text, 4); }));  // no room
  // An SNMP error ends the request with its mapped error.
  reply.header.errorStatus = 2;
  EXPECT_EQ(Locked([&] { return langmon::SnmpGet(Port(h), langmon::kOidOnlineFlag); }), 1343u);
  Locked([&] {
    Port(h)->snmpSession = 0;
    Port(h)->snmpPost = nullptr;
    return 0;
  });
  EXPECT_TRUE(M()->pfnClosePort(h));
}

TEST_F(SnmpCompletionTest, ACompletionNobodyWaitsForTouchesNothing) {
  LONG late = langmon::LateSnmpCompletions();
  // Contexts that no request was posted with, once with a null reply and once with an empty one;
  // each is only counted as late.
  langmon::SnmpDone(reinterpret_cast<void*>(uintptr_t(0x7FFFFFFF)), nullptr);
  langmon::SnmpReply empty{};
  langmon::SnmpDone(reinterpret_cast<void*>(uintptr_t(0x7FFFFFFE)), &empty);
  EXPECT_EQ(langmon::LateSnmpCompletions(), late + 2);
}

TEST_F(SnmpCompletionTest, RepliesAreCopiedIntoOneBlock) {
  char oid[] = "1.2.3";
  BYTE value[] = {1, 2, 3};
  langmon::SnmpVariable vars[2] = {{oid, 4, 3, value}, {nullptr, 5, 0, nullptr}};
  langmon::SnmpReply reply{};
  reply.header.errorStatus = 7;
  reply.variableCount = 2;
  reply.variables = vars;
  // The copy is one heap block: the variable array starts right after the SnmpReply header, a null
  // OID becomes an empty string and the error status is kept, so a single HeapFree frees it all.
  langmon::SnmpReply* copy = langmon::CopySnmpReply(&reply);
  ASSERT_NE(copy, nullptr);
  auto* begin = reinterpret_cast<BYTE*>(copy);
  EXPECT_EQ(reinterpret_cast<BYTE*>(copy->variables), begin + sizeof(langmon::SnmpReply));
  EXPECT_STREQ(copy->variables[0].oid, "1.2.3");
  EXPECT_EQ(std::memcmp(copy->variables[0].value, value, 3), 0);
  EXPECT_STREQ(copy->variables[1].oid, "");
  EXPECT_EQ(copy->header.errorStatus, 7u);
  HeapFree(GetProcessHeap(), 0, copy);
  vars[0].length = 0x7FFFFFFF;  // not believed
  EXPECT_EQ(langmon::CopySnmpReply(&reply), nullptr);
}

TEST(SnmpErrors, PostResultsAndErrorStatusesMapToWindowsErrors) {
  struct Case {
    LONG value;
    DWORD error;
  };
  // Post results 0, 1 and 3 map to 0 and 2 to 1; the negative results map to 54, 87, 110, 8 or 6
  // as listed, and -9 or 4 give 1.
  for (Case c : {Case{0, 0}, {1, 0}, {3, 0}, {2, 1}, {-1, 54}, {-8, 54}, {-5, 87}, {-6, 87}, {-7, 87}, {-4, 110},
                 {-3, 8}, {-2, 6}, {-9, 1}, {4, 1}})
    EXPECT_EQ(langmon::MapPostError(c.value), c.error) << c.value;
  // SNMP error statuses 0 to 8 each map to the error listed, 18 gives 87 as 3 and 8 do, and 19
  // gives 1.
  for (Case c : {Case{0, 0}, {1, 122}, {2, 1343}, {3, 87}, {4, 29}, {5, 1}, {6, 5}, {7, 1804}, {8, 87}, {18, 87},
                 {19, 1}})
    EXPECT_EQ(langmon::MapSnmpErrorStatus(DWORD(c.value)), c.error) << c.value;
}

}  // namespace
}  // namespace langmon_test
