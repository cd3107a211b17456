/*
 * Rebuilds the record's model from its own driver name and option bit 0, derives the range context
 * for its print quality, and walks the field range table in order, returning the first row the
 * context rejects.
 */
#include "common/devmode/devmode_check.h"

#include <cstring>

#include "common/devmode/devmode_model.h"
#include "common/devmode/devmode_rules.h"

namespace kadu {

const FieldRange* FirstFieldOutOfRange(const DriverDevmode& dm) {
  DevmodeModel m;
  WCHAR name[kDevmodeNameChars];
  std::memcpy(name, dm.priv.szDriverName, sizeof(name));
  // The name is cut at its last character, so it is terminated even when the record's is not.
  name[kDevmodeNameChars - 1] = 0;
  TakeDevmodeModel(name, dm.priv.wDeviceOptions & 0x1, &m);
  int quality = dm.dm.dmPrintQuality;
  const RangeContext ctx = DevmodeRangeContext(m, QualityResolution(m.info, &quality));
  size_t n = 0;
  const FieldRange* rows = DevmodeFieldRanges(&n);
  for (size_t i = 0; i < n; ++i)
    if (!DevmodeFieldAccepts(rows[i], DevmodeReadField(dm, rows[i]), ctx)) return &rows[i];
  return nullptr;
}

}  // namespace kadu
