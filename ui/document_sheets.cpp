// DrvDocumentPropertySheets: the printing preferences, and the DEVMODE that
// callers ask for without a sheet.
#include <cstring>

#include "common/devmode/devmode.h"
#include "common/report/exception_report.h"
#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "common/model/user_paper.h"
#include "kw/seh.h"
#include "ui/controls/control_classes.h"
#include "ui/lang_loader.h"
#include "ui/pages.h"
#include "ui/sheet_entry.h"
#include "ui/sheet_setup.h"
#include "ui/ui_state.h"

namespace kadu::ui {
namespace {

// The header's printer name is used when it is non-empty; otherwise the spooler's name is used.
const WCHAR* PrinterNameOf(const WCHAR* headerName, const PRINTER_INFO_2W* info) {
  return headerName && headerName[0] ? headerName : info->pPrinterName;
}

// The working DEVMODE without a sheet.
LONG DevmodeOnly(DOCUMENTPROPERTYHEADER* hdr) {
  PrinterInfo p = ReadPrinterInfo(hdr->hPrinter);
  if (!p.info) return -1;
  uint16_t stamps[4] = {};
  CurrentDataStamps(p.info->pDriverName, stamps);
  hdr->cbOut = sizeof(DriverDevmode);
  // A zero fMode or a missing output buffer is a size query, so only cbOut and the return value
  // carry the size.
  if (hdr->fMode == 0 || !hdr->pdmOut) return LONG(sizeof(DriverDevmode));
  DriverDevmode work;
  if (!BuildDefaultDevmode(&work, PrinterNameOf(hdr->pszPrinterName, p.info), hdr->hPrinter)) return -1;
  std::copy(stamps, stamps + 4, work.priv.wDataStamps);
  const DEVMODEW* stored = p.info->pDevMode;
  // When IsStaleDevmode flags the stored DEVMODE, it is ignored and both rules are skipped. The
  // caller's input is still merged below.
  if (!IsStaleDevmode(stored, stamps)) {
    if (stored) MergeDevmode(&work, stored, hdr->hPrinter);
    ApplyCollateRule(&work);
    ApplyPaper82Rule(&work);
  }
  // fieldsBefore holds the fields of the default and any stored DEVMODE, so the caller's merge
  // cannot remove them. fieldsAfter is filled only when that merge runs.
  DWORD fieldsBefore = work.dm.dmFields, fieldsAfter = 0;
  bool mergedIn = (hdr->fMode & DM_IN_BUFFER) && hdr->pdmIn;
  if (mergedIn) {
    MergeDevmode(&work, hdr->pdmIn, hdr->hPrinter);
    ApplyPaper82Rule(&work);
    fieldsAfter = work.dm.dmFields;
  }
  work.dm.dmFields |= fieldsBefore;
  // The collate and scale bits follow the fields as they stood after the caller's merge. If that
  // merge leaves DM_SCALE out of dmFields, the result lacks it even though fieldsBefore had it.
  if (mergedIn) {
    constexpr DWORD kTaken = 0x8000 | 0x10;  // DM_COLLATE, DM_SCALE: as the caller's DEVMODE says
    work.dm.dmFields = (work.dm.dmFields & ~kTaken) | (fieldsAfter & kTaken);
  }
  // With DM_UPDATE, every top-level window is told that this printer's DEVMODE changed, and this
  // happens before the output is written.
  if (hdr->fMode & DM_UPDATE)
    SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, (LPARAM)PrinterNameOf(hdr->pszPrinterName, p.info));
  if ((hdr->fMode & (DM_UPDATE | DM_COPY)) && hdr->pdmOut) WriteDevmodeOut(work, hdr->fMode, hdr->pdmIn, hdr->pdmOut);
  return 1;
}

// Creates one page from a dialog template found through the language lookup, and returns nullptr
// when the template is absent. The title goes into the caller's 128-character buffer.
HPROPSHEETPAGE MakePage(SheetContext* ctx, UINT templateId, UINT titleString, DLGPROC proc, bool commitOnRelease,
                        DWORD flags, WCHAR* title) {
  const void* tpl = FindRes(ctx->dialogs, templateId, RT_DIALOG, nullptr);
  if (!tpl) return nullptr;
  LoadResString(ctx->strings, titleString, title, 128);
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof(p);
  p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_USEFUSIONCONTEXT | flags;
  p.hInstance = ctx->dialogs;
  p.pResource = static_cast<LPCDLGTEMPLATEW>(tpl);
  p.pszTitle = title;
  p.pfnDlgProc = proc;
  p.lParam = (LPARAM)ctx;
  // A page gets SetupPageCallback only when it was asked to commit on release and the common sheet
  // callback exists.
  if (commitOnRelease && ctx->pfnComPropSheet) {
    p.dwFlags |= PSP_USECALLBACK;
    p.pfnCallback = SetupPageCallback;
  }
  return CreatePropertySheetPageW(&p);
}

// Starts from the stamped printer default, then merges into base the stored DEVMODE, the collate
// rule and the caller's input DEVMODE, in that order. When the stored DEVMODE is stale, base stays
// the printer default and the caller's input is ignored too.
LONG Init(PROPSHEETUI_INFO* info, DOCUMENTPROPERTYHEADER* hdr) {
  PrinterInfo p = ReadPrinterInfo(hdr->hPrinter);
  if (!p.info) return -1;
  uint16_t stamps[4] = {};
  CurrentDataStamps(p.info->pDriverName, stamps);
  const DEVMODEW* stored = p.info->pDevMode;
  bool stale = IsStaleDevmode(stored, stamps);
  SheetContext* ctx = NewSheetContext();
  if (!ctx) return -1;
  ctx->printer = hdr->hPrinter;
  CopyName(ctx->printerName, 65, PrinterNameOf(hdr->pszPrinterName, p.info));
  ctx->fMode = hdr->fMode;
  ctx->pdmOut = hdr->pdmOut;
  ctx->pdmIn = hdr->pdmIn;
  ctx->hComPropSheet = info->hComPropSheet;
  ctx->pfnComPropSheet = info->pfnComPropSheet;
  if (!BuildDefaultDevmode(&ctx->printerDefault, ctx->printerName, hdr->hPrinter)) {
    FreeSheetContext(ctx);
    return -1;
  }
  std::copy(stamps, stamps + 4, ctx->printerDefault.priv.wDataStamps);
  ctx->base = ctx->printerDefault;
  if (!stale) {
    if (stored) MergeDevmode(&ctx->base, stored, hdr->hPrinter);
    ApplyCollateRule(&ctx->base);
    if ((hdr->fMode & DM_IN_BUFFER) && hdr->pdmIn) MergeDevmode(&ctx->base, hdr->pdmIn, hdr->hPrinter);
  }
  LoadSheetModules(p.info->pDriverName, &ctx->strings, &ctx->dialogs);
  Process().helpPath = FindHelpFile(p.info->pDriverName, hdr->hPrinter);
  RefreshUserPaperCache(Process().iniPath);
  ctx->mayChange = (hdr->fMode & DM_NOPERMISSION) ? 0 : 1;
  // FinishContext must run after base is settled, because it copies base into the edited copy.
  FinishContext(ctx);
  RegisterControlClasses(Process().self, ctx->dialogs);
  struct PageRow {
    UINT tpl, title;
    DLGPROC proc;
  } rows[] = {{100, 2014, SetupDlgProc}, {200, 2015, JobOptionDlgProc}, {301, 2004, ImageDlgProc}};
  WCHAR title[128];
  // Only the first row's page commits on release. A page whose template is missing is skipped
  // without failing Init.
  for (size_t i = 0; i < 3; ++i) {
    HPROPSHEETPAGE page = MakePage(ctx, rows[i].tpl, rows[i].title, rows[i].proc, i == 0, PSP_HASHELP, title);
    if (page && info->pfnComPropSheet)
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)page, 0);
  }
  info->Result = 0;
  info->UserData = (ULONG_PTR)ctx;
  return 1;
}

