// Steps shared by the property sheet entry points and DrvDeviceCapabilities:
// the printer's information, the stale settings rule, the working DEVMODE,
// the resource modules of a sheet, the DEVMODE output rule and the commit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/devmode/devmode_record.h"
#include "ui/sheet_context.h"
#include "windows.h"

namespace kadu::ui {

// PRINTER_INFO_2 of a printer in its own buffer; null info on failure.
struct PrinterInfo {
  std::vector<BYTE> buffer;
  PRINTER_INFO_2W* info = nullptr;
};
PrinterInfo ReadPrinterInfo(HANDLE printer);

// The data stamps of the model's current data files (loading the model).
bool CurrentDataStamps(const WCHAR* driverName, uint16_t stamps[4]);
// A stored DEVMODE is stale when its size is not this driver's 1816 bytes or
// its data stamps differ from the current ones; a null one is not stale.
bool IsStaleDevmode(const DEVMODEW* stored, const uint16_t stamps[4]);

// The collate rule: a model without the Collate feature keeps no collation
// that a stored DEVMODE asked the application to do.
void ApplyCollateRule(DriverDevmode* dm);
// Paper 82 is kept with the length as the smaller side.
void ApplyPaper82Rule(DriverDevmode* dm);

// Writes `dm` to `out` in the shape of `in` (or whole, see docs/ui.md).
void WriteDevmodeOut(const DriverDevmode& dm, DWORD fMode, const DEVMODEW* in, DEVMODEW* out);

// Loads the sheet's strings and dialogs modules from the KADU.DAT settings of
// the model (else "General", else the defaults), in the library's folder.
void LoadSheetModules(const WCHAR* driverName, HMODULE* strings, HMODULE* dialogs);
void FreeSheetModules(HMODULE strings, HMODULE dialogs);
// The help file by the model's "Help File" setting and the language rule,
// else the installed driver's help file.
std::u16string FindHelpFile(const WCHAR* driverName, HANDLE printer);

// The commit step: the output DEVMODE and the applied result.
void CommitSheet(SheetContext* ctx);

// A new zero-filled context block (locked for the sheet's life); null when
// memory runs out.
SheetContext* NewSheetContext();
void FreeSheetContext(SheetContext* ctx);

}  // namespace kadu::ui
