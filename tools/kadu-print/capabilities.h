// --capabilities: every answer of the interface library's
// DrvDeviceCapabilities for the installed printer.
#pragma once
#include <cstdio>
#include <string>

#include "common/devmode/devmode_record.h"

namespace kadu_print {

bool PrintCapabilities(const std::u16string& printer, const kadu::DriverDevmode& devmode, FILE* out,
                       std::string* error);

}  // namespace kadu_print
