/*
 * Tests the socket layer over real loopback connections, together with the kw::hooks fault
 * injections. The hooks cut sends short, fail sends and connects, replace the interface list and
 * count open sockets. The Net fixture starts Winsock 2.0, clears all faults and opens a listening
 * socket on a port the system picks. Connect then returns a client socket and its accepted server
 * end. TearDown clears faults again before closing the listener and calling WSACleanup.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kw/hooks_net.h"
#include "windows.h"

namespace {

class Net : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &wsa_), 0);
    kw::hooks::NetResetFaults();
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener_, INVALID_SOCKET);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    // With port 0 in the address, the system picks a free port, which getsockname then reads back
    // into port_.
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener_, 4), 0);
    int len = sizeof at;
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &len), 0);
    port_ = ntohs(at.sin_port);
  }
  void TearDown() override {
    kw::hooks::NetResetFaults();
    closesocket(listener_);
    WSACleanup();
  }
  // A connected pair: the client end and the accepted end.
  void Connect(SOCKET* client, SOCKET* server) {
    *client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(*client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    *server = accept(listener_, nullptr, nullptr);
    ASSERT_NE(*server, INVALID_SOCKET);
  }
  WSADATA wsa_;
  SOCKET listener_ = INVALID_SOCKET;
  USHORT port_ = 0;
};

}  // namespace

TEST_F(Net, StartupReportsVersion) {
  EXPECT_EQ(wsa_.wVersion, MAKEWORD(2, 0));
  // The test asks for version 2.0, and the highest version reported is 2.2.
  EXPECT_EQ(wsa_.wHighVersion, MAKEWORD(2, 2));
}

TEST_F(Net, BytesTravelAndAvailabilityIsReported) {
  SOCKET c, s;
  Connect(&c, &s);
  EXPECT_EQ(send(c, "@PJL INFO STATUS\r\n", 18, 0), 18);
  WSAPOLLFD p{s, POLLRDNORM, 0};
  // Waits up to 2000 ms for the 18 bytes to reach the server end.
  EXPECT_EQ(WSAPoll(&p, 1, 2000), 1);
  EXPECT_TRUE(p.revents & POLLRDNORM);
  ULONG avail = 0;
  EXPECT_EQ(ioctlsocket(s, FIONREAD, &avail), 0);
  EXPECT_EQ(avail, 18u);
  char buf[32] = {};
  EXPECT_EQ(recv(s, buf, sizeof buf, 0), 18);
  EXPECT_EQ(std::string(buf, 18), "@PJL INFO STATUS\r\n");
  p.revents = 0;
  // A zero timeout polls without waiting. Nothing is left to read.
  EXPECT_EQ(WSAPoll(&p, 1, 0), 0);  // nothing more
  EXPECT_EQ(shutdown(c, SD_SEND), 0);
  // After the client shuts down its sending side, recv returns 0.
  EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);  // orderly end
  closesocket(c);
  closesocket(s);
}

TEST_F(Net, InjectedPartialAndFailingSends) {
  SOCKET c, s;
  Connect(&c, &s);
  // Each send is capped at 3 bytes, so only "abc" goes out.
  kw::hooks::NetSendLimit(3);
  EXPECT_EQ(send(c, "abcdef", 6, 0), 3);
  kw::hooks::NetSendLimit(0);
  // The next 2 bytes go through and the send after them fails, so "de" arrives and "f" is refused
  // with the injected error.
  kw::hooks::NetFailSendAfter(2, WSAECONNRESET);
  EXPECT_EQ(send(c, "def", 3, 0), 2);
  EXPECT_EQ(send(c, "f", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  kw::hooks::NetResetFaults();
  char buf[8];
  int got = 0;
  while (got < 5) got += recv(s, buf + got, sizeof buf - got, 0);
  EXPECT_EQ(std::string(buf, 5), "abcde");
  closesocket(c);
  closesocket(s);
}

TEST_F(Net, RefusedAndInjectedConnectErrors) {
  // With the listener closed, a connect to its port is refused. The handle is marked invalid after
  // closing.
  closesocket(listener_);
  listener_ = INVALID_SOCKET;
  SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port_);
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  // The injected error replaces the connect outcome, even though the real attempt would also fail.
  kw::hooks::NetFailConnect(WSAETIMEDOUT);
  EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  closesocket(c);
  // A second close of the same handle is rejected.
  EXPECT_EQ(closesocket(c), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(Net, ResolvesNamesAndDottedAddresses) {
  EXPECT_EQ(inet_addr("127.0.0.1"), htonl(INADDR_LOOPBACK));
  // A string that is not a dotted address yields INADDR_NONE.
  EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
  ADDRINFOA hints{};
  hints.ai_family = AF_INET;
  PADDRINFOA res = nullptr;
  ASSERT_EQ(getaddrinfo("localhost", "9100", &hints, &res), 0);
  ASSERT_NE(res, nullptr);
  auto* in = reinterpret_cast<sockaddr_in*>(res->ai_addr);
  EXPECT_EQ(ntohs(in->sin_port), 9100);
  // The first byte of the resolved localhost address is 127.
  EXPECT_EQ(in->sin_addr.S_un.S_un_b.s_b1, 127);
  freeaddrinfo(res);
}

TEST_F(Net, ReceiveTimeoutFollowsTheClock) {
  SOCKET c, s;
  Connect(&c, &s);
  DWORD ms = 50;
  // SO_RCVTIMEO takes a DWORD of milliseconds. Nothing is sent, so recv fails after 50 ms.
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms), 0);
  char b;
  EXPECT_EQ(recv(s, &b, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  size_t open = kw::hooks::NetOpenSockets();
  closesocket(c);
  closesocket(s);
  // Closing the pair lowers the open-socket count by exactly two.
  EXPECT_EQ(kw::hooks::NetOpenSockets(), open - 2);
}

TEST_F(Net, InterfaceListOfAUdpSocket) {
  SOCKET s = WSASocketA(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  INTERFACE_INFO list[20];
  DWORD got = 0;
  ASSERT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list, &got, nullptr, nullptr), 0);
  // The byte count returned is a whole number of entries.
  ASSERT_EQ(got % sizeof(INTERFACE_INFO), 0u);
  bool loopback = false;
  for (DWORD i = 0; i < got / sizeof(INTERFACE_INFO); ++i)
    if ((list[i].iiFlags & IFF_LOOPBACK) && list[i].iiAddress.AddressIn.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
      loopback = true;
  EXPECT_TRUE(loopback);

  // Replaces the real list with two entries given in host byte order. The test expects the first
  // entry's two flags to appear as IFF_UP | IFF_LOOPBACK and the second's as no flags.
  kw::hooks::NetSetInterfaces({{0x7F000001, true, true}, {0xC0000202, false, false}});
  ASSERT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list, &got, nullptr, nullptr), 0);
  ASSERT_EQ(got, 2 * sizeof(INTERFACE_INFO));
  EXPECT_EQ(list[0].iiFlags, DWORD(IFF_UP | IFF_LOOPBACK));
  EXPECT_EQ(list[1].iiFlags, 0u);
  // The address comes back in network byte order.
  EXPECT_EQ(list[1].iiAddress.AddressIn.sin_addr.s_addr, htonl(0xC0000202));
  // Too small a buffer: the size needed.
  EXPECT_EQ(WSAIoctl(s, SIO_GET_INTERFACE_LIST, nullptr, 0, list, sizeof list[0], &got, nullptr, nullptr),
            SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  // The call fails with WSAEFAULT and still sets got to the size needed.
  EXPECT_EQ(got, 2 * sizeof(INTERFACE_INFO));
  kw::hooks::NetUseRealInterfaces();
  // An unknown control code fails.
  EXPECT_EQ(WSAIoctl(s, 0x12345678, nullptr, 0, list, sizeof list, &got, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(closesocket(s), 0);
}
