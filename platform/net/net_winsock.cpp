// Winsock names and meanings over the BSD sockets of net_posix.cpp. A SOCKET
// is a handle of the kernel handle table, so leaks show in the handle count;
// errors go to the thread's last error, which is what WSAGetLastError reads.
#include <atomic>
#include <cstring>
#include <mutex>

#include "../kernel/waitable.h"
#include "kw/handle_table.h"
#include "kw/hooks_net.h"
#include "net_posix.h"
#include "win/handle.h"
#include "win/net.h"

namespace kw::net {
namespace {

// Faults injected through the kw::hooks functions at the end of the file. connectError, sendLimit
// and recvError are atomics and are read without the lock. sendBudget, sendError and the interface
// list are read and written under mu, because a send checks the budget and later charges it.
struct Faults {
  std::atomic<int> connectError{0};
  // A nonzero value caps each send at that many bytes; zero means no cap.
  std::atomic<size_t> sendLimit{0};
  std::mutex mu;
  // While sendError is nonzero, this holds the bytes that sends may still pass before every send
  // fails with sendError.
  uint64_t sendBudget = 0;
  int sendError = 0;
  std::atomic<int> recvError{0};
  bool fakeInterfaces = false;  // under mu
  std::vector<kw::hooks::NetInterface> interfaces;
};

// Created on first use and never deleted, so hooks and socket calls made late in process exit
// still find it.
Faults& F() {
  static Faults* f = new Faults;
  return *f;
}

// Count of WSAStartup calls not yet matched by WSACleanup; socket and WSASocketA refuse to create
// sockets while it is zero.
std::atomic<int> g_startups{0};
// Sockets wrapped and not yet closed: raised in Wrap, lowered in CloseSock, read by
// NetOpenSockets.
std::atomic<size_t> g_open{0};

struct Sock {
  int fd;
};

// Close routine given to HandleCreate for Socket handles: it closes the descriptor, frees the Sock
// and lowers the open count.
void CloseSock(void* object) {
  auto* s = static_cast<Sock*>(object);
  PosixClose(s->fd);
  delete s;
  --g_open;
}

// The descriptor behind a SOCKET, or -1 with WSAENOTSOCK.
int Fd(SOCKET s) {
  // HandleGet is asked for kind Socket, so a valid handle of another kind also yields WSAENOTSOCK.
  auto* sock = static_cast<Sock*>(HandleGet(reinterpret_cast<HANDLE>(s), HandleKind::Socket));
  if (!sock) {
    WSASetLastError(WSAENOTSOCK);
    return -1;
  }
  return sock->fd;
}

// Sets the Winsock last error and returns SOCKET_ERROR, so callers can fail with one `return
// Error(code)`.
int Error(int err) {
  WSASetLastError(err);
  return SOCKET_ERROR;
}

// Every descriptor handed to the caller goes through here, which keeps g_open matched with
// CloseSock.
SOCKET Wrap(int fd) {
  ++g_open;
  return reinterpret_cast<SOCKET>(HandleCreate(HandleKind::Socket, new Sock{fd}, CloseSock));
}

// Accepts only an AF_INET sockaddr at least as long as sockaddr_in. Address and port are copied
// still in network byte order.
bool Endpoint4(const sockaddr* name, int namelen, Endpoint* e) {
  if (!name || namelen < int(sizeof(sockaddr_in)) || name->sa_family != AF_INET) return false;
  auto* in = reinterpret_cast<const sockaddr_in*>(name);
  *e = Endpoint{in->sin_addr.s_addr, in->sin_port};
  return true;
}

// A null or too short output buffer is skipped silently, with no error set; on success *namelen
// becomes sizeof(sockaddr_in).
void FillName(Endpoint e, sockaddr* name, int* namelen) {
  if (!name || !namelen || *namelen < int(sizeof(sockaddr_in))) return;
  sockaddr_in in;
  std::memset(&in, 0, sizeof in);
  in.sin_family = AF_INET;
  in.sin_port = e.port;
  in.sin_addr.s_addr = e.addr;
  std::memcpy(name, &in, sizeof in);
  *namelen = sizeof in;
}

// How many bytes a send may pass under the injected faults; -1 when it must fail.
long SendAllowance(long wanted, int* err) {
  Faults& f = F();
  size_t limit = f.sendLimit.load();
  // The per-send cap is applied before the budget, so both combine: with sendLimit 100, a budget
  // of 30 and len 500, the send passes 30 bytes.
  if (limit && size_t(wanted) > limit) wanted = long(limit);
  std::lock_guard<std::mutex> lock(f.mu);
  // No send error armed: the budget is ignored.
  if (f.sendError == 0) return wanted;
  // Budget spent: every send fails with sendError until a hook changes it.
  if (f.sendBudget == 0) {
    *err = f.sendError;
    return -1;
  }
  if (uint64_t(wanted) > f.sendBudget) wanted = long(f.sendBudget);
  return wanted;
}

// Charges the bytes actually sent against the budget, clamped at zero: a budget of 30 with 20 sent
// leaves 10, so the next send may pass at most 10.
void SendDone(long sent) {
  Faults& f = F();
  std::lock_guard<std::mutex> lock(f.mu);
  if (f.sendError != 0) f.sendBudget -= uint64_t(sent) > f.sendBudget ? f.sendBudget : uint64_t(sent);
}

}  // namespace
}  // namespace kw::net

