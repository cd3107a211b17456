// Running kadu-print on pictures in a fresh world folder.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/picture/png_fixture.h"
#include "tests/support/world_fixture.h"

namespace kadu_test {

class PictureJob : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The picture folder sits beside the world folder and takes its name plus -pic, so /tmp/w1
    // gives /tmp/w1-pic. Print uses dir_/world inside it, not world_.
    dir_ = std::filesystem::path(world_).parent_path() / (std::filesystem::path(world_).filename().string() + "-pic");
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports failure instead of throwing during teardown.
    std::filesystem::remove_all(dir_, ec);
    WorldFixture::TearDown();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  }
  static std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Exit status; stderr in *err.
  int Print(const std::string& args, std::string* err) {
    std::string e = Path("stderr.txt");
    // stdout is discarded and stderr goes to stderr.txt in the folder, which is read back into
    // *err.
    std::string cmd = std::string(KADU_PRINT_EXE) + " --world '" + (dir_ / "world").string() + "' " + args +
                      " >/dev/null 2>'" + e + "'";
    int rc = std::system(cmd.c_str());
    *err = Read(e);
    // An exit by signal is reported as -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::filesystem::path dir_;
};

}  // namespace kadu_test
