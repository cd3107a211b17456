// DrvDevicePropertySheets: the printer properties (the Device options page).
#include "common/devmode/devmode.h"
#include "common/model/model_files.h"
#include "ui/controls/control_classes.h"
#include "ui/lang_loader.h"
#include "ui/pages.h"
#include "ui/sheet_entry.h"
#include "ui/sheet_setup.h"
#include "ui/ui_state.h"

namespace kadu::ui {
namespace {

// Builds the printer-properties context and adds its one page. Returns 1 with the context stored
// in info->UserData, 0 when the spooler's printer data cannot be read, and -1 when the context or
// the default DEVMODE cannot be made.
LONG Init(PROPSHEETUI_INFO* info, DEVICEPROPERTYHEADER* hdr) {
  PrinterInfo p = ReadPrinterInfo(hdr->hPrinter);
  if (!p.info) return 0;
  uint16_t stamps[4] = {};
  CurrentDataStamps(p.info->pDriverName, stamps);
  SheetContext* ctx = NewSheetContext();
  if (!ctx) return -1;
  ctx->printer = hdr->hPrinter;
  // The caller's printer name wins when it is non-empty; otherwise the spooler's name is used.
  CopyName(ctx->printerName, 65, hdr->pszPrinterName && hdr->pszPrinterName[0] ? hdr->pszPrinterName
                                                                                 : p.info->pPrinterName);
  ctx->hComPropSheet = info->hComPropSheet;
  ctx->pfnComPropSheet = info->pfnComPropSheet;
  // A failed default DEVMODE frees the context at once, because nothing outside this call refers
  // to it yet.
  if (!BuildDefaultDevmode(&ctx->base, ctx->printerName, hdr->hPrinter)) {
    FreeSheetContext(ctx);
    return -1;
  }
  std::copy(stamps, stamps + 4, ctx->base.priv.wDataStamps);
  // Nothing stored is merged here, unlike the document sheet, so the base and the printer default
  // start out identical.
  ctx->printerDefault = ctx->base;
  FinishContext(ctx);
  LoadSheetModules(p.info->pDriverName, &ctx->strings, &ctx->dialogs);
  Process().helpPath = FindHelpFile(p.info->pDriverName, hdr->hPrinter);
  ctx->mayChange = (hdr->Flags & DPS_NOPERMISSION) ? 0 : 1;
  ctx->flags |= kSheetDevice;
  RegisterControlClasses(Process().self, ctx->dialogs);
  const void* tpl = FindRes(ctx->dialogs, 400, RT_DIALOG, nullptr);
  // The page is added only when its template exists in the dialog module and the common sheet
  // callback was given; Init succeeds either way.
  if (tpl && info->pfnComPropSheet) {
    // Static thread-local storage keeps the title buffer alive after Init returns, while the page
    // description holds a pointer to it.
    static thread_local WCHAR title[128];
    LoadResString(ctx->strings, 2013, title, 128);
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_USEFUSIONCONTEXT;
    page.hInstance = ctx->dialogs;
    page.pResource = static_cast<LPCDLGTEMPLATEW>(tpl);
    page.pszTitle = title;
    page.pfnDlgProc = DeviceOptionsDlgProc;
    page.lParam = (LPARAM)ctx;
    if (HPROPSHEETPAGE h = CreatePropertySheetPageW(&page))
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)h, 0);
  }
  info->Result = 0;
  // Sheets reads the context back from UserData for every later reason.
  info->UserData = (ULONG_PTR)ctx;
  return 1;
}

LONG Sheets(PROPSHEETUI_INFO* info, LPARAM lp) {
  auto* ctx = reinterpret_cast<SheetContext*>(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* hdr = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
      return hdr ? Init(info, hdr) : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
      auto* hdr = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
      if (!h || !ctx) return -1;
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = hdr && hdr->pszPrinterName ? hdr->pszPrinterName : ctx->printerName;
      h->hInst = Process().self;
      h->IconID = 64082;
      return 1;
    }
    // Only records the result; unlike the document sheet, nothing is committed on CPSUI_OK.
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* r = reinterpret_cast<SETRESULT_INFO*>(lp);
      if (!r) return -1;
      info->Result = ULONG_PTR(r->Result);
      return 1;
    }
    // Reports OK to the common sheet only when kSheetApplied was set, then frees the language
    // modules and the context.
    case PROPSHEETUI_REASON_DESTROY:
      if (!ctx) return 1;
      // Saving the installed options to the printer belongs to the Device
      // options page, which is not built yet.
      if (ctx->pfnComPropSheet)
        ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT, (LPARAM)ctx->hComPropSheet,
                             (ctx->flags & kSheetApplied) ? CPSUI_OK : CPSUI_CANCEL);
      FreeSheetModules(ctx->strings, ctx->dialogs);
      FreeSheetContext(ctx);
      // Clearing UserData makes a repeated DESTROY return at once.
      info->UserData = 0;
      return 1;
    default: return -1;
  }
}

}  // namespace
}  // namespace kadu::ui

KADU_UI_EXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lp) {
  // Both the info block and its initial header are required before any reason is dispatched.
  if (!info || !info->lParamInit) return -1;
  (void)lp;
  return kadu::ui::Sheets(info, lp);
}