using namespace kw::net;

KW_API int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
  // WSAStartup returns its error code directly instead of setting the last error.
  if (!data) return WSAEFAULT;
  if (LOBYTE(versionRequested) < 1) return WSAVERNOTSUPPORTED;
  std::memset(data, 0, sizeof *data);
  WORD highest = MAKEWORD(2, 2);
  // A request above 2.2 is answered with 2.2, and anything from 1.x up to 2.2 is echoed:
  // MAKEWORD(2,3) has low byte 2 and high byte 3, so it gets 2.2, while MAKEWORD(1,1) gets 1.1.
  data->wVersion = LOBYTE(versionRequested) > 2 || (LOBYTE(versionRequested) == 2 && HIBYTE(versionRequested) > 2)
                       ? highest
                       : versionRequested;
  data->wHighVersion = highest;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  ++g_startups;
  return 0;
}

KW_API int WINAPI WSACleanup(void) {
  int n = g_startups.load();
  // Decrements only while the count is positive; a failed compare_exchange_weak reloads n and the
  // loop retries. If n is zero, nothing changes and WSANOTINITIALISED is reported.
  while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
  }
  if (n <= 0) return Error(WSANOTINITIALISED);
  return 0;
}

// Shares the thread's Win32 last error, so Winsock and Win32 calls overwrite each other's codes.
KW_API int WINAPI WSAGetLastError(void) { return int(GetLastError()); }
KW_API void WINAPI WSASetLastError(int error) { SetLastError(DWORD(error)); }

KW_API int WINAPI closesocket(SOCKET s) {
  // Fd checks that the handle is a socket first, so a handle of another kind fails with
  // WSAENOTSOCK instead of being closed.
  if (Fd(s) < 0) return SOCKET_ERROR;
  CloseHandle(reinterpret_cast<HANDLE>(s));
  return 0;
}

KW_API int WINAPI ioctlsocket(SOCKET s, LONG cmd, ULONG* argp) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  if (!argp) return Error(WSAEFAULT);
  int err = 0;
  // FIONREAD reports the bytes readable now; FIONBIO with a nonzero *argp makes the socket
  // non-blocking. Every other command gets WSAEINVAL.
  if (cmd == FIONREAD) {
    uint32_t n = 0;
    if (PosixAvailable(fd, &n, &err) < 0) return Error(err);
    *argp = n;
    return 0;
  }
  if (cmd == FIONBIO) return PosixSetNonBlocking(fd, *argp != 0, &err) < 0 ? Error(err) : 0;
  return Error(WSAEINVAL);
}

KW_API int WINAPI WSAPoll(LPWSAPOLLFD fds, ULONG count, INT timeout) {
  // The descriptor arrays below hold 1024 entries on the stack, so larger counts are refused up
  // front.
  if (!fds || count == 0 || count > 1024) return Error(WSAEINVAL);
  int pfd[1024];
  short ev[1024], rev[1024];
  for (ULONG i = 0; i < count; ++i) {
    pfd[i] = Fd(fds[i].fd);
    // One entry that is not a socket fails the whole call with WSAENOTSOCK before anything is
    // polled.
    if (pfd[i] < 0) return SOCKET_ERROR;
    ev[i] = fds[i].events;
  }
  // A negative timeout stays -1 and waits for ever.
  int realMs = -1;
  if (timeout >= 0) {
    kw::RecordWait("WSAPoll", "socket", DWORD(timeout));
    auto ns = kw::RealDuration(DWORD(timeout)).count();
    // RealDuration gives nanoseconds, and they are rounded up to whole milliseconds so a nonzero
    // wait never becomes zero: 1500000 ns gives 2 ms. A timeout of 0 stays an immediate check.
    realMs = timeout == 0 ? 0 : int((ns + 999999) / 1000000);
  }
  int err = 0;
  int rc = PosixPoll(pfd, ev, rev, count, realMs, &err);
  if (rc < 0) return Error(err);
  // revents are copied back only when the poll succeeds.
  for (ULONG i = 0; i < count; ++i) fds[i].revents = rev[i];
  return rc;
}

