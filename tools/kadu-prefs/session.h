// One opening of the printing preferences or printer properties in one
// language: the actions, the pictures and the DEVMODE before and after.
#pragma once
#include <cstdio>
#include <string>

#include "tools/kadu-prefs/options.h"

namespace kadu_prefs {

bool RunSession(const Options& opt, const std::u16string& printer, const std::string& language, FILE* out,
                std::string* error);

}  // namespace kadu_prefs
