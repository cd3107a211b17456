// kadu-print when things go wrong around it: bad inputs, outputs that are not
// files, signals, damaged or read-only world folders, long jobs, and several
// processes sharing one world folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/world_fixture.h"

// Declared here so that Start can hand the test's own environment to posix_spawn.
extern char** environ;

namespace fs = std::filesystem;

namespace kadu_test {
namespace {

// The result of one finished kadu-print process, filled in by Wait.
struct Outcome {
  bool exited = false;
  int status = -1;   // exit status, or the signal that ended the process
  // Peak resident set size taken from wait4's rusage, which Linux reports in kilobytes.
  long maxRssKb = 0;
  std::string err;
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty string, so the
// comparisons below then fail instead of throwing.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test its own folder beside the fixture's world, with a "world" folder inside it that
// every Print call shares.
class Reliability : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // For a world_ of /tmp/t/w1, dir_ is /tmp/t/w1-rel and shared_ is /tmp/t/w1-rel/world.
    dir_ = fs::path(world_).parent_path() / (fs::path(world_).filename().string() + "-rel");
    fs::create_directories(dir_);
    shared_ = (dir_ / "world").string();
  }
  void TearDown() override {
    std::error_code ec;
    // Owner permissions go back onto dir_ before removal so that remove_all can list and delete
    // it; errors are collected in ec so teardown never throws.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
    WorldFixture::TearDown();
  }

  // Starts kadu-print on `world` with stdout to `out` (when given) and stderr
  // to `errFile`; extra environment entries NAME=VALUE.
  pid_t Start(const std::vector<std::string>& args, const std::string& errFile, const std::string& world,
              const std::string& out = "/dev/null", const std::vector<std::string>& env = {}) {
    // argv[0] is also the path posix_spawn runs, with no PATH search; the --world pair always
    // comes before the test's own arguments.
    std::vector<std::string> all{KADU_PRINT_EXE, "--world", world};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The argv pointers point into the strings of `all`, so `all` must stay alive until
    // posix_spawn returns.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The extra entries come first, ahead of a copy of every entry of this process's environment.
    std::vector<std::string> envStore(env);
    for (char** e = environ; *e; ++e) envStore.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens its own stdout and stderr, truncating them, so each run starts with empty
    // files; a FIFO given as `out` is opened for writing like a file.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn is a non-fatal failure and returns -1, which Wait treats as no process.
    EXPECT_EQ(rc, 0);
    return rc == 0 ? pid : -1;
  }
  // Blocks until that one child ends and collects its resource use; with pid -1 or a failed wait4
  // the outcome stays not exited with status -1, but stderr is still read.
  Outcome Wait(pid_t pid, const std::string& errFile) {
    Outcome o;
    int status = 0;
    struct rusage usage {};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
      o.exited = WIFEXITED(status);
      // The exit code when the process exited, otherwise the number of the signal that killed it.
      o.status = o.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
      o.maxRssKb = usage.ru_maxrss;
    }
    o.err = Read(errFile);
    return o;
  }
  // Runs one job on the shared world and waits for it; every call truncates the same stderr.txt,
  // so calls must not overlap.
  Outcome Print(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                const std::vector<std::string>& env = {}) {
    std::string err = (dir_ / "stderr.txt").string();
    return Wait(Start(args, err, shared_, out, env), err);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Writes a binary PBM: rows of (w+7)/8 bytes, 0x0F for rows 0–7, 0x55 for rows 8–15, and so on
  // in alternating bands of 8, so no page is blank; 64 pixels wide gives 8 bytes a row.
  void WritePicture(const char* name, long w, long h) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << "P4\n" << w << " " << h << "\n";
    std::string row(size_t((w + 7) / 8), '\0');
    for (long y = 0; y < h; ++y) {
      std::fill(row.begin(), row.end(), char((y / 8) % 2 ? 0x55 : 0x0F));
      out.write(row.data(), std::streamsize(row.size()));
    }
  }
  // Looks only at the direct entries of dir_, where every test puts its outputs, for any name that
  // contains ".partial".
  bool PartialLeft() const {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".partial") != std::string::npos) return true;
    return false;
  }
  fs::path dir_;
  std::string shared_;
};

