/*
 * Helpers for the sheet entry points: reading the printer and the model's data stamps to judge a
 * stored DEVMODE stale, adjusting the working DEVMODE by the collate and paper rules, and loading
 * the sheet's two resource modules and publishing them in the process state. They also write the
 * chosen copy to the caller's output DEVMODE at commit. The context block is allocated and locked
 * here, and freed through the handle it carries.
 */
#include "ui/sheet_setup.h"

#include <algorithm>
#include <cstring>

#include "common/devmode/devmode.h"
#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "ui/lang_loader.h"
#include "ui/ui_state.h"

namespace kadu::ui {

PrinterInfo ReadPrinterInfo(HANDLE printer) {
  PrinterInfo p;
  DWORD needed = 0;
  // The first call only asks for the size. A zero size means the printer could not be read, and
  // info stays null.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (!needed) return p;
  p.buffer.resize(needed);
  if (!GetPrinterW(printer, 2, p.buffer.data(), needed, &needed)) return p;
  // info points into buffer, so it is valid only as long as this PrinterInfo's buffer is.
  p.info = reinterpret_cast<PRINTER_INFO_2W*>(p.buffer.data());
  return p;
}

bool CurrentDataStamps(const WCHAR* driverName, uint16_t stamps[4]) {
  WORD words[6] = {};
  BOOL differ = FALSE;
  if (!LoadModelRecord(driverName, words, FALSE, &differ)) return false;
  std::copy(words, words + 4, stamps);
  return true;
}

bool IsStaleDevmode(const DEVMODEW* stored, const uint16_t stamps[4]) {
  if (!stored) return false;
  // The size check comes first, so the private part is read only from a DEVMODE of this driver's
  // full size.
  if (size_t(stored->dmSize) + stored->dmDriverExtra != sizeof(DriverDevmode)) return true;
  const auto* dm = reinterpret_cast<const DriverDevmode*>(stored);
  return !std::equal(stamps, stamps + 4, dm->priv.wDataStamps);
}

void ApplyCollateRule(DriverDevmode* dm) {
  // The record of the DEVMODE's driver, which keys the model data.
  const ModelRecord* rec = FindModelRecord(dm->priv.szDriverName);
  // A driver with no record counts as having no features, so the rule then applies to it.
  uint32_t features = rec ? rec->info.features : 0;
  if (!(features & kCollate) && (dm->priv.wDetailFlags & 0x10)) {
    dm->dm.dmCollate = 0;
    dm->priv.wDriverCollate = 0;
  }
}

void ApplyPaper82Rule(DriverDevmode* dm) {
  // Example: width 100 and length 200 become width 200 and length 100. Other paper sizes are left
  // alone.
  if (dm->dm.dmPaperSize != 82) return;
  short a = dm->dm.dmPaperWidth, b = dm->dm.dmPaperLength;
  dm->dm.dmPaperWidth = std::max(a, b);
  dm->dm.dmPaperLength = std::min(a, b);
}

void WriteDevmodeOut(const DriverDevmode& dm, DWORD fMode, const DEVMODEW* in, DEVMODEW* out) {
  if (!out) return;
  bool useIn = (fMode & DM_IN_BUFFER) && in;
  bool sameLayout = useIn && in->dmSpecVersion == 0x401 && in->dmDriverVersion == 0x500 && in->dmSize == 220 &&
                    in->dmDriverExtra == 1596 &&
                    std::memcmp(reinterpret_cast<const DriverDevmode*>(in)->priv.szDriverName, dm.priv.szDriverName,
                                sizeof(dm.priv.szDriverName)) == 0;
  // Without an input DEVMODE, or with one of exactly this fixed shape and driver name, the whole
  // record is copied.
  if (!useIn || sameLayout) {
    std::memcpy(out, &dm, sizeof(dm));
    return;
  }
  DEVMODEW shape{};
  // Each part takes the smaller shape. For example, an input with a smaller public part gives its
  // own size and spec version, while a larger private part keeps the record's.
  bool inSmallerPublic = in->dmSize < dm.dm.dmSize;
  shape.dmSpecVersion = inSmallerPublic ? in->dmSpecVersion : dm.dm.dmSpecVersion;
  shape.dmSize = inSmallerPublic ? in->dmSize : dm.dm.dmSize;
  bool inSmallerPrivate = in->dmDriverExtra < dm.dm.dmDriverExtra;
  shape.dmDriverVersion = inSmallerPrivate ? in->dmDriverVersion : dm.dm.dmDriverVersion;
  shape.dmDriverExtra = inSmallerPrivate ? in->dmDriverExtra : dm.dm.dmDriverExtra;
  // CopyDevmodeCompatible keeps the output's sizes: set them first.
  out->dmSpecVersion = shape.dmSpecVersion;
  out->dmSize = shape.dmSize;
  out->dmDriverVersion = shape.dmDriverVersion;
  out->dmDriverExtra = shape.dmDriverExtra;
  CopyDevmodeCompatible(&dm.dm, out);
  out->dmSpecVersion = DevmodeSpecForSize(out);
}

namespace {
std::u16string Setting(int code, const WCHAR* driverName, const char16_t* fallback) {
  WCHAR buf[521] = {};
  DWORD n = ReadDriverSetting(code, driverName, buf, 521);
  return n ? std::u16string(buf, n) : std::u16string(fallback);
}
}  // namespace

void LoadSheetModules(const WCHAR* driverName, HMODULE* strings, HMODULE* dialogs) {
  std::u16string folder = OwnFolder();
  auto load = [&](int code, const char16_t* fallback) {
    HMODULE m = LoadResourceModule(folder + Setting(code, driverName, fallback));
    // When the module named by the setting fails to load, the default name is tried.
    if (!m) m = LoadResourceModule(folder + fallback);
    return m;
  };
  *strings = load(11, u"KADUS%s.DLL");
  *dialogs = load(12, u"KADUR%s.DLL");
  // Without a dialogs module both handles are the same module, which FreeSheetModules relies on.
  if (!*dialogs) *dialogs = *strings;
  UiProcess& p = Process();
  p.strings = *strings;
  p.dialogs = *dialogs;
}

void FreeSheetModules(HMODULE strings, HMODULE dialogs) {
  UiProcess& p = Process();
  // The process slots are cleared only if they still hold this sheet's modules, since another
  // sheet may have loaded its own since.
  if (p.strings == strings) p.strings = nullptr;
  if (p.dialogs == dialogs) p.dialogs = nullptr;
  if (dialogs && dialogs != strings) FreeResourceModule(dialogs);
  if (strings) FreeResourceModule(strings);
}

std::u16string FindHelpFile(const WCHAR* driverName, HANDLE printer) {
  std::u16string name = Setting(51, driverName, u"");
  if (!name.empty()) {
    std::u16string path = OwnFolder() + name;
    if (ResolveLanguageFile(&path)) return path;
  }
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 3, buf.data(), needed, &needed)) return {};
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  return d->pHelpFile ? std::u16string(d->pHelpFile) : std::u16string();
}

void CommitSheet(SheetContext* ctx) {
  bool applied = ctx->flags & kSheetApplied;
  // A prompted sheet closed without apply gets the base copy; otherwise it gets the edits.
  const DriverDevmode& out = ((ctx->fMode & DM_IN_PROMPT) && !applied) ? ctx->base : ctx->edited;
  if ((ctx->fMode & (DM_UPDATE | DM_COPY)) && ctx->pdmOut) WriteDevmodeOut(out, ctx->fMode, ctx->pdmIn, ctx->pdmOut);
  if (applied && ctx->pfnComPropSheet)
    ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT, (LPARAM)ctx->hComPropSheet, CPSUI_OK);
  ctx->committed = true;
}

SheetContext* NewSheetContext() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SheetContext));
  if (!block) return nullptr;
  auto* ctx = static_cast<SheetContext*>(GlobalLock(block));
  if (!ctx) {
    GlobalFree(block);
    return nullptr;
  }
  // The context keeps its own handle, so FreeSheetContext can unlock and free the block from the
  // pointer alone.
  ctx->block = block;
  return ctx;
}

void FreeSheetContext(SheetContext* ctx) {
  if (!ctx) return;
  HGLOBAL block = ctx->block;
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace kadu::ui
