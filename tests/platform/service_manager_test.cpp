// The service control manager: configurations in the registry, running
// state decided by the test's start hook.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kw/hooks_service.h"
#include "tests/support/world_fixture.h"
#include "windows.h"

namespace {

// Resets the service table around each test and holds one manager handle opened with full access.
// TearDown closes that handle before resetting.
class ServiceTest : public kadu_test::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    kw::hooks::ServicesReset();
    scm_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(scm_, nullptr);
  }
  void TearDown() override {
    CloseServiceHandle(scm_);
    kw::hooks::ServicesReset();
    WorldFixture::TearDown();
  }
  // Always creates the same service name, so a second call collides. The default dependency list
  // is double-null-terminated with two names.
  SC_HANDLE Create(LPDWORD tag = nullptr, LPCWSTR deps = u"Parport\0Parallel arbitrator\0") {
    return CreateServiceW(scm_, u"QelTest", u"QelTest", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                          SERVICE_ERROR_NORMAL, u"System32\\drivers\\qeltest.sys", u"Extended base", tag, deps,
                          nullptr, nullptr);
  }
  // Reads one value of the QelTest service key into a zero-initialised T of sizeof(T) bytes. If
  // the key is missing, it returns that zero value with type 0. The optional outputs give the
  // value's type and its size in bytes.
  template <typename T>
  T Value(const char16_t* name, DWORD* type = nullptr, DWORD* size = nullptr) {
    HKEY k;
    T v{};
    // n starts as the capacity of v, and the query overwrites it with the bytes written.
    DWORD t = 0, n = sizeof v;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Services\\QelTest", 0, KEY_READ, &k) == 0) {
      RegQueryValueExW(k, name, nullptr, &t, reinterpret_cast<BYTE*>(&v), &n);
      RegCloseKey(k);
    }
    if (type) *type = t;
    if (size) *size = n;
    return v;
  }
  SC_HANDLE scm_ = nullptr;
};

TEST_F(ServiceTest, ACreatedServiceIsItsRegistryKey) {
  DWORD tag = 0;
  SC_HANDLE s = Create(&tag);
  ASSERT_NE(s, nullptr);
  // This first tagged service gets tag 1, and the registry's Tag value must match it.
  EXPECT_EQ(tag, 1u);
  EXPECT_EQ(Value<DWORD>(u"Type"), DWORD(SERVICE_KERNEL_DRIVER));
  EXPECT_EQ(Value<DWORD>(u"Start"), DWORD(SERVICE_AUTO_START));
  EXPECT_EQ(Value<DWORD>(u"Tag"), 1u);
  DWORD type = 0, size = 0;
  auto deps = Value<std::array<char16_t, 64>>(u"DependOnService", &type, &size);
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  // The expected value has 29 characters: "Parport" (7+1) + "Parallel arbitrator" (19+1) + the
  // final terminator (1).
  std::u16string expected(u"Parport\0Parallel arbitrator\0\0", 29);
  EXPECT_EQ(std::u16string(deps.data(), size / 2), expected);
  // A second create with the same name fails with ERROR_SERVICE_EXISTS and leaves the first
  // service as it was.
  EXPECT_EQ(Create(), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_EXISTS));

  // SERVICE_NO_CHANGE keeps the type and the error control, and the null pointers keep the
  // strings. Only Start changes, as the two reads below check.
  EXPECT_TRUE(ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(Value<DWORD>(u"Start"), DWORD(SERVICE_DEMAND_START));
  EXPECT_EQ(Value<DWORD>(u"Type"), DWORD(SERVICE_KERNEL_DRIVER));
  CloseServiceHandle(s);
}

TEST_F(ServiceTest, StartsAsTheHookSaysStopsAndIsDeleted) {
  SC_HANDLE s = Create();
  SERVICE_STATUS st;
  ASSERT_TRUE(QueryServiceStatus(s, &st));
  EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));  // no driver runs here without a hook
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));

  std::string started;
  // The hook receives the service name. pendingQueries = 2 makes the next two status queries
  // report START_PENDING and the third report RUNNING.
  kw::hooks::ServiceSetStartHook([&](const std::string& name) {
    started = name;
    kw::hooks::ServiceStart r;
    r.pendingQueries = 2;
    return r;
  });
  ASSERT_TRUE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(started, "QelTest");
  DWORD states[3];
  for (DWORD& state : states) {
    QueryServiceStatus(s, &st);
    state = st.dwCurrentState;
  }
  EXPECT_EQ(states[0], DWORD(SERVICE_START_PENDING));
  EXPECT_EQ(states[1], DWORD(SERVICE_START_PENDING));
  EXPECT_EQ(states[2], DWORD(SERVICE_RUNNING));
  // Starting again while the service runs fails with ERROR_SERVICE_ALREADY_RUNNING.
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_ALREADY_RUNNING));

  // The stop is reported as already finished in the returned status. A second stop then fails
  // because the service is not active.
  ASSERT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(st.dwCurrentState, DWORD(SERVICE_STOPPED));
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_NOT_ACTIVE));
  // Deletion is counted by the hook. The open handle then fails status queries, and once it is
  // closed the service can no longer be opened.
  ASSERT_TRUE(DeleteService(s));
  EXPECT_EQ(kw::hooks::ServiceDeletes("QelTest"), 1);
  EXPECT_FALSE(QueryServiceStatus(s, &st));
  CloseServiceHandle(s);
  EXPECT_EQ(OpenServiceW(scm_, u"QelTest", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DOES_NOT_EXIST));
}

TEST_F(ServiceTest, AFailedOrDisabledStartLeavesItStopped) {
  SC_HANDLE s = Create();
  kw::hooks::ServiceSetStartHook([](const std::string&) {
    kw::hooks::ServiceStart r;
    // A hook that returns an error makes StartServiceW fail with that error and leaves the state
    // STOPPED.
    r.error = ERROR_FILE_NOT_FOUND;
    return r;
  });
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(kw::hooks::ServiceState("QelTest"), DWORD(SERVICE_STOPPED));
  // Once the service is disabled, the start fails with ERROR_SERVICE_DISABLED rather than the
  // hook's ERROR_FILE_NOT_FOUND. So the disabled check comes before the hook is asked.
  ChangeServiceConfigW(s, SERVICE_NO_CHANGE, SERVICE_DISABLED, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr);
  EXPECT_FALSE(StartServiceW(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SERVICE_DISABLED));
  CloseServiceHandle(s);
}

}  // namespace
