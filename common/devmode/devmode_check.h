// Checking a complete record against the range table, for the record's own
// model and quality: what the merge and the defaults promise, as the tests and
// the fuzz target verify it.
#pragma once
#include "common/devmode/devmode_ranges.h"
#include "common/devmode/devmode_record.h"

namespace kadu {

// The first field of a complete record that lies outside its accepted
// range (for the record's own model and quality), or null.
const FieldRange* FirstFieldOutOfRange(const DriverDevmode& dm);

}  // namespace kadu
