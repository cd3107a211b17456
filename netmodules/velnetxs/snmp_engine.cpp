// GET requests with net-snmp's single-session interface (one session per
// client thread), SNMP version 1 so that a missing variable comes back as the
// error noSuchName rather than as a value.
#include "netmodules/velnetxs/snmp_engine.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdio>
#include <mutex>

namespace velnetxs {
namespace {

// Bounds the sub-identifiers of one OID: it sizes the stack arrays in ValidOid and Get, and
// ParseOid refuses longer text.
constexpr size_t kMaxSubIds = 128;

std::once_flag g_once;

// Runs once per process, on the first Get of any session; call_once makes other session threads
// calling at the same moment wait until the setup has finished.
void InitOnce() {
  std::call_once(g_once, [] {
    // A library inside a driver reads no configuration and keeps no state on disk.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    // These three flags keep the library from loading or saving its persistent files.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "");
    // Nor does it write to the host program's standard error: OIDs here are numeric, no MIB is needed.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    // The flags are set before init_snmp, which is where the library would otherwise read its
    // configuration.
    init_snmp("velnetxs");
  });
}

// One pass with a virtual '.' after the last character, so the last number is stored by the same
// branch as the others. "1.3.6" gives 1, 3, 6 and length 3. "1..3" fails at the second dot because
// no digit came before it. "1.3." fails at the virtual dot. Signs, spaces and a lone "1" also
// fail.
bool ParseOid(const std::string& text, oid* out, size_t* length) {
  size_t n = 0;
  unsigned long long v = 0;
  bool digit = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : '.';
    if (c >= '0' && c <= '9') {
      v = v * 10 + unsigned(c - '0');
      // Checked after each digit, so v never exceeds 10 * 0xFFFFFFFF + 9 and cannot wrap.
      if (v > 0xFFFFFFFFull) return false;
      digit = true;
    } else if (c == '.' && digit) {
      // Checked before storing, so a 129th component fails instead of writing past out.
      if (n == kMaxSubIds) return false;
      out[n++] = oid(v);
      v = 0;
      digit = false;
    } else {
      return false;
    }
  }
  *length = n;
  return n >= 2;
}

// {1,3,6} gives "1.3.6", and length 0 gives an empty string. Each part holds a dot plus the
// decimal digits of one unsigned long.
std::string Dotted(const oid* name, size_t length) {
  std::string s;
  char part[24];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(part, sizeof part, i ? ".%lu" : "%lu", (unsigned long)name[i]);
    s += part;
  }
  return s;
}

// INTEGER is printed signed and COUNTER, GAUGE and TIMETICKS unsigned. NULL and the three
// exception types give empty text. Every other type copies val_len raw bytes, zero bytes included.
std::string ValueText(const netsnmp_variable_list* v) {
  char text[32];
  switch (v->type) {
    case ASN_INTEGER:
      std::snprintf(text, sizeof text, "%ld", v->val.integer ? *v->val.integer : 0L);
      return text;
    case ASN_COUNTER: case ASN_GAUGE: case ASN_TIMETICKS:
      std::snprintf(text, sizeof text, "%lu", v->val.integer ? (unsigned long)*v->val.integer : 0UL);
      return text;
    case ASN_OBJECT_ID:
      // val_len counts bytes, so dividing it by sizeof(oid) gives the number of sub-identifiers.
      return v->val.objid ? Dotted(v->val.objid, v->val_len / sizeof(oid)) : std::string();
    case ASN_NULL: case SNMP_NOSUCHOBJECT: case SNMP_NOSUCHINSTANCE: case SNMP_ENDOFMIBVIEW:
      return std::string();
    default:
      return v->val.string ? std::string(reinterpret_cast<const char*>(v->val.string), v->val_len) : std::string();
  }
}

}  // namespace

// Uses the same parser as Get, so any text accepted here is really added to the PDU. The parsed
// array is discarded.
bool ValidOid(const std::string& text) {
  oid name[kMaxSubIds];
  size_t n = 0;
  return ParseOid(text, name, &n);
}

Session::~Session() {
  if (handle_) snmp_sess_close(handle_);
}

// The open session is reused while the peer text stays the same. For agent "printer1" on port 161
// the peer is "udp:printer1:161". A different agent closes the session and opens a new one.
bool Session::Get(const std::string& agent, const std::vector<std::string>& oids, long timeoutMs, Result* out) {
  InitOnce();
  std::string peer = "udp:" + agent + ":" + std::to_string(port);
  if (handle_ && peer != peer_) {
    snmp_sess_close(handle_);
    handle_ = nullptr;
  }
  if (!handle_) {
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_1;
    s.peername = const_cast<char*>(peer.c_str());
    s.community = reinterpret_cast<u_char*>(const_cast<char*>(community.c_str()));
    s.community_len = community.size();
    s.retries = 0;
    // net-snmp counts in microseconds: 5000 ms becomes 5,000,000.
    s.timeout = timeoutMs * 1000L;
    handle_ = snmp_sess_open(&s);
    if (!handle_) return false;
    peer_ = peer;
  }
  // Set on every call, since a reused session keeps the time-out it was opened with.
  snmp_sess_session(handle_)->timeout = timeoutMs * 1000L;
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  for (const std::string& text : oids) {
    oid name[kMaxSubIds];
    size_t n = 0;
    // Text that fails to parse is left out of the PDU; it does not fail the request.
    if (ParseOid(text, name, &n)) snmp_add_null_var(pdu, name, n);
  }
  netsnmp_pdu* response = nullptr;
  int status = snmp_sess_synch_response(handle_, pdu, &response);  // frees the request
  *out = Result{};
  if (status == STAT_SUCCESS && response) {
    out->replied = true;
    out->requestId = uint32_t(response->reqid);
    out->pduType = uint32_t(response->command);
    out->errorStatus = uint32_t(response->errstat);
    out->errorIndex = uint32_t(response->errindex);
    for (netsnmp_variable_list* v = response->variables; v; v = v->next_variable)
      out->variables.push_back(Variable{Dotted(v->name, v->name_length), v->type, ValueText(v)});
  }
  // Freed only after its values were copied into the result's strings.
  if (response) snmp_free_pdu(response);
  return true;
}

}  // namespace velnetxs