LONG Sheets(PROPSHEETUI_INFO* info, LPARAM lp) {
  auto* ctx = reinterpret_cast<SheetContext*>(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      auto* hdr = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
      return hdr ? Init(info, hdr) : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lp);
      auto* hdr = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
      if (!h || !ctx) return -1;
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = hdr && hdr->pszPrinterName ? hdr->pszPrinterName : ctx->printerName;
      h->hInst = Process().self;
      h->IconID = 13;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* r = reinterpret_cast<SETRESULT_INFO*>(lp);
      if (!r) return -1;
      // Only an OK result calls CommitSheet; any other result is only recorded.
      if (ctx && r->Result == CPSUI_OK) CommitSheet(ctx);
      info->Result = ULONG_PTR(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (!ctx) return 1;
      if (ctx->pfnComPropSheet)
        ctx->pfnComPropSheet(ctx->hComPropSheet, CPSFUNC_SET_RESULT, (LPARAM)ctx->hComPropSheet,
                             (ctx->flags & kSheetApplied) ? CPSUI_OK : CPSUI_CANCEL);
      FreeSheetModules(ctx->strings, ctx->dialogs);
      FreeSheetContext(ctx);
      info->UserData = 0;
      return 1;
    default: return -1;
  }
}

}  // namespace

// Points the pages at a fresh edited copy of base, so base keeps the values the sheet started
// with. Also fills in the model data and the measurement choice.
void FinishContext(SheetContext* ctx) {
  ctx->edited = ctx->base;
  ctx->current = &ctx->edited;
  ctx->currentPriv = &ctx->edited.priv;
  if (const ModelInfo* m = FindModelInfo(ctx->edited.priv.szDriverName)) ctx->model = *m;
  // Keeps the low 15 bits of finisherType and sets bit 15 from bit 0 of wDeviceOptions; for
  // example, 0x0003 with that option bit set becomes 0x8003.
  ctx->model.finisherType = uint16_t((ctx->model.finisherType & 0x7FFF) |
                                     ((ctx->edited.priv.wDeviceOptions & 0x1) ? 0x8000 : 0));
  WCHAR measure[4] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 4);
  // A failed read leaves the buffer zero, so measure is 1 only when the first character read is
  // '1'.
  ctx->measure = measure[0] == u'1' ? 1 : 0;
}

