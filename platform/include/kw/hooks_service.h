// Test hooks for the service control manager. A service's configuration is
// its registry key; whether it runs is decided by a start hook, since no
// driver or service program runs here.
#pragma once
#include <functional>
#include <string>

#include "win/base.h"

namespace kw::hooks {

struct ServiceStart {
  DWORD error = 0;          // not 0: StartServiceW fails with it
  DWORD pendingQueries = 0; // status queries answered START_PENDING before RUNNING
  bool staysStopped = false; // starts, then is found stopped (the driver failed)
};
// Called by StartServiceW with the service's name; without a hook every
// start fails with ERROR_NOT_SUPPORTED.
void ServiceSetStartHook(std::function<ServiceStart(const std::string& name)> hook);
// Forgets the running state of every service and the counters (the
// configurations stay in the registry).
void ServicesReset();
// Current state (SERVICE_STOPPED …), 0 for a service that does not exist.
DWORD ServiceState(const std::string& name);
int ServiceManagerOpens();
int ServiceDeletes(const std::string& name);

}  // namespace kw::hooks
