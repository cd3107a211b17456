// Reading the document defaults of a model from its data files, key by key.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/model/user_defaults_record.h"
#include "windows.h"

namespace kadu {

struct ModelInfo;

// The built-in block (driver name empty).
const UserDefaults& BuiltinUserDefaults();

// One pass over a data file: every key present in `file` replaces the value in
// `ud`; absent keys (and empty text keys) keep it. The model's lists resolve
// the cover source.
void ReadUserDefaultsPass(const std::u16string& file, const ModelInfo& info, UserDefaults* ud);
// After the last pass: the EMF spooling value is kept inverted (1 unless the
// merged value is 1).
void FinishUserDefaults(UserDefaults* ud);
// "Compression" of the driver's capability file into 2362 and 2364.
void ReadCompressionCapability(const std::u16string& driverFolder, const WCHAR* driverName, UserDefaults* ud);

// Number of keys in the table, and the section and key of row i, for
// documentation checks and tests.
size_t UserDefaultsKeyCount();
void UserDefaultsKey(size_t i, const char16_t** section, const char16_t** key, size_t* offset);

}  // namespace kadu
