// VELNETXT, the network probe: whether a printer's port is a standard TCP/IP
// port, and the printer's IPv4 address. The port's description is where the
// system keeps it: HKEY_LOCAL_MACHINE\<kTcpPortsKey>\<port name>, "IPAddress"
// or, when that is empty, "HostName" resolved.
#include <cstdio>
#include <cstring>

#include "kw/port_monitors.h"
#include "windows.h"

// Exports the functions under their plain C names, visible from the shared object.
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kText = 260;

// The first port of the printer (a pooled printer lists several, comma-separated).
bool PrinterPort(const char* printer, char* port, size_t chars) {
  HANDLE h = nullptr;
  if (!printer || !OpenPrinterA(const_cast<char*>(printer), &h, nullptr)) return false;
  DWORD need = 0;
  // The first call passes no buffer and only learns the size that level 2 needs. When need stays 0
  // the result is false.
  GetPrinterA(h, 2, nullptr, 0, &need);
  bool ok = false;
  if (need) {
    auto* buf = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, need));
    if (buf && GetPrinterA(h, 2, buf, need, &need)) {
      const char* name = reinterpret_cast<PRINTER_INFO_2A*>(buf)->pPortName;
      if (name && *name) {
        // lstrcpynA truncates and terminates. Cutting at the first comma keeps the first pooled
        // port: "A,B" becomes "A".
        lstrcpynA(port, name, int(chars));
        if (char* comma = std::strchr(port, ',')) *comma = '\0';
        ok = port[0] != '\0';
      }
    }
    HeapFree(GetProcessHeap(), 0, buf);
  }
  ClosePrinter(h);
  return ok;
}

// Builds "<kTcpPortsKey>\<port>" and refuses when it would not fit in 520 bytes with the separator
// and terminator. Only REG_SZ values are accepted.
bool PortText(const char* port, const char* value, char* out, DWORD size) {
  char key[2 * kText];
  lstrcpynA(key, kw::kTcpPortsKey, sizeof key);
  if (std::strlen(key) + 1 + std::strlen(port) >= sizeof key) return false;
  lstrcatA(key, "\\");
  lstrcatA(key, port);
  HKEY h;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  // One byte is held back so a terminator always fits. If the reported length counts the value's
  // own zero, the index lands on that zero or is clamped to size - 1.
  DWORD type = 0, n = size - 1;
  LSTATUS rc = RegQueryValueExA(h, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &n);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  out[n < size ? n : size - 1] = '\0';
  return true;
}

// Only the first IPv4 result is used. Its address bytes are in network order, so b[0] is the first
// dotted part. The function fails when snprintf reports more text than the buffer holds.
bool Resolve(const char* host, char* out, DWORD size) {
  ADDRINFOA hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  PADDRINFOA found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  bool ok = false;
  if (found->ai_addr && found->ai_addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const BYTE* b = reinterpret_cast<const BYTE*>(&in->sin_addr.s_addr);
    int n = std::snprintf(out, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    ok = n > 0 && DWORD(n) < size;
  }
  freeaddrinfo(found);
  return ok;
}

}  // namespace

// Either value being present as REG_SZ makes the port valid, even when the value is empty.
PROBE_EXPORT BOOL WINAPI IsValidPort(const char* printerName) {
  char port[kText], text[kText];
  return PrinterPort(printerName, port, sizeof port) &&
         (PortText(port, "IPAddress", text, sizeof text) || PortText(port, "HostName", text, sizeof text));
}

// A non-empty IPAddress is returned as it stands, without being parsed. Otherwise HostName is
// resolved. The buffer is written only on success.
PROBE_EXPORT BOOL WINAPI GetIPAddress(const char* printerName, char* buffer, DWORD size) {
  char port[kText], text[kText], address[kText];
  if (!buffer || size == 0 || !PrinterPort(printerName, port, sizeof port)) return FALSE;
  if (PortText(port, "IPAddress", text, sizeof text) && text[0])
    lstrcpynA(address, text, sizeof address);
  else if (!PortText(port, "HostName", text, sizeof text) || !text[0] || !Resolve(text, address, sizeof address))
    return FALSE;
  if (std::strlen(address) >= size) return FALSE;
  std::strcpy(buffer, address);
  return TRUE;
}
