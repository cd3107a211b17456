// Driver files in the world's driver folder, replaced only when they changed
// and never in place: a new version is written beside the file and renamed
// over it, so a process that has the old one open or loaded keeps reading a
// whole file.
#pragma once
#include <string>

namespace kadu_print {

// Whether `installed` has the size and bytes of `source` (false when either
// cannot be read, or `installed` is not a regular file).
bool SameFile(const std::string& source, const std::string& installed);
// Makes `installed` a copy of `source` unless it already is one. A folder
// or other node in the way is removed first.
bool ReplaceIfChanged(const std::string& source, const std::string& installed, bool* changed, std::string* error);

}  // namespace kadu_print
