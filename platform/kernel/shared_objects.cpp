#include "shared_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kw/hooks_shared.h"
#include "kw/world.h"

namespace kw {

constexpr uint32_t kMagic = 0x4B57534F;  // "KWSO"
constexpr size_t kHeaderBytes = 4096;    // the object starts page-aligned

struct SharedHeader {
  uint32_t magic;
  uint32_t kind;
  uint64_t payload;
  int32_t handles;  // unused; kept for the layout
  char name[512];
  // Processes holding handles, under the world's object lock. A process that
  // died holding some is dropped when found, as the kernel closes a dead
  // process's handles on Windows.
  struct Holder {
    int32_t pid, count;
  } holders[128];
};
static_assert(sizeof(SharedHeader) <= kHeaderBytes);

struct SharedSegment {
  std::string shmName;
  SharedHeader* header;
  size_t mapped;
};

namespace {

uint64_t Fnv(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Prefix() {
  char buf[40];
  std::snprintf(buf, sizeof buf, "/kw-%016llx-", static_cast<unsigned long long>(Fnv(WorldRoot())));
  return buf;
}

std::string ShmName(const std::string& name) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(Fnv(name)));
  return Prefix() + buf;
}

// Creation, opening and the last close are serialised between processes by
// a lock file in the world, so a segment is never removed while another
// process is opening it.
class ObjectLock {
 public:
  ObjectLock() {
    fd_ = ::open((WorldRoot() + "/.kw-objects.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ObjectLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }

 private:
  int fd_;
};

void Prune(SharedHeader* h) {
  for (auto& e : h->holders)
    if (e.pid && e.pid != getpid() && ::kill(e.pid, 0) != 0 && errno == ESRCH) e = SharedHeader::Holder{0, 0};
}

// Counts one more handle of this process; false when the table is full.
bool Hold(SharedHeader* h) {
  Prune(h);
  SharedHeader::Holder* free = nullptr;
  for (auto& e : h->holders) {
    if (e.pid == getpid()) {
      ++e.count;
      return true;
    }
    if (!e.pid && !free) free = &e;
  }
  if (!free) return false;
  *free = SharedHeader::Holder{getpid(), 1};
  return true;
}

// Drops one handle of this process; true when no process holds any.
bool Unhold(SharedHeader* h) {
  bool any = false;
  for (auto& e : h->holders) {
    if (e.pid == getpid() && --e.count <= 0) e = SharedHeader::Holder{0, 0};
  }
  Prune(h);
  for (auto& e : h->holders) any |= e.pid != 0;
  return !any;
}

SharedSegment* Map(int fd, const std::string& shmName, size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return nullptr;
  return new SharedSegment{shmName, static_cast<SharedHeader*>(p), bytes};
}

}  // namespace

std::string ObjectNamespaceName(const std::string& n) {
  if (n.rfind("Global\\", 0) == 0) return n.substr(7);
  if (n.rfind("Local\\", 0) == 0) return n.substr(6);
  if (n.rfind("Session\\", 0) == 0) {
    size_t at = n.find('\\', 8);
    if (at != std::string::npos) return n.substr(at + 1);
  }
  return n;
}

SharedSegment* SharedOpen(SharedKind kind, const std::string& name, size_t payload, bool mayCreate, bool* created,
                          void (*init)(void*)) {
  *created = false;
  if (name.empty() || name.size() >= sizeof(SharedHeader::name)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  std::string shm = ShmName(name);
  ObjectLock lock;
  int fd = ::shm_open(shm.c_str(), O_RDWR | O_CLOEXEC, 0600);
  SharedSegment* s = nullptr;
  if (fd >= 0) {
    struct stat st{};
    if (::fstat(fd, &st) == 0 && size_t(st.st_size) >= kHeaderBytes) s = Map(fd, shm, size_t(st.st_size));
    ::close(fd);
    if (!s) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    SharedHeader* h = s->header;
    if (h->magic != kMagic || h->kind != uint32_t(kind) || std::strncmp(h->name, name.c_str(), sizeof h->name) != 0) {
      ::munmap(h, s->mapped);
      delete s;
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (!Hold(h)) {
      ::munmap(h, s->mapped);
      delete s;
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
    return s;
  }
  if (!mayCreate) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  fd = ::shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  size_t bytes = kHeaderBytes + ((payload + 4095) & ~size_t(4095));
  if (fd < 0 || ::ftruncate(fd, off_t(bytes)) != 0 || !(s = Map(fd, shm, bytes))) {
    if (fd >= 0) {
      ::close(fd);
      ::shm_unlink(shm.c_str());
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ::close(fd);
  SharedHeader* h = s->header;
  h->kind = uint32_t(kind);
  h->payload = payload;
  Hold(h);
  std::strncpy(h->name, name.c_str(), sizeof h->name - 1);
  if (init) init(reinterpret_cast<char*>(h) + kHeaderBytes);
  h->magic = kMagic;
  *created = true;
  return s;
}

void* SharedPayload(SharedSegment* s) { return reinterpret_cast<char*>(s->header) + kHeaderBytes; }
size_t SharedPayloadSize(SharedSegment* s) { return size_t(s->header->payload); }

void SharedClose(SharedSegment* s) {
  if (!s) return;
  {
    ObjectLock lock;
    if (Unhold(s->header)) ::shm_unlink(s->shmName.c_str());
  }
  ::munmap(s->header, s->mapped);
  delete s;
}

namespace hooks {

int SharedObjectsRemoveAll() {
  // A process that died holding handles leaves its segments behind; a test
  // world removes what is left of its own objects.
  std::string prefix = Prefix().substr(1);
  int removed = 0;
  if (DIR* d = ::opendir("/dev/shm")) {
    while (dirent* e = ::readdir(d)) {
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
      if (::shm_unlink(("/" + std::string(e->d_name)).c_str()) == 0) ++removed;
    }
    ::closedir(d);
  }
  return removed;
}

bool SharedObjectExists(const std::string& name) {
  int fd = ::shm_open(ShmName(ObjectNamespaceName(name)).c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace hooks
}  // namespace kw
