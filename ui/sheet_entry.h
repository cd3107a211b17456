// The property sheet entry points and what they share.
#pragma once
#include "ui/export.h"
#include "ui/sheet_context.h"
#include "windows.h"

namespace kadu::ui {

// Makes the edited copy from the base copy, copies the model's description
// (finisher bit from the installed options) and reads the measurement system.
void FinishContext(SheetContext* ctx);
// Runs `fn` inside the exception guard; an exception gives -1 and one event.
LONG GuardedSheetCall(WORD category, SHORT id, LONG (*fn)(PROPSHEETUI_INFO*, LPARAM), PROPSHEETUI_INFO* info,
                      LPARAM lp);

}  // namespace kadu::ui

KADU_UI_EXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lp);
KADU_UI_EXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lp);
KADU_UI_EXPORT BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO* info);