KW_API SOCKET WINAPI WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA info, GROUP group, DWORD) {
  // Protocol info and socket groups are refused; the flags argument is ignored.
  if (info || group) {
    WSASetLastError(WSAEINVAL);
    return INVALID_SOCKET;
  }
  // Only IPv4 UDP is created here; every other combination goes to socket(), which accepts only
  // IPv4 TCP.
  if (af == AF_INET && type == SOCK_DGRAM && (protocol == 0 || protocol == IPPROTO_UDP)) {
    // Repeats the startup check that this path would otherwise skip by not going through socket().
    if (g_startups.load() <= 0) {
      WSASetLastError(WSANOTINITIALISED);
      return INVALID_SOCKET;
    }
    int err = 0;
    int fd = PosixSocketUdp(&err);
    if (fd < 0) {
      WSASetLastError(err);
      return INVALID_SOCKET;
    }
    return Wrap(fd);
  }
  return socket(af, type, protocol);
}

KW_API int WINAPI WSAIoctl(SOCKET s, DWORD code, LPVOID, DWORD, LPVOID out, DWORD outBytes, LPDWORD bytesReturned,
                           LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion) {
  if (Fd(s) < 0) return SOCKET_ERROR;
  // Only a synchronous SIO_GET_INTERFACE_LIST is supported.
  if (overlapped || completion) return Error(WSAEINVAL);
  if (code != SIO_GET_INTERFACE_LIST) return Error(WSAEINVAL);
  std::vector<Interface> list;
  bool fake;
  {
    Faults& f = F();
    std::lock_guard<std::mutex> lock(f.mu);
    fake = f.fakeInterfaces;
    if (fake) {
      for (const kw::hooks::NetInterface& i : f.interfaces) {
        uint32_t addr = htonl(i.addr);
        list.push_back(Interface{addr, i.loopback ? htonl(0xFF000000u) : htonl(0xFFFFFF00u), 0, i.up, i.loopback,
                                 false});
      }
    }
  }
  int err = 0;
  if (!fake && PosixInterfaces(&list, &err) != 0) return Error(err);
  size_t need = list.size() * sizeof(INTERFACE_INFO);
  // For a missing or short buffer the needed byte count is still reported through bytesReturned
  // before WSAEFAULT, so a caller can retry with that size; three interfaces need 3 *
  // sizeof(INTERFACE_INFO).
  if (!out || outBytes < need) {
    if (bytesReturned) *bytesReturned = DWORD(need);
    return Error(WSAEFAULT);
  }
  auto* info = static_cast<INTERFACE_INFO*>(out);
  for (const Interface& i : list) {
    std::memset(info, 0, sizeof *info);
    info->iiFlags = (i.up ? IFF_UP : 0) | (i.loopback ? IFF_LOOPBACK : 0) | (i.canBroadcast ? IFF_BROADCAST : 0);
    // Only family and address are set; the port stays zero from the memset.
    auto fill = [](sockaddr_gen* g, uint32_t a) {
      g->AddressIn.sin_family = AF_INET;
      g->AddressIn.sin_addr.s_addr = a;
    };
    fill(&info->iiAddress, i.addr);
    fill(&info->iiBroadcastAddress, i.broadcast);
    fill(&info->iiNetmask, i.netmask);
    ++info;
  }
  if (bytesReturned) *bytesReturned = DWORD(need);
  return 0;
}

