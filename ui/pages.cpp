/*
 * Property page procedures that all run one shared handler: the help filter first, then the sheet
 * context taken from the page parameter at WM_INITDIALOG and read back from DWLP_USER afterwards.
 * Apply marks the context applied and, on the Setup page of a document sheet, commits. Reset
 * clears the mark. The Setup page's release callback runs the commit step as well.
 */
#include "ui/pages.h"

#include <cstring>

#include "ui/sheet_context.h"
#include "ui/sheet_setup.h"
#include "ui/ui_state.h"

namespace kadu::ui {
namespace {

// Null until WM_INITDIALOG has stored the context, so notifications before that are declined.
SheetContext* ContextOf(HWND h) { return reinterpret_cast<SheetContext*>(GetWindowLongPtrW(h, DWLP_USER)); }

// What every page does while its own procedure is missing: keep the context,
// disable the controls when changes are denied, apply and reset.
INT_PTR PageCommon(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool commitOnApply) {
  if (HelpFilter(msg, wp, lp)) return TRUE;
  switch (msg) {
    case WM_INITDIALOG: {
      auto* ctx = reinterpret_cast<SheetContext*>(reinterpret_cast<PROPSHEETPAGEW*>(lp)->lParam);
      // Stored here so that later messages, which carry no page parameter, can find the context.
      SetWindowLongPtrW(h, DWLP_USER, (LONG_PTR)ctx);
      if (ctx && !ctx->mayChange)
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) EnableWindow(c, FALSE);
      return TRUE;
    }
    case WM_NOTIFY: {
      SheetContext* ctx = ContextOf(h);
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (!ctx) return FALSE;
      if (hdr->code == PSN_APPLY) {
        ctx->flags |= kSheetApplied;
        if (commitOnApply && !(ctx->flags & kSheetDevice)) {
          // Apply takes effect at once: the edits become the base copy.
          ctx->base = ctx->edited;
          CommitSheet(ctx);
        }
        // A dialog procedure returns notification results through DWLP_MSGRESULT, not through its
        // return value.
        SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      if (hdr->code == PSN_RESET) {
        // Clearing the mark makes a later commit of a prompted sheet write the base copy rather
        // than the edits.
        ctx->flags &= WORD(~kSheetApplied);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

bool HelpFilter(UINT msg, WPARAM wp, LPARAM lp) {
  // Once process attach has finished, nothing is swallowed; before that, help requests from any of
  // the four routes below are.
  if (Process().helpAvailable) return false;
  switch (msg) {
    case WM_HELP: case WM_CONTEXTMENU: return true;
    case WM_COMMAND: return LOWORD(wp) == 50;
    case WM_NOTIFY: return lp && reinterpret_cast<NMHDR*>(lp)->code == PSN_HELP;
    default: return false;
  }
}

INT_PTR CALLBACK DeviceOptionsDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return PageCommon(h, msg, wp, lp, false);
}

UINT CALLBACK SetupPageCallback(HWND, UINT msg, PROPSHEETPAGEW* page) {
  if (msg == PSPCB_RELEASE && page) {
    auto* ctx = reinterpret_cast<SheetContext*>(page->lParam);
    if (ctx) CommitSheet(ctx);
  }
  // A nonzero result also lets the page be created when the callback gets PSPCB_CREATE.
  return 1;
}

}  // namespace kadu::ui

KADU_UI_EXPORT INT_PTR CALLBACK SetupDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return kadu::ui::PageCommon(h, msg, wp, lp, true);
}
KADU_UI_EXPORT INT_PTR CALLBACK JobOptionDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return kadu::ui::PageCommon(h, msg, wp, lp, false);
}
KADU_UI_EXPORT INT_PTR CALLBACK ImageDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return kadu::ui::PageCommon(h, msg, wp, lp, false);
}
