// The settings conflict checker: conflicts and the fixes they propose, in a
// table by case, and the conflict dialog's OK (fixes written) and Cancel
// (nothing changed, not even the fields the check sets first).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/devmode/devmode.h"
#include "common/model/model_accessors.h"
#include "common/model/model_store.h"
#include "kw/hooks_user.h"
#include "tests/ui/ui_fixture.h"
#include "ui/conflict_check.h"
#include "ui/lang_loader.h"
#include "ui/sheet_context.h"
#include "ui/sheet_entry.h"
#include "ui/sheet_setup.h"
#include "windows.h"

namespace {

using kadu::DriverDevmode;
using kadu::ui::CheckInput;
using kadu::ui::Fix;

// One parameterised case: the model to install, a setup editing the DEVMODE and the check input,
// the conflict bits that must appear, and fixes that must or must not be proposed.
struct Case {
  const char* name;
  const char* model;
  // Changes the DEVMODE and the input made from it.
  void (*setup)(DriverDevmode* dm, CheckInput* in);
  // Checked as a subset, so other bits may be set as well.
  uint32_t wantBits;     // bits that must be set
  std::vector<Fix> want;  // fixes that must be proposed
  std::vector<Fix> never; // fixes that must not be
};

// Fix values are compared by equality, so order in the list does not matter.
bool Contains(const std::vector<Fix>& v, Fix f) { return std::find(v.begin(), v.end(), f) != v.end(); }

const Case kCases[] = {
    // The shipped A4 models list no paper printed reduced: the fixture marks
    // Letter so (see ReducedPaper below).
    {"ReducedPaperOnAnA4ModelProposesFitToPage", "Halvorn KADU 2630dn",
     [](DriverDevmode*, CheckInput* in) {
       in->changedItem = 1;
       in->paperCode = 1;
       in->changedValue = 1;
       in->fitPage = 0;
     },
     0x4000000, {Fix::FitToPage}, {}},
    {"SmallCustomSizeFromTray1ProposesAutomaticSource", "Halvorn KADU 2630dn",
     [](DriverDevmode*, CheckInput* in) {
       in->changedItem = 1;
       in->paperCode = 256;
       in->changedValue = 256;
       in->customSize = true;
       in->width = 900;
       in->length = 1500;
       in->source = 1;
     },
     0x1, {Fix::SourceAuto}, {Fix::PaperDefault}},
    {"Tray1WithASmallCustomSizeProposesTheDefaultPaper", "Halvorn KADU 2630dn",
     [](DriverDevmode*, CheckInput* in) {
       in->changedItem = 2;
       in->changedValue = 1;
       in->paperCode = 256;
       in->customSize = true;
       in->width = 900;
       in->length = 1500;
       in->source = 1;
     },
     0x1, {Fix::PaperDefault}, {Fix::SourceAuto, Fix::SourceManual}},
    {"ManualDuplexWithTwoCopiesProposesOneCopy", "Halvorn KADU 2630dn",
     [](DriverDevmode* dm, CheckInput* in) {
       dm->dm.dmCopies = 2;
       in->changedItem = 4;
       in->changedValue = 1;
       in->deviceOptions &= WORD(~0x8);
       in->duplex = 2;
     },
     0x20000000, {Fix::Copies1}, {Fix::DuplexOff}},
    {"EnvelopeOnPlainMediaProposesEnvelopeMedia", "Halvorn KADU 2630dn",
     [](DriverDevmode*, CheckInput* in) {
       in->changedItem = 1;
       in->paperCode = 20;
       in->changedValue = 20;
       in->media = 0;
     },
     0x2, {Fix::Media5}, {Fix::PaperDefault}},
    {"StapleWithOutputBin0ProposesTheFinisherBin", "Halvorn KADU 4550fx",
     [](DriverDevmode*, CheckInput* in) {
       in->changedItem = 10;
       in->changedValue = 1;
       in->finishingOption = 1;
       in->outputBin = 0;
       in->deviceOptions |= 0x1;
     },
     0x40000, {Fix::OutputBin18}, {Fix::FinishingOff}},
    {"BookletOfACustomSizeProposesTheFitPaper", "Halvorn KADU 4550fx",
     [](DriverDevmode*, CheckInput* in) {
       in->changedItem = 6;
       in->changedValue = 1;
       in->layoutMode = 1;
       in->paperCode = 256;
       in->customSize = true;
       in->width = 2100;
       in->length = 2970;
     },
     0x10, {Fix::FitPaper}, {Fix::LayoutOff}},
};

// Before each case, installs the case's model and fills dm_ with the driver's DEVMODE through
// DrvDocumentPropertySheets with DM_OUT_BUFFER.
class Conflicts : public kadu_test::UiFixture, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_TRUE(Install(GetParam().model));
    ASSERT_TRUE(Open());
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = handle_;
    h.pszPrinterName = printer_.data();
    h.pdmOut = &dm_.dm;
    h.fMode = DM_OUT_BUFFER;
    // The call must return 1 for dm_ to hold a DEVMODE the cases can start from.
    ASSERT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), 1);
    // FindModelInfo's result is dereferenced, so the installed model must be one it knows.
    info_ = *kadu::FindModelInfo(printer_.c_str());
  }
  DriverDevmode dm_{};
  kadu::ModelInfo info_{};
};

