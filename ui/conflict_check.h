// The settings conflict checker: the conflict bits of a proposed combination
// of paper, source, media, duplex, output bin, layout and finishing, the
// fixes each conflict proposes, and the conflict dialog (2200) that shows
// them. See docs/ui.md for how several fixes are combined.
#pragma once
#include <cstdint>
#include <vector>

#include "common/devmode/devmode_record.h"
#include "common/model/model_record.h"
#include "ui/sheet_context.h"
#include "windows.h"

namespace kadu::ui {

// Changed items (the setting the user just changed).
enum ChangedItem : int {
  kItemPaper = 1, kItemSource = 2, kItemMedia = 3, kItemDuplex = 4, kItemOutputBin = 5, kItemBooklet = 6,
  kItemResolution = 7, kItemImage = 8, kItemLongEdge = 9, kItemFinishing = 10, kItemPoster = 11, kItemLayout = 12,
  kItemColour = 13,
};

struct CheckInput {
  int changedItem = 0, changedValue = 0;
  int paperCode = 0;        // for fit to page: the output paper
  bool customSize = false;  // a custom size (256, 263, 264) or a user-defined paper
  int width = 0, length = 0;  // its size, 0.1 mm
  int source = 7, media = 0;
  int duplex = 1;           // 1 none, 2/3 long/short edge, 4/5 automatic, 6/7 manual
  int outputBin = 0;        // 0, 1, 17, 18
  int layoutMode = 0;       // dwFinishingMode
  WORD deviceOptions = 0, paperFlags = 0;
  DWORD finishingOption = 0;
  DWORD fitPage = 0;        // dwFitPage
};

// The fixes a conflict can propose, in the order the dialog lists them.
enum class Fix {
  PaperDefault, FitPaper, FitToPage, SourceManual, SourceAuto, SourceTray1, Media0, Media5, DuplexOff, NupOff, Copies1,
  OutputBin, OutputBin18, LayoutOff, Resolution, ImageSetting, OutputBin0, LongEdge, FinishingOff, PaperA3,
};

// Fills the input from the DEVMODE (paper, source, media, duplex, bin, layout
// and options as they are now); the caller then sets what changes.
CheckInput InputFromDevmode(const ModelInfo& info, const DriverDevmode& dm);
// The manual duplex and effective source fields the check sets first.
void ApplyCheckSideEffects(const ModelInfo& info, const CheckInput& in, DriverDevmode* dm);
// The conflict word.
uint32_t EvaluateConflicts(const ModelInfo& info, const DriverDevmode& dm, const CheckInput& in);
// The fixes of a conflict word, without those that would change the user's
// item, each once, in dialog order.
std::vector<Fix> ProposeFixes(const ModelInfo& info, const DriverDevmode& dm, const CheckInput& in, uint32_t bits);
// Writes the fixes to the DEVMODE.
void ApplyFixes(const ModelInfo& info, const std::vector<Fix>& fixes, const CheckInput& in, DriverDevmode* dm);

// The whole check on the sheet's current DEVMODE: 1 accepted (fixes, if
// any, written), 2 cancelled (the DEVMODE exactly as before the call).
int CheckSettings(HWND page, SheetContext* ctx, const CheckInput& in);

}  // namespace kadu::ui
