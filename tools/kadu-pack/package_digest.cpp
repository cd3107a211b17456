/*
 * Computes a file's SHA-256 with OpenSSL's EVP interface, reading it in 64 KiB chunks, and returns
 * it as lower-case hex, two digits per byte, high nibble first.
 */
#include "package_digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kadu::pack {

bool PackageSha256(const std::string& path, std::string* hex, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    *error = "cannot read " + path + " for its SHA-256: " + std::strerror(errno);
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  // thread_local keeps the 64 KiB buffer off the stack and separate for each thread.
  static thread_local unsigned char buf[1 << 16];
  // fread returns 0 both at end of file and on a read error, so ferror below tells the two apart.
  for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;)
    ok = EVP_DigestUpdate(ctx.get(), buf, n) == 1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (ok && std::ferror(f.get())) {
    *error = "cannot read " + path + " for its SHA-256";
    return false;
  }
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    *error = "the SHA-256 of " + path + " cannot be computed";
    return false;
  }
  static const char kDigits[] = "0123456789abcdef";
  hex->clear();
  // For SHA-256 length is 32, giving 64 hex digits.
  for (unsigned int i = 0; i < length; ++i) {
    hex->push_back(kDigits[digest[i] >> 4]);
    hex->push_back(kDigits[digest[i] & 15]);
  }
  return true;
}

}  // namespace kadu::pack
