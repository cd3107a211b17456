// net-snmp's agent (snmpd) on a loopback UDP port, started and stopped by a
// test, serving the printer's OIDs through a pass script from a table the
// test fills. Tests skip, saying why, when snmpd cannot be started.
#pragma once
#include <string>

namespace langmon_test {

class SnmpAgent {
 public:
  ~SnmpAgent();
  // False (with the reason in error()) when no agent could be started.
  bool Start();
  void Stop();
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // A value the agent answers for `oid` (dotted, without a leading dot);
  // type is the pass script's: "string", "integer", ...
  void Set(const std::string& oid, const std::string& type, const std::string& value);
  void Remove(const std::string& oid);
  // Seconds (may be fractional) the agent waits before each answer; 0: none.
  void Delay(const std::string& seconds);
  // A silent agent receives and never answers, until Resume.
  void Silence();
  void Resume();

 private:
  void WriteValues();
  std::string dir_, error_;
  int pid_ = 0, port_ = 0;
  bool stopped_ = false;
  std::string values_;  // lines "<.oid>\t<type>\t<value>"
};

}  // namespace langmon_test