// ---- bad inputs ---------------------------------------------------------------------

struct BadInput {
  const char* name;
  // Each "DIR" or "OUT" entry is replaced by the real path when the test runs.
  std::vector<std::string> args;  // "DIR": a folder, "OUT": the output file
  const char* message;
};

class BadInputs : public Reliability, public ::testing::WithParamInterface<BadInput> {};

// A bad input must end with exit status 1 and exactly one stderr line that starts with the
// program's prefix, and leave no output file, no partial file and the folder untouched.
TEST_P(BadInputs, AreOneLineAndAFailureNeverAnAbort) {
  std::vector<std::string> args = GetParam().args;
  fs::create_directories(dir_ / "folder");
  for (std::string& a : args) {
    if (a == "DIR") a = Path("folder");
    if (a == "OUT") a = Path("job.prn");
  }
  Outcome o = Print(args);
  ASSERT_TRUE(o.exited) << "ended by signal " << o.status << ": " << o.err;
  EXPECT_EQ(o.status, 1);
  // rfind with position 0 can only match at the start, so this is a prefix check.
  EXPECT_EQ(o.err.rfind("kadu-print: ", 0), 0u) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find(GetParam().message), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(Path("job.prn")));
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_FALSE(PartialLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInputs,
    ::testing::Values(BadInput{"PageImageIsAFolder", {"--page-image", "DIR", "-o", "OUT"}, "is not a file"},
                      BadInput{"PageImageMissing", {"--page-image", "/nonexistent-kadu.pbm", "-o", "OUT"},
                               "cannot read the page image"},
                      BadInput{"OutputIsAFolder", {"-o", "DIR"}, "is a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- outputs that are streams ---------------------------------------------------------

TEST_F(Reliability, DashWritesTheJobToStandardOutput) {
  // A job written to a file is the reference; the same settings with "-o -" must write identical
  // bytes to stdout and create no file named "-".
  ASSERT_EQ(Print({"--set", "dmDuplex=2", "-o", Path("file.prn")}).status, 0);
  Outcome o = Print({"--set", "dmDuplex=2", "-o", "-"}, Path("stdout.prn"));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Read(Path("stdout.prn")), Read(Path("file.prn")));
  EXPECT_FALSE(fs::exists(dir_ / "-"));
}

TEST_F(Reliability, AFifoGetsTheJobAndStaysAFifo) {
  ASSERT_EQ(Print({"-o", Path("file.prn")}).status, 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  // The reader is there first; a job of a few KB fits the pipe's buffer.
  int reader = open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Print returns only after the process has exited, so the whole job has to fit in the pipe
  // buffer before it is read here.
  Outcome o = Print({"-o", Path("fifo")});
  std::string got;
  char buf[4096];
  // Reads until read returns 0 once the writer has closed, or -1.
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  close(reader);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(got, Read(Path("file.prn")));
  // The path must still be a FIFO afterwards and not a regular file put in its place.
  struct stat st {};
  ASSERT_EQ(stat(Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(PartialLeft());
}

// ---- signals --------------------------------------------------------------------------

class Signals : public Reliability, public ::testing::WithParamInterface<int> {};

TEST_P(Signals, RemoveThePartialJob) {
  // 200 pages of about 1 MB each (300 bytes × 3400 rows) keep the job running long enough for the
  // signal to arrive while it is being written.
  WritePicture("page.pbm", 2400, 3400);
  std::vector<std::string> args;
  for (int i = 0; i < 200; ++i) args.insert(args.end(), {"--page-image", Path("page.pbm")});
  args.insert(args.end(), {"-o", Path("job.prn")});
  std::string err = Path("stderr.txt");
  pid_t pid = Start(args, err, shared_);
  // Wait until the job is being written.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 5 ms, for at most 60 seconds, until a partial output appears.
  while (!PartialLeft() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(PartialLeft());
  // The process must then die by this same signal, not exit, and leave neither the partial file
  // nor the final output.
  kill(pid, GetParam());
  Outcome o = Wait(pid, err);
  EXPECT_FALSE(o.exited);
  EXPECT_EQ(o.status, GetParam());
  EXPECT_FALSE(PartialLeft());
  EXPECT_FALSE(fs::exists(Path("job.prn")));
}

// The test is named after the signal it sends.
INSTANTIATE_TEST_SUITE_P(Table, Signals, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Interrupt" : "Terminate"; });

// ---- memory -----------------------------------------------------------------------------

TEST_F(Reliability, MemoryDoesNotGrowWithThePageCount) {
  // 600 bytes a row × 6800 rows is about 4 MB of picture.
  WritePicture("page.pbm", 4800, 6800);  // 4 MB a page
  // The address sanitizer holds freed memory back for a while; here it must
  // not, or the freed pages would count as kept.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Any options already set are kept, and the quarantine sizes are set to zero after them.
  std::vector<std::string> env{std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                               ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
  // Runs one job of `pages` copies of the picture and returns its peak resident size in KB.
  auto run = [&](int pages) {
    std::vector<std::string> args;
    for (int i = 0; i < pages; ++i) args.insert(args.end(), {"--page-image", Path("page.pbm")});
    args.insert(args.end(), {"-o", Path("job.prn")});
    Outcome o = Print(args, "/dev/null", env);
    EXPECT_EQ(o.status, 0) << o.err;
    return o.maxRssKb;
  };
  long two = run(2), six = run(6);
  // Four more pages kept would be 16 MB more.
  EXPECT_LT(six, two + 8 * 1024) << "2 pages: " << two << " KB, 6 pages: " << six << " KB";
}

// ---- the world folder -------------------------------------------------------------------

// Every entry of the world with what identifies its version.
std::map<std::string, std::pair<ino_t, int64_t>> Snapshot(const std::string& world) {
  // Maps each path to its inode, which changes when a file is replaced, and its modification time
  // in nanoseconds, which changes when it is rewritten; 5 s and 7 ns give 5000000007. lstat
  // records a symlink as itself.
  std::map<std::string, std::pair<ino_t, int64_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(world)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    out[e.path().string()] = {st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return out;
}

TEST_F(Reliability, ASecondRunOnlyReadsTheWorld) {
  ASSERT_EQ(Print({"-o", Path("a.prn")}).status, 0);
  auto before = Snapshot(shared_);
  // The pause makes anything the second run writes carry a later modification time than the
  // snapshot.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Outcome o = Print({"-o", Path("b.prn")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Read(Path("a.prn")), Read(Path("b.prn")));
  auto after = Snapshot(shared_);
  for (const auto& [path, id] : after) {
    auto it = before.find(path);
    if (it == before.end()) {
      ADD_FAILURE() << "new: " << path;
    } else if (!fs::is_directory(path)) {
      EXPECT_EQ(it->second, id) << "rewritten: " << path;
    }
  }
}

TEST_F(Reliability, AReadOnlyWorldPrintsWhenNothingNeedsInstalling) {
  // Write permission bits do not stop root, so the test cannot make the world read-only then.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_EQ(Print({"-o", Path("a.prn")}).status, 0);
  for (const auto& e : fs::recursive_directory_iterator(shared_))
    fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  fs::permissions(shared_, fs::perms::owner_write, fs::perm_options::remove);
  Outcome o = Print({"-o", Path("b.prn")});
  // Write permission comes back before the assertions, because a failed ASSERT returns at once and
  // TearDown only restores dir_ itself.
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(shared_, ec))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::permissions(shared_, fs::perms::owner_write, fs::perm_options::add, ec);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Read(Path("a.prn")), Read(Path("b.prn")));
}

struct Damage {
  const char* name;
  const char* find;     // text in registry.txt
  const char* replace;  // what it becomes
};

class DamagedRegistry : public Reliability, public ::testing::WithParamInterface<Damage> {};

// The first run builds the world; after the registry is damaged, the next run must print the same
// job, report the damage on stderr and in the event log, and keep the damaged text as
// registry.txt.damaged.
TEST_P(DamagedRegistry, IsReportedOnceAndRecovered) {
  ASSERT_EQ(Print({"--set", "dmDuplex=2", "-o", Path("a.prn")}).status, 0);
  fs::path reg = fs::path(shared_) / "registry.txt";
  std::string text = Read(reg);
  size_t at = text.find(GetParam().find);
  ASSERT_NE(at, std::string::npos);
  // Only the first occurrence of the text is changed.
  text.replace(at, std::strlen(GetParam().find), GetParam().replace);
  std::ofstream(reg, std::ios::binary | std::ios::trunc) << text;

  Outcome o = Print({"--set", "dmDuplex=2", "-o", Path("b.prn")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Read(Path("b.prn")), Read(Path("a.prn")));
  EXPECT_NE(o.err.find("cannot be read and is skipped"), std::string::npos) << o.err;
  EXPECT_NE(Read(fs::path(shared_) / "eventlog" / "Application.log").find("cannot be read and is skipped"),
            std::string::npos);
  EXPECT_EQ(Read(fs::path(shared_) / "registry.txt.damaged"), text);

  // A third run sees no damage left: nothing is reported as skipped and the job is still the same.
  o = Print({"--set", "dmDuplex=2", "-o", Path("c.prn")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err.find("skipped"), std::string::npos) << o.err;
  EXPECT_EQ(Read(Path("c.prn")), Read(Path("a.prn")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRegistry,
    ::testing::Values(Damage{"MisspelledType", "\"Driver\"=sz:", "\"Driver\"=zs:"},
                      Damage{"MissingQuote", "\"Driver\"=sz:\"C", "\"Driver\"=sz:C"},
                      // Bits 0x10 of 'v' and 0x08 of 'z' flipped.
                      Damage{"FlippedBits", "\"Printer Driver\"=sz:", "\"Printer Dri" "\x66" "er\"=s\x72:"},
                      Damage{"DependentFilesCut", "\"Dependent Files\"=multi_sz:\"", "\"Dependent Files\"=multi_sz:"},
                      Damage{"PortLost", "\"Port\"=sz:\"FILE:\"", "\"Port\"=dword:FILE"},
                      Damage{"SectionCut", "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Print\\Printers\\",
                             "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Print\\Printers\\"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CacheDamage {
  const char* name;
  // Kinds 1 and 2 keep the file name; kind 0 puts a folder that is not empty where the file was.
  int kind;  // 0 a folder, 1 cut short, 2 another file's bytes
};

class DamagedCache : public Reliability, public ::testing::WithParamInterface<CacheDamage> {};

TEST_P(DamagedCache, IsRebuilt) {
  ASSERT_EQ(Print({"-o", Path("a.prn")}).status, 0);
  fs::path cacheDir = fs::path(shared_) / "C" / "ProgramData" / "KADU";
  for (const char* name : {"K2630.cah", "KADUDITH.cah"}) {
    fs::path cache = cacheDir / name;
    ASSERT_TRUE(fs::is_regular_file(cache)) << cache;
    std::string bytes = Read(cache);
    fs::remove(cache);
    if (GetParam().kind == 0) {
      fs::create_directories(cache / "inside");
      std::ofstream(cache / "inside" / "file") << "x";
    } else if (GetParam().kind == 1) {
      std::ofstream(cache, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    } else {
      // Same length as the real cache, but every byte is 0x5A.
      std::ofstream(cache, std::ios::binary) << std::string(bytes.size(), '\x5A');
    }
  }
  // Both later runs must match the first; the second one reads whatever the first left after
  // rebuilding.
  for (const char* out : {"b.prn", "c.prn"}) {
    Outcome o = Print({"-o", Path(out)});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Read(Path(out)), Read(Path("a.prn")));
  }
  EXPECT_TRUE(fs::is_regular_file(cacheDir / "K2630.cah"));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedCache,
                         ::testing::Values(CacheDamage{"Folder", 0}, CacheDamage{"CutShort", 1},
                                           CacheDamage{"OtherBytes", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- several processes on one world -------------------------------------------------------

TEST_F(Reliability, ConcurrentJobsOnOneWorldPrintAsAlone) {
  WritePicture("page.pbm", 64, 64);
  const std::vector<std::vector<std::string>> settings = {
      {"--set", "dmDuplex=1"},
      {"--set", "dmDuplex=2"},
      {"--page-image", Path("page.pbm"), "--set", "dmDuplex=2"},
      {"--page-image", Path("page.pbm"), "--set", "dmDuplex=1", "--set", "dmMediaType=2"},
  };
  // Settings are chosen by p % 4, so each of the four jobs runs twice in every round.
  constexpr int kProcs = 8, kRounds = 2;
  std::vector<std::string> expected;
  // Each setting is first printed alone in its own fresh world, one at a time and into the same
  // alone.prn, to get its expected bytes.
  for (int p = 0; p < 4; ++p) {
    auto args = settings[size_t(p)];
    args.insert(args.end(), {"-o", Path("alone.prn")});
    std::string err = Path("alone.err");
    Outcome o = Wait(Start(args, err, Path(("alone" + std::to_string(p)).c_str())), err);
    ASSERT_EQ(o.status, 0) << o.err;
    expected.push_back(Read(Path("alone.prn")));
  }
  // A driver update in the same world at the same time: a changed data file
  // of another model, so the jobs stay the same.
  fs::path changed = dir_ / "changed";
  fs::create_directories(changed);
  // Every regular file of the source data folder is copied, and then one INI file gets a line
  // appended, so the copy differs from the source.
  for (const auto& e : fs::directory_iterator(SourcePath("data")))
    if (e.is_regular_file()) fs::copy_file(e.path(), changed / e.path().filename());
  std::ofstream(changed / "KJ3100.INI", std::ios::app) << "; updated\n";

  // In each round all eight jobs start, then the updater starts with KADU_DRIVER_DATA pointing at
  // the changed copy, all on the shared world; each job must match its own setting's solo output
  // byte for byte.
  for (int r = 0; r < kRounds; ++r) {
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
      auto args = settings[size_t(p % 4)];
      std::string out = Path(("r" + std::to_string(p) + ".prn").c_str());
      args.insert(args.end(), {"-o", out});
      pids.push_back(Start(args, Path(("r" + std::to_string(p) + ".err").c_str()), shared_));
    }
    pid_t updater = Start({"-o", Path("update.prn")}, Path("update.err"), shared_, "/dev/null",
                          {"KADU_DRIVER_DATA=" + changed.string()});
    for (int p = 0; p < kProcs; ++p) {
      Outcome o = Wait(pids[size_t(p)], Path(("r" + std::to_string(p) + ".err").c_str()));
      EXPECT_EQ(o.status, 0) << "round " << r << " process " << p << ": " << o.err;
      EXPECT_TRUE(Read(Path(("r" + std::to_string(p) + ".prn").c_str())) == expected[size_t(p % 4)])
          << "round " << r << " process " << p << " printed another job";
    }
    // The updater is waited for last, after all of the jobs have been checked.
    Outcome u = Wait(updater, Path("update.err"));
    EXPECT_EQ(u.status, 0) << u.err;
  }
}

}  // namespace
}  // namespace kadu_test
