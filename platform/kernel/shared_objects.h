// Layer-internal: named kernel objects shared between processes of one
// world (named mutexes, named file mappings). Each is a POSIX shared memory
// segment named after the world root and the object name; a header page
// holds the kind, the name and a count of open handles in all processes,
// the object itself follows. The last close removes the segment.
#pragma once
#include <cstddef>
#include <string>

#include "win/base.h"

namespace kw {

struct SharedSegment;

enum class SharedKind : uint32_t { Mutex = 1, Mapping = 2 };

// Opens the object of that name, or creates it with `payload` bytes (zeroed,
// then `init` runs on them before any other process can see it). `created`
// tells which; an object of another kind fails with ERROR_INVALID_HANDLE, a
// missing one without `mayCreate` with ERROR_FILE_NOT_FOUND.
SharedSegment* SharedOpen(SharedKind kind, const std::string& name, size_t payload, bool mayCreate, bool* created,
                          void (*init)(void* payload) = nullptr);
void* SharedPayload(SharedSegment* s);
size_t SharedPayloadSize(SharedSegment* s);
void SharedClose(SharedSegment* s);

// Kernel object names: "Global\", "Local\" and "Session\<n>\" prefixes name
// the same object here, since the machine has one session namespace.
std::string ObjectNamespaceName(const std::string& utf8);

}  // namespace kw
