// Status polls of a network printer per second: the monitor's NetworkStatus
// (the online flag, two status codes and the GET that ends the list: four
// GET requests through the SNMP client module) against net-snmp's agent on
// loopback, whose answers come from a pass script. Without snmpd the
// benchmark says so and skips.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kw/hooks_port_double.h"
#include "kw/hooks_printers.h"
#include "kw/monitor_host.h"
#include "kw/port_monitors.h"
#include "kw/world.h"
#include "langmon/entry_points.h"
#include "langmon/monitor_lock.h"
#include "langmon/network_status.h"
#include "tests/langmon/support/snmp_agent.h"
#include "windows.h"

namespace {

constexpr char kFolder[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
constexpr char kPort[] = "IP_127.0.0.1";

// Shared by every run; a non-empty error makes the benchmark skip with it.
struct Setup {
  langmon_test::SnmpAgent agent;
  kw::MonitorHost* host = nullptr;
  HANDLE port = nullptr;
  std::string error;
};

void MakeFolders(const std::string& path) {
  // The search starts at index 3, past "C:\", so each prefix such as "C:\Windows" and then
  // "C:\Windows\System32" is created in turn; folders that already exist are passed over as the
  // results are not checked.
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  CreateDirectoryA(path.c_str(), nullptr);
}

// Reads the whole host file and writes it into the world's driver folder under the given name,
// replacing any earlier copy.
void CopyIn(const char* from, const char* name) {
  std::ifstream in(from, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string bytes = s.str(), to = std::string(kFolder) + "\\" + name;
  HANDLE f = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(f);
}

Setup* Prepare() {
  // Built once on first use and never freed, so later runs reuse the agent, monitor host and open
  // port.
  static Setup* s = [] {
    auto* s = new Setup;
    std::string tmpl = (std::filesystem::temp_directory_path() / "kadu-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder that becomes the
    // world's root.
    kw::WorldSetRoot(::mkdtemp(tmpl.data()));
    // Without an agent nothing else is set up; the error alone is returned.
    if (!s->agent.Start()) {
      s->error = s->agent.error();
      return s;
    }
    s->agent.Set(langmon::kOidDeviceId, "string", "MFG:Halvorn;CMD:PJL,PCL;MDL:KADU 2630dn;");
    s->agent.Set(langmon::kOidOnlineFlag, "string", "TRUE");
    s->agent.Set(std::string(langmon::kOidStatusPrefix) + "1", "string", "10001");
    s->agent.Set(std::string(langmon::kOidStatusPrefix) + "2", "string", "40021");
    MakeFolders(kFolder);
    std::string cap = std::string(kFolder) + "\\qelkadu.cap";
    // The capability file maps the driver name to the DESKTOP section, which turns status requests
    // on.
    WritePrivateProfileStringA("Capability", "KADU Desktop", "DESKTOP", cap.c_str());
    WritePrivateProfileStringA("DESKTOP", "StatusRequest", "1", cap.c_str());
    CopyIn(KADU_VELNETXT, "VELNETXT.DLL");
    CopyIn(KADU_VELNETXS, "VELNETXS.DLL");
    HKEY h;
    // The agent's port is put in the registry, where the SNMP module can find it instead of a
    // fixed one.
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn\\VELNETXS", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                    nullptr);
    DWORD agentPort = DWORD(s->agent.port());
    RegSetValueExA(h, "AgentPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&agentPort), sizeof agentPort);
    RegCloseKey(h);
    kw::hooks::PrinterSetup p;
    p.name = "KADU Printer";
    p.driverName = "KADU Desktop";
    p.driverPath = std::string(kFolder) + "\\KADU_UM.DLL";
    p.portName = kPort;
    kw::hooks::PrinterInstall(p);
    kw::TcpPortDefine(kPort, kw::TcpPortConfig{});
    s->host = kw::MonitorHostStart(InitializePrintMonitor2);
    // The port double is defined for the same port name and serves as the lower monitor under the
    // language monitor.
    kw::hooks::PortDoubleDefine(kPort);
    HANDLE lowerMonitor;
    MONITOR2* lower = kw::hooks::PortDoubleMonitor(&lowerMonitor);
    s->port = kw::MonitorHostOpenPort(s->host, lower, lowerMonitor, kPort, "KADU Printer");
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"bench"), nullptr, nullptr};
    const MONITOR2* m = kw::MonitorHostTable(s->host);
    // A document is started on the port before polling; a port without an SNMP session is reported
    // separately from one that did not open.
    if (!s->port || !m->pfnStartDocPort(s->port, const_cast<LPWSTR>(u"KADU Printer"), 1, 1,
                                        reinterpret_cast<LPBYTE>(&doc)))
      s->error = "the network port could not be opened";
    else if (static_cast<langmon::PortRecord*>(s->port)->snmpSession <= 0)
      s->error = "no SNMP session (is the machine's network up besides loopback?)";
    return s;
  }();
  return s;
}

void BM_NetworkStatusPoll(benchmark::State& state) {
  Setup* s = Prepare();
  if (!s->error.empty()) {
    state.SkipWithError(s->error.c_str());
    return;
  }
  auto* p = static_cast<langmon::PortRecord*>(s->port);
  for (auto _ : state) {
    // Each poll holds the port's monitor lock around NetworkStatus, so the lock's cost is part of
    // the figure.
    langmon::LockMonitor(p->monitor);
    langmon::Codes c{};
    BOOL ok = langmon::NetworkStatus(p, &c);
    langmon::UnlockMonitor(p->monitor);
    // A zero primary code counts as a failed poll, as does a FALSE return.
    if (!ok || c.primary == 0) {
      state.SkipWithError("a poll failed");
      return;
    }
  }
  state.counters["polls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Each poll is four GET requests, so this rate is four times the poll rate.
  state.counters["GETs/s"] = benchmark::Counter(4.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NetworkStatusPoll)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