KW_NET_API SOCKET WINAPI socket(int af, int type, int protocol) {
  if (g_startups.load() <= 0) {
    WSASetLastError(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  // A family other than AF_INET gives WSAEAFNOSUPPORT; IPv4 with another type or protocol gives
  // WSAEPROTONOSUPPORT.
  if (af != AF_INET || type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
    WSASetLastError(af != AF_INET ? WSAEAFNOSUPPORT : WSAEPROTONOSUPPORT);
    return INVALID_SOCKET;
  }
  int err = 0;
  int fd = PosixSocket(&err);
  if (fd < 0) {
    WSASetLastError(err);
    return INVALID_SOCKET;
  }
  return Wrap(fd);
}

KW_NET_API int WINAPI connect(SOCKET s, const sockaddr* name, int namelen) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  Endpoint e;
  if (!Endpoint4(name, namelen, &e)) return Error(WSAEFAULT);
  // The address is validated first, so a malformed call reports WSAEFAULT even while a connect
  // failure is injected; an injected error fails the call without touching the descriptor.
  if (int injected = F().connectError.load()) return Error(injected);
  int err = 0;
  return PosixConnect(fd, e, &err) < 0 ? Error(err) : 0;
}

KW_NET_API int WINAPI bind(SOCKET s, const sockaddr* name, int namelen) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  Endpoint e;
  if (!Endpoint4(name, namelen, &e)) return Error(WSAEFAULT);
  int err = 0;
  return PosixBind(fd, e, &err) < 0 ? Error(err) : 0;
}

KW_NET_API int WINAPI listen(SOCKET s, int backlog) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  int err = 0;
  return PosixListen(fd, backlog, &err) < 0 ? Error(err) : 0;
}

KW_NET_API SOCKET WINAPI accept(SOCKET s, sockaddr* addr, int* addrlen) {
  int fd = Fd(s);
  if (fd < 0) return INVALID_SOCKET;
  int err = 0;
  Endpoint from;
  int c = PosixAccept(fd, &from, &err);
  if (c < 0) {
    WSASetLastError(err);
    return INVALID_SOCKET;
  }
  // The peer address is written only if the caller's buffer fits. The accepted descriptor gets a
  // handle of its own.
  FillName(from, addr, addrlen);
  return Wrap(c);
}

KW_NET_API int WINAPI getsockname(SOCKET s, sockaddr* name, int* namelen) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  // Unlike accept, a missing or short buffer is an error here.
  if (!name || !namelen || *namelen < int(sizeof(sockaddr_in))) return Error(WSAEFAULT);
  int err = 0;
  Endpoint at;
  if (PosixLocalName(fd, &at, &err) < 0) return Error(err);
  FillName(at, name, namelen);
  return 0;
}

KW_NET_API int WINAPI send(SOCKET s, const char* buf, int len, int) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return Error(WSAEFAULT);
  int err = 0;
  // The allowance may shorten the send; the caller then sees a partial count, as from a real send
  // that passed fewer bytes. The flags argument is ignored.
  long allowed = SendAllowance(len, &err);
  if (allowed < 0) return Error(err);
  long n = PosixSend(fd, buf, size_t(allowed), &err);
  if (n < 0) return Error(err);
  // Only the bytes PosixSend reports are charged against the budget.
  SendDone(n);
  return int(n);
}

KW_NET_API int WINAPI recv(SOCKET s, char* buf, int len, int flags) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  if (len < 0 || (!buf && len > 0)) return Error(WSAEFAULT);
  if (int injected = F().recvError.load()) return Error(injected);
  int err = 0;
  // All flags other than MSG_PEEK are ignored.
  long n = PosixRecv(fd, buf, size_t(len), (flags & 2) != 0, &err);  // MSG_PEEK is 2
  return n < 0 ? Error(err) : int(n);
}

KW_NET_API int WINAPI shutdown(SOCKET s, int how) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  int err = 0;
  return PosixShutdown(fd, how, &err) < 0 ? Error(err) : 0;
}

KW_NET_API int WINAPI setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  int fd = Fd(s);
  if (fd < 0) return SOCKET_ERROR;
  // Every supported option is read as a DWORD.
  if (!optval || optlen < int(sizeof(DWORD))) return Error(WSAEFAULT);
  DWORD v;
  std::memcpy(&v, optval, sizeof v);
  int err = 0;
  int rc;
  // Timeouts convert the milliseconds through RealDuration; zero stays zero and means no timeout.
  if (level == SOL_SOCKET && (optname == SO_SNDTIMEO || optname == SO_RCVTIMEO))
    rc = PosixSetTimeout(fd, optname == SO_SNDTIMEO, v ? kw::RealDuration(v).count() : 0, &err);
  else if (level == IPPROTO_TCP && optname == TCP_NODELAY)
    rc = PosixSetFlag(fd, 1, v != 0, &err);
  else if (level == SOL_SOCKET && optname == SO_KEEPALIVE)
    rc = PosixSetFlag(fd, 2, v != 0, &err);
  else if (level == SOL_SOCKET && optname == SO_REUSEADDR)
    rc = PosixSetFlag(fd, 3, v != 0, &err);
  else
    return Error(WSAENOPROTOOPT);
  return rc < 0 ? Error(err) : 0;
}