// Runs fn under structured exception handling. result starts at -1, and a caught exception is
// reported with the given category and id and also yields -1.
LONG GuardedSheetCall(WORD category, SHORT id, LONG (*fn)(PROPSHEETUI_INFO*, LPARAM), PROPSHEETUI_INFO* info,
                      LPARAM lp) {
  LONG result = -1;
  EXCEPTION_RECORD rec{};
  if (!kw::SehTry([&] { result = fn(info, lp); }, &rec)) {
    ReportException(u"KADU_UI", Process().self, category, &rec, id);
    return -1;
  }
  return result;
}

LONG DocumentSheets(PROPSHEETUI_INFO* info, LPARAM lp) {
  // Without an info block, lp is the document header and only the DEVMODE is built, with no sheet.
  if (!info) return DevmodeOnly(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lp));
  return Sheets(info, lp);
}

}  // namespace kadu::ui

KADU_UI_EXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lp) {
  // At least one of info or lp is needed; which one is present decides between the sheet and the
  // DEVMODE-only path.
  if (!info && !lp) return -1;
  return kadu::ui::GuardedSheetCall(1002, 2, kadu::ui::DocumentSheets, info, lp);
}

KADU_UI_EXPORT BOOL WINAPI DevQueryPrintEx(DEVQUERYPRINT_INFO*) { return TRUE; }
