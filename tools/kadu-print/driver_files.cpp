/*
 * Compares and replaces driver files in the world folder. SameFile checks the installed file's
 * type and size before reading both files in 64 KiB chunks. ReplaceIfChanged calls it and, only
 * when they differ, copies the source to a temporary name and renames it over the target.
 */
#include "tools/kadu-print/driver_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kadu_print {

bool SameFile(const std::string& source, const std::string& installed) {
  std::error_code ec;
  // Any filesystem error, including a missing source, counts as a difference.
  if (!fs::is_regular_file(installed, ec) || fs::file_size(source, ec) != fs::file_size(installed, ec) || ec)
    return false;
  FILE* a = std::fopen(source.c_str(), "rb");
  FILE* b = a ? std::fopen(installed.c_str(), "rb") : nullptr;
  bool same = a && b;
  // Static per thread, so the 128 KiB of buffers stay off the stack.
  static thread_local char bufA[65536], bufB[65536];
  while (same) {
    size_t na = std::fread(bufA, 1, sizeof bufA, a), nb = std::fread(bufB, 1, sizeof bufB, b);
    same = na == nb && std::memcmp(bufA, bufB, na) == 0;
    // A short read ends the loop, and the error flags tell the end of the file apart from a failed
    // read.
    if (na < sizeof bufA) {
      same = same && !std::ferror(a) && !std::ferror(b);
      break;
    }
  }
  if (a) std::fclose(a);
  if (b) std::fclose(b);
  return same;
}

bool ReplaceIfChanged(const std::string& source, const std::string& installed, bool* changed, std::string* error) {
  *changed = false;
  if (SameFile(source, installed)) return true;
  std::error_code ec;
  // The pid suffix, as in "KADU.DAT.tmp4242", keeps two processes from writing the same temporary
  // file.
  std::string temp = installed + ".tmp" + std::to_string(::getpid());
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
  std::error_code missing;
  // symlink_status does not follow a link, so a link in the way is removed rather than what it
  // points to.
  auto status = fs::symlink_status(installed, missing);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) fs::remove_all(installed, ec);
  if (!ec) fs::rename(temp, installed, ec);
  if (ec) {
    std::error_code ignore;
    fs::remove(temp, ignore);
    *error = "cannot install " + fs::path(source).filename().string() + " into the world folder: " + ec.message();
    return false;
  }
  *changed = true;
  return true;
}

}  // namespace kadu_print
