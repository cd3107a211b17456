// Test hooks for MS-DOS device names: devices exist only when a test (or the
// start hook of a driver service) defines them.
#pragma once
#include <string>

namespace kw::hooks {

void DosDeviceDefine(const std::string& name, const std::string& target);
void DosDeviceRemove(const std::string& name);
void DosDevicesClear();
// QueryDosDevice calls for this name since the last clear.
int DosDeviceQueries(const std::string& name);

}  // namespace kw::hooks
