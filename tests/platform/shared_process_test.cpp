// Kernel objects shared between processes, processes, sessions and MS-DOS
// device names. The second process is this test program again, started
// through CreateProcessW with a role in its environment (tests "Child.*").
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kw/hooks_devices.h"
#include "kw/hooks_process.h"
#include "kw/hooks_shared.h"
#include "kw/wide.h"
#include "kw/world.h"
#include "tests/support/world_fixture.h"
#include "windows.h"

namespace {

constexpr char16_t kMutex[] = u"Global\\KwTestShared_Mutex";
constexpr char16_t kBlock[] = u"Global\\KwTestShared_Block";
// Both the parent and the child map this many bytes of the block.
constexpr DWORD kBlockSize = 4096;

// Returns an empty string when KW_CHILD_ROLE is unset, which is how a normal run knows it is not a
// child.
std::string Role() {
  const char* r = std::getenv("KW_CHILD_ROLE");
  return r ? r : "";
}

// The roles a child plays; the outcome goes into the shared block.
TEST(Child, Role) {
  // In a normal run the role is empty and the test is skipped. RunChild starts this program with
  // the role set and a filter that runs only this test.
  std::string role = Role();
  if (role.empty()) GTEST_SKIP() << "run by the tests below as a second process";
  // The block is opened before the role is checked, so each role writes its outcome through it.
  // The parent's fixture created the block.
  HANDLE map = OpenFileMappingW(FILE_MAP_WRITE, FALSE, u"KwTestShared_Block");  // same object without the prefix
  ASSERT_NE(map, nullptr);
  auto* block = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, kBlockSize));
  ASSERT_NE(block, nullptr);
  if (role == "hold-mutex") {
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, kMutex);
    ASSERT_NE(m, nullptr);
    // The parent created the mutex unowned, so the wait takes ownership within one second.
    ASSERT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
    std::strcpy(block, "held");
    // _Exit ends the process at once with exit code 3, which the parent checks. The mutex stays
    // owned by the dead process.
    std::_Exit(3);  // dies holding it
  }
  if (role == "list-fds") {
    int open = 0;
    // Descriptors 0 to 2 are skipped. The count is of open descriptors from 3 up to 255.
    for (int fd = 3; fd < 256; ++fd) open += fcntl(fd, F_GETFD) != -1;
    std::snprintf(block, kBlockSize, "fds=%d", open);
    std::_Exit(0);
  }
}

// Before each test, creates and maps the shared block that children write into. TearDown unmaps
// and closes it, removes all shared objects, and restores the session defaults that tests may
// change.
class SharedProcessTest : public kadu_test::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    kw::hooks::ProcessSpawnsClear();
    // INVALID_HANDLE_VALUE makes this a paging-file mapping. It is named so that the child can
    // open it.
    map_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, kBlock);
    ASSERT_NE(map_, nullptr);
    block_ = static_cast<char*>(MapViewOfFile(map_, FILE_MAP_WRITE, 0, 0, kBlockSize));
  }
  void TearDown() override {
    UnmapViewOfFile(block_);
    CloseHandle(map_);
    kw::hooks::SharedObjectsRemoveAll();
    kw::hooks::SessionSetActiveConsole(1);
    kw::hooks::SessionSetUserLoggedOn(true);
    WorldFixture::TearDown();
  }
  // Runs this program as a child in `role`; its exit code.
  DWORD RunChild(const std::string& role, BOOL inherit = FALSE) {
    // readlink does not terminate the path. It is cut at n, or left empty if readlink fails.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    // The "Z:" prefix turns the host path into a drive path.
    std::u16string app = u"Z:" + kw::Widen(self);
    // "x" fills argv[0], and the filter makes the child run only Child.Role.
    std::u16string cmd = u"x --gtest_filter=Child.Role";
    // The environment block holds two NAME=value strings, each ending in a null, and one more null
    // ends the block. CREATE_UNICODE_ENVIRONMENT marks it as wide. KADU_WORLD hands the child this
    // test's world.
    std::u16string env = u"KW_CHILD_ROLE=" + kw::Widen(role) + u'\0' + u"KADU_WORLD=" + kw::Widen(world_) + u'\0';
    env += u'\0';
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, inherit, CREATE_UNICODE_ENVIRONMENT, env.data(),
                        nullptr, &si, &pi))
      return 0xFFFFFFFF;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    // Once the process has exited, its primary thread handle must be signalled too.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }
  HANDLE map_ = nullptr;
  char* block_ = nullptr;
};

