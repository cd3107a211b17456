/*
 * Runs net-snmp's snmpd as a child process on a free loopback UDP port. A private temporary folder
 * holds its config, its log, a shell pass script and two files the script reads on each request:
 * values, the OID table, and delay. Start must come first: it makes the folder, writes the script,
 * the current table and an empty delay, spawns the agent, and waits for the log to report
 * readiness. Set, Remove and Delay rewrite those files while the agent runs, so each change
 * applies from the next request. Silence and Resume stop and continue the process by signal, and
 * Stop, also run by the destructor, ends the process and removes the folder.
 */
#include "tests/langmon/support/snmp_agent.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace langmon_test {
namespace {

// snmpd calls the script with -g <oid> for a GET; other calls exit with no output. awk prints the
// oid, type and value of the first matching row, the three lines pass expects, and prints nothing
// when no row matches. A non-empty delay file makes the script sleep first.
constexpr char kPassScript[] =
    "#!/bin/sh\n"
    "# Answers GET requests from the table in ./values: <oid> TAB <type> TAB <value>.\n"
    "dir=$(dirname \"$0\")\n"
    "[ -s \"$dir/delay\" ] && sleep \"$(cat \"$dir/delay\")\"\n"
    "[ \"$1\" = \"-g\" ] || exit 0\n"
    "awk -F '\\t' -v oid=\"$2\" '$1 == oid { print $1; print $2; print $3; exit }' \"$dir/values\"\n";

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A UDP port free on the loopback address at this moment.
int FreeUdpPort() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

std::string FindSnmpd() {
  for (const char* p : {"/usr/sbin/snmpd", "/usr/local/sbin/snmpd", "/sbin/snmpd"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

}  // namespace

SnmpAgent::~SnmpAgent() { Stop(); }

bool SnmpAgent::Start() {
  std::string snmpd = FindSnmpd();
  if (snmpd.empty()) {
    error_ = "snmpd is not installed (Debian package snmpd; scripts/deps.sh installs it)";
    return false;
  }
  char tmpl[] = "/tmp/kadu-snmpd-XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl in place, so afterwards tmpl holds the name of the new
  // folder.
  if (!::mkdtemp(tmpl)) {
    error_ = "no temporary folder for snmpd";
    return false;
  }
  dir_ = tmpl;
  port_ = FreeUdpPort();
  std::string script = dir_ + "/pass.sh";
  WriteFile(script, kPassScript);
  ::chmod(script.c_str(), 0755);
  WriteValues();
  Delay("0");
  std::string conf = std::string("rocommunity public 127.0.0.1\n") + "pass .1.3.6.1.4.1.32473 /bin/sh " + script + "\n" +
                     "pass .1.3.6.1.4.1.11.2.3.9.1.1.7 /bin/sh " + script + "\n";
  WriteFile(dir_ + "/snmpd.conf", conf);
  std::string log = dir_ + "/snmpd.log";
  // -f keeps snmpd in the foreground, so pid_ is the agent itself and Stop can signal it and wait
  // for it. -C skips the default config files. -Lf logs to the file polled below, and -M dir_ with
  // -m "" loads no MIBs.
  std::vector<std::string> args = {snmpd, "-f", "-C", "-c", dir_ + "/snmpd.conf", "-Lf", log, "-M", dir_, "-m", "",
                                   "udp:127.0.0.1:" + std::to_string(port_)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string persistent = "SNMP_PERSISTENT_DIR=" + dir_;
  std::vector<char*> env;
  // Any inherited SNMP_PERSISTENT_DIR is dropped (20 is the length of "SNMP_PERSISTENT_DIR="), and
  // one pointing at the folder is added, so the agent's persistent files stay inside it.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "SNMP_PERSISTENT_DIR=", 20) != 0) env.push_back(*e);
  env.push_back(persistent.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, snmpd.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) {
    error_ = "snmpd could not be started";
    return false;
  }
  pid_ = pid;
  // Ready once it says so in its log.
  for (int i = 0; i < 100; ++i) {
    std::string text = ReadFile(log);
    if (text.find("NET-SNMP version") != std::string::npos) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      error_ = "snmpd ended at start: " + text;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error_ = "snmpd did not report ready within 5 s: " + ReadFile(log);
  Stop();
  return false;
}

void SnmpAgent::Stop() {
  if (pid_ > 0) {
    // A stopped process holds SIGTERM pending until it is continued, so it is continued first;
    // otherwise the blocking waitpid below would not return.
    if (stopped_) ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }
  if (!dir_.empty()) {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
    dir_.clear();
  }
}

void SnmpAgent::WriteValues() { WriteFile(dir_ + "/values", values_); }

void SnmpAgent::Set(const std::string& oid, const std::string& type, const std::string& value) {
  Remove(oid);
  values_ += "." + oid + "\t" + type + "\t" + value + "\n";
  WriteValues();
}

void SnmpAgent::Remove(const std::string& oid) {
  // The key carries the leading dot and the trailing tab, so removing 1.2.3 leaves a row for
  // 1.2.30.
  std::string key = "." + oid + "\t", kept;
  std::istringstream in(values_);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) != 0) kept += line + "\n";
  values_ = kept;
  WriteValues();
}

// "0" is written as an empty file, which the script's -s test treats as no delay.
void SnmpAgent::Delay(const std::string& seconds) { WriteFile(dir_ + "/delay", seconds == "0" ? "" : seconds); }

void SnmpAgent::Silence() {
  if (pid_ > 0 && !stopped_) ::kill(pid_, SIGSTOP);
  stopped_ = true;
}

void SnmpAgent::Resume() {
  if (pid_ > 0 && stopped_) ::kill(pid_, SIGCONT);
  stopped_ = false;
}

}  // namespace langmon_test
