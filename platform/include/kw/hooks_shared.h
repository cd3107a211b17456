// Test hooks for kernel objects shared between processes (named mutexes and
// named file mappings).
#pragma once
#include <string>

namespace kw::hooks {

// Removes every shared object of the current world, also those a killed
// process left open; returns how many there were.
int SharedObjectsRemoveAll();
// Whether a shared object of that name (UTF-8, namespace prefix allowed) exists.
bool SharedObjectExists(const std::string& name);

}  // namespace kw::hooks
