// Processes over posix_spawn, the console session and user tokens. A process
// handle is a waitable object signalled when the child ends; a reaper thread
// per child collects its exit code. The child gets the world of its parent
// (KADU_WORLD) unless its environment block says otherwise.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "kw/hooks_process.h"
#include "kw/wide.h"
#include "kw/world.h"
#include "waitable.h"
#include "win/process.h"
#include "win/thread.h"

// Read when no environment block is given, and by CreateEnvironmentBlock to copy the caller's
// environment.
extern char** environ;

namespace kw {
namespace {

// Shared by the Start path, the session and token calls and the hooks; every field is read and
// written under mu. failStarts, when nonzero, is the error each start fails with. spawns records
// each start that gets past argument checks, the failed ones included.
struct ProcessState {
  std::mutex mu;
  DWORD session = 1;
  bool loggedOn = true;
  DWORD failStarts = 0;
  std::vector<hooks::SpawnRecord> spawns;
};

// Allocated once and never deleted, so it stays usable while static objects are being destroyed.
ProcessState& P() {
  static ProcessState* p = new ProcessState;
  return *p;
}

// A token: the session whose user it stands for.
struct Token {
  // Copied into the spawn record's session by Start, and into each duplicate by DuplicateTokenEx.
  DWORD session;
};

void CloseToken(void* object) { delete static_cast<Token*>(object); }

// Each call makes a new Token owned by its handle; CloseToken is the close routine passed to
// HandleCreate and frees it.
HANDLE NewToken(DWORD session) { return HandleCreate(HandleKind::Token, new Token{session}, CloseToken); }

// The command line split as the C runtime of a Windows program splits it:
// blanks separate, quotes group, 2n backslashes before a quote give n and the
// quote toggles, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::u16string& line) {
  std::vector<std::string> out;
  std::u16string cur;
  bool quoted = false, any = false;
  size_t i = 0;
  // Example: the line x\\\"y gives one argument x\"y (three backslashes give one and a literal
  // quote), while x\\"y z" gives x\y z (two backslashes give one, and the quote toggles quoting so
  // the blank is kept).
  while (i < line.size()) {
    char16_t c = line[i];
    if (c == u'\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == u'\\') ++n, ++i;
      // The quote is consumed here only when the backslash count is odd; for an even count it is
      // left for the next pass, which toggles quoting.
      if (i < line.size() && line[i] == u'"') {
        cur.append(n / 2, u'\\');
        if (n % 2) {
          cur += u'"';
          ++i;
        }
      } else {
        cur.append(n, u'\\');
      }
      // Set so that an argument made only of backslashes is still emitted.
      any = true;
      continue;
    }
    if (c == u'"') {
      quoted = !quoted;
      // Marks the word as present, so "" on its own yields one empty argument.
      any = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      // Only a word that has been started is pushed, so runs of blanks yield no empty arguments.
      if (any) out.push_back(Narrow(cur));
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
    ++i;
  }
  if (any) out.push_back(Narrow(cur));
  return out;
}

// A UTF-16 block is read when CREATE_UNICODE_ENVIRONMENT is set and a narrow block otherwise; each
// entry ends in a zero and an empty entry ends the block. With no block the parent's environ is
// copied.
std::vector<std::string> Environment(LPVOID block, DWORD flags) {
  std::vector<std::string> env;
  if (block && (flags & CREATE_UNICODE_ENVIRONMENT)) {
    for (auto* p = static_cast<const char16_t*>(block); *p;) {
      std::u16string_view v(p);
      env.push_back(Narrow(v));
      p += v.size() + 1;
    }
  } else if (block) {
    for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) env.emplace_back(p);
  } else {
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
  }
  bool hasWorld = false;
  // rfind with position 0 is a prefix test, so only an entry that begins with the variable name
  // counts.
  for (const auto& e : env) hasWorld |= e.rfind("KADU_WORLD=", 0) == 0;
  // Added only when absent, so a block that sets the variable sends the child to another world.
  if (!hasWorld) env.push_back("KADU_WORLD=" + WorldRoot());
  return env;
}

// The waitable behind a process handle, and its host process.
struct Child {
  Waitable* process;
  Waitable* thread;
  pid_t pid;
};

// Runs on its own detached thread for each child and blocks in waitpid, retrying when a signal
// interrupts it.
void Reap(Child c) {
  int status = 0;
  while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A normal exit gives its status, 0 to 255; a child killed by a signal gives the signal number
  // in the low bits, so SIGKILL (9) gives 0xC0000009.
  DWORD code = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(0xC0000000u | WTERMSIG(status));
  // Both waitables get the same code under the dispatcher mutex, and waiters are woken only after
  // both are marked.
  std::lock_guard<std::mutex> lock(DispatcherMutex());
  for (Waitable* w : {c.process, c.thread}) {
    w->signaled = true;
    w->exitCode = code;
    --w->refs;
  }
  DispatcherNotify();
  WaitableUnref(c.process);
  WaitableUnref(c.thread);
}

BOOL Start(const Token* token, LPCWSTR app, LPWSTR commandLine, BOOL inherit, DWORD flags, LPVOID envBlock,
           LPCWSTR directory, LPSTARTUPINFOW si, LPPROCESS_INFORMATION pi) {
  // pi must be given, and so must at least one of the application name and the command line.
  if (!pi || (!app && !commandLine)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> args = SplitCommandLine(commandLine ? std::u16string(commandLine) : std::u16string());
  std::u16string appName = app ? std::u16string(app) : std::u16string();
  // With no application name, the first word of the command line names the program.
  if (appName.empty()) {
    if (args.empty()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    appName = Widen(args[0]);
  }
  // The command line's first word names the program for the program itself;
  // argv[0] is always the program's path.
  if (!args.empty() && commandLine && commandLine[0] != u' ' && commandLine[0] != u'\t') args.erase(args.begin());
  hooks::SpawnRecord rec;
  // The host path is used both for the executable check and as argv[0].
  rec.program = WorldMapPath(appName);
  rec.argv.push_back(rec.program);
  rec.argv.insert(rec.argv.end(), args.begin(), args.end());
  // An empty string means no chdir is added for the child.
  rec.directory = directory && *directory ? WorldMapPath(directory) : std::string();
  rec.inheritHandles = inherit != FALSE;
  rec.asUser = token != nullptr;
  rec.session = token ? token->session : 0;
  rec.pid = 0;
  DWORD fail;
  {
    std::lock_guard<std::mutex> lock(P().mu);
    // Copied out under the lock, so the check below works on a stable value.
    fail = P().failStarts;
  }
  // A missing or non-executable program fails here without spawning, and the attempt is still
  // recorded, with pid 0.
  if (fail || ::access(rec.program.c_str(), X_OK) != 0) {
    std::lock_guard<std::mutex> lock(P().mu);
    P().spawns.push_back(rec);
    SetLastError(fail ? fail : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::vector<std::string> env = Environment(envBlock, flags);
  std::vector<char*> argv, envp;
  // These pointers point into rec.argv and env, which both outlive the posix_spawn call.
  for (auto& a : rec.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // True only when STARTF_USESTDHANDLES is set and all three standard handles are null.
  bool noStd = si && (si->dwFlags & STARTF_USESTDHANDLES) && !si->hStdInput && !si->hStdOutput && !si->hStdError;
  if (noStd || (flags & CREATE_NEW_CONSOLE)) {
    // A program of its own console: nothing of ours on its standard handles.
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  }
  // Without inheritance, every descriptor from 3 up is closed in the child; 0 to 2 are left to the
  // rule above.
  if (!inherit) posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  if (!rec.directory.empty()) posix_spawn_file_actions_addchdir_np(&fa, rec.directory.c_str());
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, rec.program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The record keeps pid 0 when the spawn failed.
  if (rc == 0) rec.pid = pid;
  {
    std::lock_guard<std::mutex> lock(P().mu);
    P().spawns.push_back(rec);
  }
  if (rc != 0) {
    // ENOENT maps to ERROR_FILE_NOT_FOUND; every other spawn error maps to ERROR_ACCESS_DENIED.
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Child c;
  c.pid = pid;
  {
    std::lock_guard<std::mutex> lock(DispatcherMutex());
    c.process = WaitableNew(HandleKind::Process);
    c.thread = WaitableNew(HandleKind::Thread);
    // The pid goes in threadId on both waitables; GetProcessId and TerminateProcess read it from
    // there.
    c.process->threadId = DWORD(pid);
    c.thread->threadId = DWORD(pid);
    c.process->refs = c.thread->refs = 1;  // the reaper's holds
    pi->hProcess = WaitableHandle(c.process);
    pi->hThread = WaitableHandle(c.thread);
  }
  pi->dwProcessId = DWORD(pid);
  // The child's thread has no separate identity here, so both IDs are the pid.
  pi->dwThreadId = DWORD(pid);
  std::thread(Reap, c).detach();
  return TRUE;
}

// Only a handle of Process kind resolves, so a thread handle yields nullptr.
Waitable* ProcessOf(HANDLE h) { return static_cast<Waitable*>(HandleGet(h, HandleKind::Process)); }

}  // namespace

namespace hooks {

void SessionSetActiveConsole(DWORD session) {
  std::lock_guard<std::mutex> lock(P().mu);
  P().session = session;
}

void SessionSetUserLoggedOn(bool loggedOn) {
  std::lock_guard<std::mutex> lock(P().mu);
  P().loggedOn = loggedOn;
}

std::vector<SpawnRecord> ProcessSpawns() {
  std::lock_guard<std::mutex> lock(P().mu);
  return P().spawns;
}

void ProcessSpawnsClear() {
  std::lock_guard<std::mutex> lock(P().mu);
  P().spawns.clear();
}

// While nonzero, every later Start fails with this error; setting 0 lets starts through again.
void ProcessFailStarts(DWORD error) {
  std::lock_guard<std::mutex> lock(P().mu);
  P().failStarts = error;
}

}  // namespace hooks
}  // namespace kw

KW_API BOOL WINAPI CreateProcessW(LPCWSTR app, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                                  BOOL inherit, DWORD flags, LPVOID environment, LPCWSTR directory,
                                  LPSTARTUPINFOW si, LPPROCESS_INFORMATION pi) {
  // With no token the spawn record has asUser false and session 0.
  return kw::Start(nullptr, app, commandLine, inherit, flags, environment, directory, si, pi);
}

KW_API BOOL WINAPI CreateProcessAsUserW(HANDLE token, LPCWSTR app, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                        LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID environment,
                                        LPCWSTR directory, LPSTARTUPINFOW si, LPPROCESS_INFORMATION pi) {
  // The handle must be of Token kind; any other handle makes the call fail before any spawn.
  auto* t = static_cast<kw::Token*>(kw::HandleGet(token, kw::HandleKind::Token));
  if (!t) return FALSE;
  return kw::Start(t, app, commandLine, inherit, flags, environment, directory, si, pi);
}

KW_API BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  std::lock_guard<std::mutex> lock(kw::DispatcherMutex());
  kw::Waitable* w = kw::ProcessOf(process);
  if (!w || !exitCode) return FALSE;
  *exitCode = w->signaled ? w->exitCode : DWORD(STILL_ACTIVE);
  return TRUE;
}

// The requested exit code is ignored: the child gets SIGKILL, so the reaper reports the signal
// code 0xC0000009.
KW_API BOOL WINAPI TerminateProcess(HANDLE process, UINT) {
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(kw::DispatcherMutex());
    kw::Waitable* w = kw::ProcessOf(process);
    if (!w) return FALSE;
    // An ended child is not signalled, so a pid that was already reaped is never sent the kill.
    if (w->signaled) return TRUE;
    // The pid is copied under the lock and the kill is sent after the lock is released.
    pid = pid_t(w->threadId);
  }
  return ::kill(pid, SIGKILL) == 0;
}

KW_API DWORD WINAPI GetProcessId(HANDLE process) {
  std::lock_guard<std::mutex> lock(kw::DispatcherMutex());
  kw::Waitable* w = kw::ProcessOf(process);
  return w ? w->threadId : 0;
}

KW_API DWORD WINAPI WTSGetActiveConsoleSessionId(void) {
  std::lock_guard<std::mutex> lock(kw::P().mu);
  return kw::P().session;
}

// A token is given only while a user is logged on and only for the session that is set as the
// active console.
KW_API BOOL WINAPI WTSQueryUserToken(ULONG session, PHANDLE token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(kw::P().mu);
    if (!kw::P().loggedOn || session != kw::P().session) {
      SetLastError(ERROR_NO_TOKEN);
      return FALSE;
    }
  }
  *token = kw::NewToken(session);
  return TRUE;
}

KW_API BOOL WINAPI DuplicateTokenEx(HANDLE existing, DWORD, LPSECURITY_ATTRIBUTES, SECURITY_IMPERSONATION_LEVEL,
                                    TOKEN_TYPE, PHANDLE newToken) {
  // The duplicate is a new, independent Token for the same session.
  auto* t = static_cast<kw::Token*>(kw::HandleGet(existing, kw::HandleKind::Token));
  if (!t || !newToken) return FALSE;
  *newToken = kw::NewToken(t->session);
  return TRUE;
}

KW_API BOOL WINAPI RevertToSelf(void) { return TRUE; }

// The result has the UTF-16 layout that Environment reads, so pass it with
// CREATE_UNICODE_ENVIRONMENT. It is allocated with new[] and must be freed by
// DestroyEnvironmentBlock.
KW_API BOOL WINAPI CreateEnvironmentBlock(LPVOID* environment, HANDLE, BOOL) {
  if (!environment) return FALSE;
  std::u16string block;
  for (char** e = environ; *e; ++e) block += kw::Widen(*e) + u'\0';
  block += u'\0';
  auto* out = new char16_t[block.size()];
  std::memcpy(out, block.data(), block.size() * sizeof(char16_t));
  *environment = out;
  return TRUE;
}

KW_API BOOL WINAPI DestroyEnvironmentBlock(LPVOID environment) {
  delete[] static_cast<char16_t*>(environment);
  return TRUE;
}
