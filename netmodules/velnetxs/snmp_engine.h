// VELNETXS's SNMP side, over net-snmp. Kept apart from the Windows
// declarations, which cannot meet the C library's socket headers in one file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velnetxs {

struct Variable {
  std::string oid;  // dotted
  uint32_t type;    // ASN.1 type of the value
  std::string value;  // octet strings as sent; numbers as decimal text; OIDs dotted
};

struct Result {
  bool replied = false;
  uint32_t requestId = 0, pduType = 0, errorStatus = 0, errorIndex = 0;
  std::vector<Variable> variables;
};

// Whether text is a dotted numeric OID this client can send.
bool ValidOid(const std::string& oid);

// One agent's session, used by one thread at a time.
class Session {
 public:
  ~Session();
  // A GET of `oids` from `agent` (an address; the session's UDP port is
  // added), one try of `timeoutMs`. False when no session could be opened.
  bool Get(const std::string& agent, const std::vector<std::string>& oids, long timeoutMs, Result* out);
  uint16_t port = 161;
  std::string community = "public";

 private:
  void* handle_ = nullptr;
  std::string peer_;
};

}  // namespace velnetxs
