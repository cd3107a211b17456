/*
 * Takes and drops a flock(2) lock on the world root directory, keeping the open descriptor in
 * WorldLock; calling LockWorld again first drops any lock already held.
 */
#include "tools/kadu-print/world_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kw/world.h"

namespace kadu_print {

bool LockWorld(WorldLock* lock, WorldLockMode mode, std::string* error) {
  UnlockWorld(lock);
  std::string root = kw::WorldRoot();
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the world folder " + root + ": " + std::strerror(errno);
    return false;
  }
  int op = mode == WorldLockMode::Exclusive ? LOCK_EX : LOCK_SH;
  int rc;
  // A signal may interrupt the wait; retrying keeps the call blocking until the lock is granted or
  // a real error occurs.
  do rc = ::flock(fd, op);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    *error = "cannot lock the world folder " + root + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  lock->fd = fd;
  lock->mode = mode;
  return true;
}

void UnlockWorld(WorldLock* lock) {
  if (lock->fd < 0) return;
  ::close(lock->fd);  // closing the only descriptor releases the lock
  lock->fd = -1;
}

}  // namespace kadu_print