TEST_P(Conflicts, BitsAndFixes) {
  const Case& c = GetParam();
  // Only cases whose name starts with "Reduced" do this: bit 0x200 is ORed into the mask, in the
  // record FindModelRecord returns, of the model's paper with code 1.
  if (std::string(c.name).rfind("Reduced", 0) == 0) {
    kadu::ModelRecord* rec = kadu::FindModelRecord(printer_.c_str());
    int index = kadu::PaperIndexOfCode(info_, 1);
    ASSERT_GE(index, 0);
    rec->paperMasks[info_.paper.items[index]] |= 0x200;
  }
  // The input starts from the DEVMODE as the driver returned it; the case's setup then edits both.
  CheckInput in = kadu::ui::InputFromDevmode(info_, dm_);
  c.setup(&dm_, &in);
  // Side effects are applied before evaluation, so EvaluateConflicts sees the fields they set.
  kadu::ui::ApplyCheckSideEffects(info_, in, &dm_);
  uint32_t bits = kadu::ui::EvaluateConflicts(info_, dm_, in);
  EXPECT_EQ(bits & c.wantBits, c.wantBits) << std::hex << bits;
  // Fixes are proposed from the bits just evaluated, not only from the case's wanted bits.
  std::vector<Fix> fixes = kadu::ui::ProposeFixes(info_, dm_, in, bits);
  for (Fix f : c.want) EXPECT_TRUE(Contains(fixes, f)) << "fix " << int(f);
  for (Fix f : c.never) EXPECT_FALSE(Contains(fixes, f)) << "fix " << int(f);
}

// Each case runs under its own name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Table, Conflicts, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ConflictDialog : public kadu_test::UiFixture {};

TEST_F(ConflictDialog, OkWritesTheFixesCancelRestoresEverything) {
  ASSERT_TRUE(Install("Halvorn KADU 2630dn"));
  ASSERT_TRUE(Open());
  DriverDevmode dm{};
  DOCUMENTPROPERTYHEADER h{};
  h.cbSize = sizeof(h);
  h.hPrinter = handle_;
  h.pszPrinterName = printer_.data();
  h.pdmOut = &dm.dm;
  h.fMode = DM_OUT_BUFFER;
  ASSERT_EQ(DrvDocumentPropertySheets(nullptr, (LPARAM)&h), 1);
  kadu::ui::SheetContext ctx{};
  ctx.model = *kadu::FindModelInfo(printer_.c_str());
  ctx.edited = dm;
  // current points at ctx's own edited copy, so the check's writes land in ctx.edited.
  ctx.current = &ctx.edited;
  kadu::ui::LoadSheetModules(printer_.c_str(), &ctx.strings, &ctx.dialogs);
  ASSERT_TRUE(ctx.strings && ctx.dialogs);
  CheckInput in = kadu::ui::InputFromDevmode(ctx.model, dm);
  in.changedItem = 4;
  in.changedValue = 1;
  in.deviceOptions &= WORD(~0x8);
  in.duplex = 2;
  ctx.edited.dm.dmCopies = 2;
  // Snapshot taken after every change the check should start from, for the byte comparison after
  // Cancel.
  DriverDevmode before = ctx.edited;

  int rows = -1;
  std::u16string message;
  // Runs when dialog 2200 opens: records the item count of list 2212 and the text of 2211, then
  // presses Cancel.
  kw::hooks::UserScriptDialog(2200, [&](HWND dlg) {
    rows = int(SendDlgItemMessageW(dlg, 2212, LVM_GETITEMCOUNT, 0, 0));
    WCHAR buf[256] = {};
    GetDlgItemTextW(dlg, 2211, buf, 256);
    message = buf;
    kw::hooks::UserClick(GetDlgItem(dlg, IDCANCEL));
  });
  // Cancel returns 2 and must leave edited byte for byte as before, including fields the check
  // sets before showing the dialog.
  EXPECT_EQ(kadu::ui::CheckSettings(nullptr, &ctx, in), 2);
  EXPECT_GE(rows, 1);
  EXPECT_NE(message.find(u"\"Duplex\""), std::u16string::npos) << "names the changed setting";
  EXPECT_EQ(std::memcmp(&ctx.edited, &before, sizeof(before)), 0) << "Cancel changes nothing";

  kw::hooks::UserScriptDialog(2200, [](HWND dlg) { kw::hooks::UserClick(GetDlgItem(dlg, IDOK)); });
  // OK returns 1 and writes the proposed fixes into edited.
  EXPECT_EQ(kadu::ui::CheckSettings(nullptr, &ctx, in), 1);
  EXPECT_EQ(ctx.edited.dm.dmCopies, 1) << "the proposed fix is written";
  EXPECT_EQ(ctx.edited.priv.wManualDuplex, 1);
  // Freed only after both checks, since each call uses the loaded modules.
  kadu::ui::FreeSheetModules(ctx.strings, ctx.dialogs);
}

}  // namespace