KW_NET_API int WINAPI getaddrinfo(PCSTR node, PCSTR service, const ADDRINFOA* hints, PADDRINFOA* result) {
  // Argument errors are only returned. Resolver failures are also set as the last error. Results
  // are always IPv4 TCP, whatever socket type the hints ask for.
  if (!result || (!node && !service)) return WSAEINVAL;
  *result = nullptr;
  if (hints && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET) return WSAEAFNOSUPPORT;
  std::vector<Endpoint> found;
  int err = 0;
  bool numeric = hints && (hints->ai_flags & AI_NUMERICHOST);
  if (PosixResolve(node, service, numeric, &found, &err) < 0) {
    WSASetLastError(err);
    return err;
  }
  if (found.empty()) {
    WSASetLastError(WSANO_DATA);
    return WSANO_DATA;
  }
  // tail points at the link to fill next, so entries keep the resolver's order and the last
  // ai_next stays null from value-initialisation.
  ADDRINFOA** tail = result;
  for (const Endpoint& e : found) {
    auto* ai = new ADDRINFOA{};
    auto* in = new sockaddr_in{};
    in->sin_family = AF_INET;
    in->sin_port = e.port;
    in->sin_addr.s_addr = e.addr;
    ai->ai_family = AF_INET;
    ai->ai_socktype = SOCK_STREAM;
    ai->ai_protocol = IPPROTO_TCP;
    ai->ai_addrlen = sizeof(sockaddr_in);
    ai->ai_addr = reinterpret_cast<sockaddr*>(in);
    *tail = ai;
    tail = &ai->ai_next;
  }
  return 0;
}

// Walks ai_next and deletes each sockaddr_in and entry that getaddrinfo allocated with new.
KW_NET_API void WINAPI freeaddrinfo(PADDRINFOA info) {
  while (info) {
    PADDRINFOA next = info->ai_next;
    delete reinterpret_cast<sockaddr_in*>(info->ai_addr);
    delete info;
    info = next;
  }
}

KW_NET_API ULONG WINAPI inet_addr(const char* cp) {
  uint32_t a;
  if (!cp || !PosixParseDotted(cp, &a)) return INADDR_NONE;
  return a;
}

// Bytes are swapped unconditionally, which gives network order on a little-endian host:
// htons(0x1234) is 0x3412. The swap is its own inverse, so ntohs and ntohl reuse it.
KW_NET_API USHORT WINAPI htons(USHORT v) { return USHORT((v >> 8) | (v << 8)); }
KW_NET_API USHORT WINAPI ntohs(USHORT v) { return htons(v); }
KW_NET_API ULONG WINAPI htonl(ULONG v) { return __builtin_bswap32(v); }
KW_NET_API ULONG WINAPI ntohl(ULONG v) { return htonl(v); }

namespace kw::hooks {

// A nonzero error makes every later connect fail with it; 0 clears it.
void NetFailConnect(int error) { net::F().connectError = error; }
void NetSendLimit(size_t bytes) { net::F().sendLimit = bytes; }
// Budget and error are set together under mu so SendAllowance never sees one without the other;
// error 0 disarms the budget.
void NetFailSendAfter(uint64_t bytes, int error) {
  net::Faults& f = net::F();
  std::lock_guard<std::mutex> lock(f.mu);
  f.sendBudget = bytes;
  f.sendError = error;
}
void NetFailRecv(int error) { net::F().recvError = error; }
// WSAIoctl reports this list instead of the machine's until NetUseRealInterfaces is called.
void NetSetInterfaces(const std::vector<NetInterface>& list) {
  std::lock_guard<std::mutex> lock(net::F().mu);
  net::F().fakeInterfaces = true;
  net::F().interfaces = list;
}
void NetUseRealInterfaces() {
  std::lock_guard<std::mutex> lock(net::F().mu);
  net::F().fakeInterfaces = false;
  net::F().interfaces.clear();
}
// Turns every injected fault off, including the faked interface list.
void NetResetFaults() {
  NetUseRealInterfaces();
  NetFailConnect(0);
  NetSendLimit(0);
  NetFailSendAfter(0, 0);
  NetFailRecv(0);
}
size_t NetOpenSockets() { return net::g_open.load(); }

}  // namespace kw::hooks
