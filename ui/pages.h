// The property pages and the help filter every dialog procedure runs first.
// The pages' own work (their controls and the DEVMODE fields they edit) is
// not built yet: until then they show their templates, keep the sheet's
// context and take part in apply and reset (see docs/ui.md).
#pragma once
#include "ui/export.h"
#include "windows.h"

namespace kadu::ui {

// TRUE when the message is swallowed because help is not available yet.
bool HelpFilter(UINT msg, WPARAM wp, LPARAM lp);
// The Device options page (no exported name).
INT_PTR CALLBACK DeviceOptionsDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The Setup page's release: runs the commit step of a document sheet.
UINT CALLBACK SetupPageCallback(HWND h, UINT msg, PROPSHEETPAGEW* page);

}  // namespace kadu::ui

KADU_UI_EXPORT INT_PTR CALLBACK SetupDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
KADU_UI_EXPORT INT_PTR CALLBACK JobOptionDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
KADU_UI_EXPORT INT_PTR CALLBACK ImageDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
