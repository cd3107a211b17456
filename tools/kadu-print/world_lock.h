// The advisory lock that processes sharing one world folder take, as a
// spooler machine serialises driver updates against running jobs: installing
// or updating the driver holds it exclusively, a job holds it shared from
// reading the installed files to its end. The lock is flock(2) on the world
// folder itself, so a read-only world can be locked too.
#pragma once
#include <string>

namespace kadu_print {

enum class WorldLockMode { Shared, Exclusive };

struct WorldLock {
  int fd = -1;
  WorldLockMode mode = WorldLockMode::Shared;
};

// Waits for the lock on the current world root; false with a message when
// the folder cannot be opened or locked.
bool LockWorld(WorldLock* lock, WorldLockMode mode, std::string* error);
void UnlockWorld(WorldLock* lock);

}  // namespace kadu_print
