// Packages made by kadu-pack and by the independent Python packer, unpacked by
// the extractor program and by the independent Python reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/extractor/kora_builder.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// Both program paths come from build-time definitions.
const std::string kExtractor = KADU_EXTRACTOR_EXE;
const std::string kPack = KADU_PACK_EXE;

// The Python helper is run with the subcommands pack, check and list.
std::string Python() { return "python3 " + kadu_test::SourcePath("tests/support/kora_sfx.py"); }

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders first, so callers can write deep paths in one call.
void Spit(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Runs a shell command; returns its exit status and keeps what it printed.
int Shell(const std::string& command, std::string* output = nullptr) {
  // The process id plus a running serial keeps log names unique within a run and across concurrent
  // test processes.
  static int serial = 0;
  fs::path log = fs::temp_directory_path() / ("kadu-rt-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  // stdout and stderr both go to the log. The return value is a wait status, decoded below, and a
  // child killed by a signal gives -1.
  int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
  if (output) *output = Slurp(log);
  fs::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A size mismatch or a file that cannot be opened ends the comparison early. Otherwise the files
// are read in 1 MB chunks.
bool SameFile(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y || fs::file_size(a) != fs::file_size(b)) return false;
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), std::streamsize(p.size()));
    y.read(q.data(), std::streamsize(q.size()));
    // Unequal read counts mean one file ended early. Otherwise only the bytes actually read are
    // compared.
    if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0) return false;
  }
  return true;
}

// Every difference between the files of two trees (empty folders are not compared).
std::vector<std::string> TreeDiff(const fs::path& want, const fs::path& got) {
  std::vector<std::string> diff;
  // First pass: every file in want must exist in got with identical bytes.
  for (auto& e : fs::recursive_directory_iterator(want)) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), want);
    if (!fs::exists(got / rel)) diff.push_back("missing " + rel.string());
    else if (!SameFile(e.path(), got / rel)) diff.push_back("differs " + rel.string());
  }
  // recursive_directory_iterator throws on a missing folder, so the extra-file pass runs only when
  // got exists. want must always exist.
  if (fs::exists(got)) {
    for (auto& e : fs::recursive_directory_iterator(got))
      if (e.is_regular_file() && !fs::exists(want / fs::relative(e.path(), got)))
        diff.push_back("extra " + fs::relative(e.path(), got).string());
  }
  return diff;
}

// A 100 MB file that deflates quickly: a random 4 KB unit, numbered each time.
void WriteBig(const fs::path& p, size_t bytes) {
  // A fixed seed makes the file identical on every run.
  std::mt19937 rng(7);
  std::string unit(4096, '\0');
  for (char& c : unit) c = char(rng());
  std::ofstream out(p, std::ios::binary);
  for (size_t n = 0; n * unit.size() < bytes; ++n) {
    // The counter n overwrites the unit's first bytes, so no two units are identical. The repeated
    // remainder still lets deflate find matches within its 32 KB window.
    std::memcpy(unit.data(), &n, sizeof n);
    // The last unit is cut short when bytes is not a multiple of 4096. 100 MB is exactly 25600
    // units.
    out.write(unit.data(), std::streamsize(std::min(unit.size(), bytes - n * unit.size())));
  }
}

