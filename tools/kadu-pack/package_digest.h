// The SHA-256 of a written package, for the publisher to publish beside it:
// the package archive itself has no checksum over its directory, so the
// digest is how a user knows the package is the one published.
#pragma once
#include <string>

namespace kadu::pack {

// Lower-case hexadecimal SHA-256 of the file; false with a message in *error.
bool PackageSha256(const std::string& path, std::string* hex, std::string* error);

}  // namespace kadu::pack
