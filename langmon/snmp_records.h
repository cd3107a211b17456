// The records the monitor and the driver's SNMP client module ("VELNETXS.DLL")
// exchange: a GET request handed to QelSnmpc_PostSnmpMessage and the reply
// handed to the request's completion function. Fields in the order of the
// 32-bit layout; pointers take their natural width on this platform.
#pragma once
#include <cstddef>

#include "windows.h"

namespace langmon {

constexpr DWORD kSnmpGetRequest = 160;
constexpr DWORD kAsnNull = 5;
constexpr DWORD kSnmpReplyHeaderBytes = 64;

// One variable: of a request (value type ASN.1 NULL, no value) or of a reply.
struct SnmpVariable {
  char* oid;     // dotted text, terminated
  DWORD type;    // ASN.1 type of the value ("the second field")
  DWORD length;  // value bytes
  BYTE* value;
};

struct SnmpReply;
typedef void(WINAPI* SnmpCompletion)(void* context, SnmpReply* reply);

struct SnmpRequest {
  char* agent;  // the agent's address as text
  DWORD reserved1;
  DWORD pduType;  // 160: GetRequest
  DWORD reserved2[2];
  DWORD timeout;  // ms
  DWORD secondTime;
  DWORD thirdTime;
  DWORD reserved3[4];
  DWORD variableCount;
  SnmpVariable* variables;
  SnmpCompletion completion;
  void* context;
};

// The 64 header bytes of a reply.
struct SnmpReplyHeader {
  DWORD requestId;
  DWORD pduType;      // 162: GetResponse
  DWORD errorStatus;  // SNMP error-status, 0 noError
  DWORD errorIndex;
  BYTE reserved[48];
};

struct SnmpReply {
  SnmpReplyHeader header;
  DWORD variableCount;
  SnmpVariable* variables;
};

static_assert(sizeof(SnmpVariable) == 24);
static_assert(offsetof(SnmpVariable, type) == 8);
static_assert(offsetof(SnmpVariable, length) == 12);
static_assert(offsetof(SnmpVariable, value) == 16);
static_assert(offsetof(SnmpRequest, reserved1) == 8);
static_assert(offsetof(SnmpRequest, pduType) == 12);
static_assert(offsetof(SnmpRequest, timeout) == 24);
static_assert(offsetof(SnmpRequest, secondTime) == 28);
static_assert(offsetof(SnmpRequest, thirdTime) == 32);
static_assert(offsetof(SnmpRequest, variableCount) == 52);
static_assert(offsetof(SnmpRequest, variables) == 56);
static_assert(offsetof(SnmpRequest, completion) == 64);
static_assert(offsetof(SnmpRequest, context) == 72);
static_assert(sizeof(SnmpRequest) == 80);
static_assert(sizeof(SnmpReplyHeader) == kSnmpReplyHeaderBytes);
static_assert(offsetof(SnmpReplyHeader, errorStatus) == 8);
static_assert(offsetof(SnmpReply, variableCount) == 64);
static_assert(offsetof(SnmpReply, variables) == 72);
static_assert(sizeof(SnmpReply) == 80);

// The exports of the two network modules.
typedef BOOL(WINAPI* IsValidPortFn)(const char* printerName);
typedef BOOL(WINAPI* GetIPAddressFn)(const char* printerName, char* buffer, DWORD size);
typedef LONG(WINAPI* SnmpOpenPortFn)(DWORD mode, DWORD flags);
typedef LONG(WINAPI* SnmpPostFn)(LONG session, SnmpRequest* request);
typedef BOOL(WINAPI* SnmpClosePortFn)(LONG session);

}  // namespace langmon
