/*
 * Sends the finished job either to a file target or to a stream. OpenOutput picks the kind and
 * sets the partial path the spooler writes to. CommitOutput renames or copies the finished job,
 * and CloseOutput removes any partial file that is left and restores default signal handling. The
 * partial path is also copied into fixed static storage, so a SIGINT, SIGTERM or SIGHUP handler
 * can unlink it without allocating. The calls go in this order: OpenOutput, CommitOutput only on
 * success, then CloseOutput.
 */
#include "tools/kadu-print/output_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kadu_print {
namespace {

// The partial file a signal removes: fixed storage, read by the handler.
char g_partial[4096];
// Tells the handler whether g_partial holds a path; UnwatchSignals clears it before the handlers
// are reset.
volatile sig_atomic_t g_partialSet = 0;

// After the unlink, the default action is restored and the signal raised again, so the process
// ends with that signal's usual status.
void RemovePartialAndDie(int sig) {
  if (g_partialSet) ::unlink(g_partial);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void WatchSignals(const std::string& partial) {
  // A path that does not fit with its terminating null is not watched at all.
  if (partial.size() >= sizeof g_partial) return;
  std::memcpy(g_partial, partial.c_str(), partial.size() + 1);
  g_partialSet = 1;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = RemovePartialAndDie;
  sigemptyset(&sa.sa_mask);
  // SIGHUP is watched as well as SIGINT and SIGTERM.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

void UnwatchSignals() {
  g_partialSet = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
}

std::string SysError() { return std::strerror(errno); }

bool OpenStream(const std::string& output, OutputSink* out, std::string* error) {
  if (output == "-") {
    // A duplicate of standard output, so closing the sink's descriptor leaves stdout open.
    out->streamFd = ::dup(STDOUT_FILENO);
  } else {
    // No O_CREAT: the node is there; O_NONBLOCK only so that opening a FIFO
    // without a reader fails instead of hanging.
    out->streamFd = ::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // On ENXIO the open is retried without O_NONBLOCK, which waits for a reader. Once the node is
    // open, O_NONBLOCK is cleared so that writes block.
    if (out->streamFd < 0 && errno == ENXIO) out->streamFd = ::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out->streamFd >= 0) ::fcntl(out->streamFd, F_SETFL, ::fcntl(out->streamFd, F_GETFL) & ~O_NONBLOCK);
  }
  if (out->streamFd < 0) {
    *error = "cannot write " + output + ": " + SysError();
    return false;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kadu-print-job-XXXXXX";
  // mkstemp reserves a unique name in TMPDIR or /tmp. The descriptor is closed at once, and only
  // the name is kept for the spooler.
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    *error = "cannot make a temporary file for the job in " + fs::path(pattern).parent_path().string() + ": " +
             SysError();
    ::close(out->streamFd);
    out->streamFd = -1;
    return false;
  }
  ::close(fd);
  out->partial = pattern;
  return true;
}

// Partial writes are resumed and EINTR retries both calls; bytes counts what was actually written,
// even when the copy fails.
bool CopyToStream(OutputSink* sink, std::string* error) {
  int in = ::open(sink->partial.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = "cannot read back the job: " + SysError();
    return false;
  }
  // A reader that goes away is an error to report, not a signal to die of.
  struct sigaction ignore, old;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read back the job: " + SysError();
      ok = false;
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(sink->streamFd, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        *error = "cannot write " + sink->output + ": " + SysError();
        ok = false;
        break;
      }
      done += w;
      sink->bytes += uint64_t(w);
    }
    if (!ok) break;
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  ::close(in);
  return ok;
}

}  // namespace

bool OpenOutput(const std::string& output, OutputSink* out, std::string* error) {
  out->output = output;
  struct stat st;
  bool exists = output != "-" && ::stat(output.c_str(), &st) == 0;
  // "-" and existing nodes that are neither regular files nor folders become streams. Regular
  // files and names that do not exist yet become file targets.
  if (output == "-" || (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
    if (!OpenStream(output, out, error)) return false;
  } else {
    if (exists && S_ISDIR(st.st_mode)) {
      *error = "cannot write " + output + ": it is a folder";
      return false;
    }
    std::error_code ec;
    // Making the path absolute puts the partial file beside the target, in a parent that must
    // already be a folder.
    fs::path target = fs::absolute(output, ec);
    if (ec || !fs::is_directory(target.parent_path(), ec)) {
      *error = "cannot write " + output + ": its folder does not exist";
      return false;
    }
    out->target = target.string();
    // The pid suffix keeps concurrent runs on the same output apart.
    out->partial = out->target + ".partial-" + std::to_string(::getpid());
  }
  // File targets and streams both have a partial file, so both are watched.
  WatchSignals(out->partial);
  return true;
}

bool CommitOutput(OutputSink* sink, std::string* error) {
  if (sink->streamFd >= 0) return CopyToStream(sink, error);
  std::error_code ec;
  // The size is read before the rename, which moves the partial file over the target.
  sink->bytes = fs::file_size(sink->partial, ec);
  fs::rename(sink->partial, sink->target, ec);
  if (ec) {
    *error = "cannot write " + sink->output + ": " + ec.message();
    return false;
  }
  return true;
}

void CloseOutput(OutputSink* sink) {
  std::error_code ec;
  // After a successful rename the partial file is gone, and the error from remove is ignored.
  if (!sink->partial.empty()) fs::remove(sink->partial, ec);
  UnwatchSignals();
  if (sink->streamFd >= 0) ::close(sink->streamFd);
  sink->streamFd = -1;
}

}  // namespace kadu_print