// root_ is created once per suite and holds the shared source trees. Each test then gets its own
// work_ folder under it, removed after the test.
class RoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "kadu-roundtrip-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer must be passed.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // Child programs get a world of their own.
    ::setenv("KADU_WORLD", (root_ / "world").c_str(), 1);
    fs::path s = root_ / "small";
    std::mt19937 rng(3);
    std::string dll(300000, '\0');
    // Every 7th byte is random and the rest is i/1000, giving runs of 1000 equal values with noise
    // mixed in.
    for (size_t i = 0; i < dll.size(); ++i) dll[i] = char(i % 7 == 0 ? rng() : i / 1000);
    Spit(s / "setup.exe", "launcher");
    Spit(s / "Driver" / "KADU_UM.DLL", dll);
    Spit(s / "Driver" / "empty.ini", "");
    Spit(s / "Driver" / "x86" / "deep" / "nested" / "readme.txt", "nested\r\n");
    // The name is UTF-8 with an accented letter, one that has a place in an ANSI code page.
    Spit(s / "Data" / "Caf\xC3\xA9 menu.txt", "accents survive the ANSI names");
    Spit(s / "zero.bin", "");
    // TreeDiff compares files only, so this folder tests that an empty folder does not break
    // packing.
    fs::create_directories(s / "EmptyFolder");
  }
  // The tree with a 100 MB member, made only for the tests that use it.
  static const char* Big() {
    // The big tree is built on first call and then reused by later tests, because root_ outlives
    // each test.
    if (!fs::exists(root_ / "big")) {
      fs::copy(root_ / "small", root_ / "big", fs::copy_options::recursive);
      WriteBig(root_ / "big" / "Driver" / "huge.bin", 100u << 20);
    }
    return "big";
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps teardown from throwing.
    fs::remove_all(root_, ec);
  }
  void SetUp() override {
    // The folder is named after the running test, so tests do not share outputs.
    work_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(work_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
  // Runs a package into `to`; returns its exit status.
  int Unpack(const fs::path& package, const fs::path& to, std::string* output = nullptr) {
    // The package itself is the program being run. Paths are single-quoted for the shell.
    return Shell("'" + package.string() + "' --to '" + to.string() + "'", output);
  }
  int KaduPack(const fs::path& tree, const fs::path& package, const std::string& options = "") {
    // Extra options go before --stub.
    return Shell(kPack + " --quiet " + options + " --stub " + kExtractor + " --out '" + package.string() + "' '" +
               tree.string() + "'");
  }
  static fs::path root_;
  fs::path work_;
};
fs::path RoundTrip::root_;

TEST_F(RoundTrip, KaduPackToExtractorAndToThePythonReader) {
  // Calling Big() here builds the 100 MB tree the first time this loop runs.
  for (const char* tree : {"small", Big()}) {
    SCOPED_TRACE(tree);
    fs::path pkg = work_ / (std::string(tree) + ".exe"), out = work_ / (std::string(tree) + "-out");
    ASSERT_EQ(KaduPack(root_ / tree, pkg), 0);
    std::string log;
    EXPECT_EQ(Unpack(pkg, out, &log), 0) << log;
    // A zero exit code alone is not enough; the log must also report success.
    EXPECT_NE(log.find("result 1002: success"), std::string::npos) << log;
    EXPECT_EQ(TreeDiff(root_ / tree, out), std::vector<std::string>{});
    std::string problems;
    // The Python reader independently checks the package against the source tree.
    EXPECT_EQ(Shell(Python() + " check '" + pkg.string() + "' '" + (root_ / tree).string() + "' --stub " + kExtractor,
                  &problems),
              0)
        << problems;
  }
}

// The package's SHA-256, for the publisher, as an independent tool computes it.
TEST_F(RoundTrip, KaduPackPrintsThePackagesSha256) {
  fs::path pkg = work_ / "small.exe";
  std::string printed, reference;
  ASSERT_EQ(Shell(kPack + " --quiet --stub " + kExtractor + " --out '" + pkg.string() + "' '" +
                      (root_ / "small").string() + "'",
                  &printed),
            0)
      << printed;
  ASSERT_EQ(Shell("sha256sum '" + pkg.string() + "'", &reference), 0) << reference;
  // The first 64 characters of sha256sum's output are the hex digest. kadu-pack is expected to
  // print it with two spaces before the path.
  std::string line = "SHA-256 " + reference.substr(0, 64) + "  " + pkg.string() + "\n";
  // The last line (notes about the tree come before it, on stderr).
  ASSERT_GE(printed.size(), line.size()) << printed;
  // Only the tail is compared, so notes printed earlier do not matter.
  EXPECT_EQ(printed.substr(printed.size() - line.size()), line) << printed;
}

TEST_F(RoundTrip, PythonPackerToExtractor) {
  struct Producer {
    const char* tree;
    const char* options;
  };
  // Each entry varies the Python packer's deflate settings, to check that the extractor accepts
  // every stream form.
  const Producer producers[] = {
      {Big(), ""},
      {"small", "--level 0"},
      {"small", "--level 9"},
      {"small", "--level 9 --wbits 9"},
      {"small", "--strategy huffman"},
      {"small", "--strategy rle"},
      {"small", "--strategy fixed --level 1"},
  };
  int n = 0;
  for (const Producer& p : producers) {
    SCOPED_TRACE(std::string(p.tree) + " " + p.options);
    // The two declarators run in order, so the package and its output folder share one index
    // (py0.exe and py0-out) before n advances.
    fs::path pkg = work_ / ("py" + std::to_string(n) + ".exe"), out = work_ / ("py" + std::to_string(n++) + "-out");
    std::string log;
    ASSERT_EQ(Shell(Python() + " pack " + p.options + " --stub " + kExtractor + " --out '" + pkg.string() + "' '" +
                      (root_ / p.tree).string() + "'",
                  &log),
              0)
        << log;
    EXPECT_EQ(Unpack(pkg, out, &log), 0) << log;
    EXPECT_EQ(TreeDiff(root_ / p.tree, out), std::vector<std::string>{});
  }
}

TEST_F(RoundTrip, KaduPackOrderAndLevels) {
  fs::path pkg = work_ / "p.exe";
  // Level 0 stores members, which still exercises the listing order.
  ASSERT_EQ(KaduPack(root_ / "small", pkg, "--level 0"), 0);
  std::string listing;
  ASSERT_EQ(Shell(Python() + " list '" + pkg.string() + "'", &listing), 0);
  // A folder's files by name with ASCII case ignored, then its sub-folders the same way.
  std::vector<std::string> names;
  for (size_t at = 0; at < listing.size();) {
    size_t nl = listing.find('\n', at);
    std::string line = listing.substr(at, nl - at);
    size_t cut = line.size();
    // The three trailing fields are peeled off from the right, because names may contain spaces.
    for (int field = 0; field < 3; ++field) cut = line.rfind(' ', cut - 1);  // sizes and offset follow the name
    names.push_back(line.substr(0, cut));
    at = nl + 1;
  }
  // Root files come first, then Data and Driver. Inside Driver, empty.ini sorts before KADU_UM.DLL
  // with case ignored, and the x86 subfolder comes after its files. EmptyFolder has no entry.
  const std::vector<std::string> expected = {"setup.exe", "zero.bin", "Data\\Caf\xC3\xA9 menu.txt", "Driver\\empty.ini",
                                             "Driver\\KADU_UM.DLL", "Driver\\x86\\deep\\nested\\readme.txt"};
  EXPECT_EQ(names, expected) << listing;
  std::string out;
  // An out-of-range level exits with 2, like other command-line errors.
  EXPECT_EQ(Shell(kPack + " --level 10 --stub x --out y z", &out), 2);
  EXPECT_EQ(Shell(kPack + " --help", &out), 0);
  EXPECT_NE(out.find("Usage: kadu-pack"), std::string::npos);
}

// Five nested folders of 200 characters: a member folder of 1005 bytes.
std::string Deep() {
  std::string path;
  for (char c = 'a'; c < 'f'; ++c) path += std::string(200, c) + "/";
  return path + "x.txt";
}

// Each refused tree must give exit 1, a message naming the reason, and no package file.
TEST_F(RoundTrip, KaduPackRefusesWhatTheExtractorCouldNotUnpack) {
  struct Case {
    const char* what;
    std::string file;  // made in a fresh tree
    const char* message;  // part of kadu-pack's complaint
  };
  const Case cases[] = {
      {"colon", "dir/a:b.txt", "would refuse"},
      {"backslash", "dir/a\\b.txt", "would refuse"},
      {"name outside the ANSI code page", "\xE2\x9C\x93.txt", "ANSI"},
      {"folder over 999 bytes", Deep(), "999 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path tree = work_ / "tree";
    fs::remove_all(tree);
    fs::create_directories(tree / fs::path(c.file).parent_path());
    // Writing one byte makes sure the tree has a real member to refuse.
    std::ofstream(tree / c.file) << "x";
    ASSERT_TRUE(fs::exists(tree / c.file));
    std::string out;
    EXPECT_EQ(Shell(kPack + " --stub " + kExtractor + " --out '" + (work_ / "p.exe").string() + "' '" + tree.string() +
                      "'",
                  &out),
              1);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(work_ / "p.exe"));
  }
  // A package given as the stub would nest one archive in another.
  fs::path pkg = work_ / "p.exe";
  ASSERT_EQ(KaduPack(root_ / "small", pkg), 0);
  std::string out;
  // Passing a finished package as the stub is refused with exit 1.
  EXPECT_EQ(Shell(kPack + " --stub '" + pkg.string() + "' --out '" + (work_ / "q.exe").string() + "' '" +
                    (root_ / "small").string() + "'",
                &out),
            1);
  EXPECT_NE(out.find("already carries a package"), std::string::npos) << out;
}

TEST_F(RoundTrip, ExtractorCommandLine) {
  std::string out;
  EXPECT_EQ(Shell(kExtractor + " --help", &out), 0);
  EXPECT_NE(out.find("Usage: extractor [--to DIR] [--list]"), std::string::npos);
  // An unknown option exits with 2.
  EXPECT_EQ(Shell(kExtractor + " --bogus", &out), 2);
  // The bare extractor carries no payload, so it exits 1 with result 1001 and creates no
  // destination folder.
  EXPECT_EQ(Shell(kExtractor + " --to '" + (work_ / "bare").string() + "'", &out), 1);
  EXPECT_NE(out.find("result 1001"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(work_ / "bare"));

  fs::path pkg = work_ / "pkg.exe";
  ASSERT_EQ(KaduPack(root_ / "small", pkg), 0);
  EXPECT_EQ(Shell("'" + pkg.string() + "' --list", &out), 0);
  // The six files of the small tree; EmptyFolder is not a member.
  EXPECT_NE(out.find("6 members"), std::string::npos) << out;
  EXPECT_NE(out.find("Driver\\KADU_UM.DLL  300000 bytes"), std::string::npos) << out;
  // Listing must not unpack anything.
  EXPECT_FALSE(fs::exists(work_ / "pkg"));
  // Without --to, the package unpacks beside itself into a folder named after it.
  EXPECT_EQ(Shell("cd '" + work_.string() + "' && ./pkg.exe", &out), 0) << out;
  EXPECT_EQ(TreeDiff(root_ / "small", work_ / "pkg"), std::vector<std::string>{});
  // Members are reported last first.
  EXPECT_LT(out.find("Driver\\x86\\deep\\nested\\readme.txt"), out.find("setup.exe")) << out;
}

TEST_F(RoundTrip, HostileMembersStayInsideTheDestination) {
  kadu_test::KoraArchive a;
  // The real extractor is the stub, and members are given as folder, name and contents.
  a.stub = Slurp(kExtractor);
  a.members = {{"", "fine.txt", "fine"},
               {"..\\", "escaped.txt", "no"},
               {"..\\..\\", "escaped2.txt", "no"},
               {"../", "escaped3.txt", "no"},
               {"Z:\\", "escaped4.txt", "no"},
               {"\\", "escaped5.txt", "no"},
               {"", "/escaped6.txt", "no"}};
  fs::path pkg = work_ / "hostile.exe";
  Spit(pkg, kadu_test::BuildKora(a));
  // Spit does not set execute permission, so it is added before the package is run.
  fs::permissions(pkg, fs::perms::owner_all);
  // The destination sits three levels under work_, so members that climb one or two levels still
  // land inside work_ and are caught by the scan below.
  fs::path out = work_ / "a" / "b" / "out";
  std::string log;
  // Any refused member makes the whole run exit 1 with result 1005, while the fine member is still
  // written.
  EXPECT_EQ(Unpack(pkg, out, &log), 1);
  EXPECT_NE(log.find("result 1005"), std::string::npos) << log;
  EXPECT_NE(log.find("escaped.txt (2 bytes): refused"), std::string::npos) << log;
  EXPECT_EQ(Slurp(out / "fine.txt"), "fine");
  for (auto& e : fs::recursive_directory_iterator(work_))
    EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos) << e.path();
  // Absolute and drive-rooted names must not reach the filesystem root either.
  EXPECT_FALSE(fs::exists("/escaped6.txt"));
  EXPECT_FALSE(fs::exists("/escaped4.txt"));
}

}  // namespace