TEST_F(SharedProcessTest, AMutexWhoseOwnerProcessDiesIsAbandoned) {
  HANDLE m = CreateMutexW(nullptr, FALSE, kMutex);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(RunChild("hold-mutex"), 3u);
  EXPECT_STREQ(block_, "held");  // the child wrote through its own view
  // WAIT_ABANDONED still gives ownership to this caller, so the mutex must be released.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  // The abandoned state is reported only once. The next wait gives a normal result.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // usable again, not abandoned twice
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(SharedProcessTest, AChildInheritsNoHandlesUnlessAsked) {
  // The descriptor stays open during both runs. Without inheritance the child must count none from
  // 3 up, and with it at least this one.
  int leaked = open("/dev/null", O_RDONLY);  // no close-on-exec
  ASSERT_GE(leaked, 0);
  EXPECT_EQ(RunChild("list-fds"), 0u);
  EXPECT_STREQ(block_, "fds=0");
  EXPECT_EQ(RunChild("list-fds", TRUE), 0u);
  EXPECT_STRNE(block_, "fds=0");
  close(leaked);
  // Each CreateProcessW is recorded with its inheritHandles flag, in call order.
  auto spawns = kw::hooks::ProcessSpawns();
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_FALSE(spawns[0].inheritHandles);
  EXPECT_TRUE(spawns[1].inheritHandles);
}

TEST_F(SharedProcessTest, NamedMappingsAreOneObjectAcrossNamespacesAndGoWithTheLastHandle) {
  HANDLE again = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"Local\\KwTestShared_Block");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  auto* view = static_cast<char*>(MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  std::strcpy(block_, "same");
  EXPECT_STREQ(view, "same");
  CloseHandle(again);
  EXPECT_STREQ(view, "same");  // a view outlives its handle
  EXPECT_TRUE(UnmapViewOfFile(view));
  // A second unmap of the same view fails.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_WRITE, FALSE, u"KwTestShared_Missing"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  HANDLE fileMapping = CreateFileMappingW(nullptr, nullptr, PAGE_READWRITE, 0, 64, nullptr);
  EXPECT_EQ(fileMapping, nullptr);  // only the paging file backs mappings here

  // Unmapping the last view and closing the last handle removes the object. Both members are
  // nulled so that TearDown's calls get null.
  UnmapViewOfFile(block_);
  block_ = nullptr;
  CloseHandle(map_);
  map_ = nullptr;
  EXPECT_FALSE(kw::hooks::SharedObjectExists("KwTestShared_Block"));
}

TEST(CommandLines, SplitWithTheWindowsRules) {
  // Each case holds a line and its expected arguments after argv[0]. In the C literals, "a\\\\\"b
  // c\" d" is a\\"b c" d: two backslashes before a quote give one, and the quote opens a quoted
  // part. "a\\\"b" is a\"b, which gives a literal quote. A backslash not before a quote stays as
  // it is.
  struct Case {
    const char16_t* line;
    std::vector<std::string> args;  // after argv[0]
  } cases[] = {
      {u"prog a b", {"a", "b"}},
      {u" EXEC2LM KADU Printer", {"EXEC2LM", "KADU", "Printer"}},  // a blank first word: no program name to drop
      {u"prog \"a b\" c", {"a b", "c"}},
      {u"prog a\\\\\"b c\" d", {"a\\b c", "d"}},
      {u"prog a\\\"b", {"a\"b"}},
      {u"prog a\\b", {"a\\b"}},
      {u"prog \"\"", {""}},
  };
  for (const Case& c : cases) {
    kw::hooks::ProcessSpawnsClear();
    std::u16string line = c.line;
    PROCESS_INFORMATION pi{};
    // The program does not exist, so the create fails with ERROR_FILE_NOT_FOUND. The spawn is
    // still recorded with its split argv, and that split is what is checked.
    EXPECT_FALSE(CreateProcessW(u"Z:\\nonexistent\\program", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    auto spawns = kw::hooks::ProcessSpawns();
    ASSERT_EQ(spawns.size(), 1u);
    std::vector<std::string> args(spawns[0].argv.begin() + 1, spawns[0].argv.end());
    EXPECT_EQ(args, c.args) << kw::Narrow(c.line);
  }
}

TEST(Sessions, TokensComeFromTheLoggedOnUserOfTheActiveSession) {
  kw::hooks::SessionSetActiveConsole(2);
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), 2u);
  HANDLE token = nullptr, primary = nullptr;
  // Session 1 is not the active console session here, and its token query fails.
  EXPECT_FALSE(WTSQueryUserToken(1, &token));
  ASSERT_TRUE(WTSQueryUserToken(2, &token));
  // The duplicated primary token is used for CreateProcessAsUserW. The spawn is recorded as run as
  // the user in session 2, even though the program is missing.
  ASSERT_TRUE(DuplicateTokenEx(token, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary));
  kw::hooks::ProcessSpawnsClear();
  std::u16string line = u"prog";
  PROCESS_INFORMATION pi{};
  CreateProcessAsUserW(primary, u"Z:\\nonexistent", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                       &pi);
  auto spawns = kw::hooks::ProcessSpawns();
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_TRUE(spawns[0].asUser);
  EXPECT_EQ(spawns[0].session, 2u);
  CloseHandle(primary);
  CloseHandle(token);
  // With no user logged on, the query fails with ERROR_NO_TOKEN. This TEST has no fixture, so it
  // restores the session state itself.
  kw::hooks::SessionSetUserLoggedOn(false);
  EXPECT_FALSE(WTSQueryUserToken(2, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));
  kw::hooks::SessionSetUserLoggedOn(true);
  kw::hooks::SessionSetActiveConsole(1);
}

TEST(DosDevices, OnlyDefinedNamesAnswer) {
  kw::hooks::DosDevicesClear();
  WCHAR target[260];
  // A name that was never defined fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(QueryDosDeviceW(u"BiLPT1", target, 260), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  kw::hooks::DosDeviceDefine("BiLPT1", "\\Device\\BiParallel0");
  char a[260];
  // The lookup ignores case. The count includes the target's terminator and the final null of the
  // multi-string, hence strlen + 2.
  EXPECT_EQ(QueryDosDeviceA("bilpt1", a, 260), DWORD(std::strlen("\\Device\\BiParallel0") + 2));
  EXPECT_STREQ(a, "\\Device\\BiParallel0");
  // A 5-character buffer is too small, so the call fails with ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(QueryDosDeviceA("BiLPT1", a, 5), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // All three queries are counted under the upper-case name, including the one before the
  // definition and the one that was too small.
  EXPECT_EQ(kw::hooks::DosDeviceQueries("BILPT1"), 3);
  kw::hooks::DosDevicesClear();
}

}  // namespace
