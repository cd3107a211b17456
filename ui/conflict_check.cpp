/*
 * Checks a proposed printer setting against the model's paper and media capability masks and
 * reports each clash as one bit of a 32-bit conflict word. CheckSettings drives the sequence:
 * ApplyCheckSideEffects writes the manual duplex and effective source fields first, because
 * EvaluateConflicts and ProposeFixes read them back from the DEVMODE. ProposeFixes maps each set
 * bit to at most two fixes, and Rows turns those fixes into the dialog's three columns. ApplyFixes
 * writes the fixes only after the user confirms. On cancel, the DEVMODE snapshot taken before the
 * side effects is restored.
 */
#include "ui/conflict_check.h"

#include <algorithm>
#include <set>
#include <string>

#include "common/model/builtin_tables.h"
#include "common/model/model_accessors.h"
#include "common/model/model_store.h"
#include "ui/lang_loader.h"
#include "ui/ui_state.h"

namespace kadu::ui {
namespace {

// True when any bit of `bits` is in `mask`, so Has(m, 0) is always false.
bool Has(uint32_t mask, uint32_t bits) { return (mask & bits) != 0; }
// True only for the eleven listed paper codes; EvaluateConflicts raises 0x2 for them unless the
// media is 5.
bool IsEnvelope(int code) {
  for (int c : {19, 20, 27, 28, 31, 37, 43, 73, 74, 82, 91})
    if (code == c) return true;
  return false;
}

// The paper's capability mask: user papers count as the custom paper 256, a
// paper outside the list as the model's default paper.
uint32_t PaperMask(const ModelInfo& info, const CheckInput& in) {
  // Only index -2, or a code above 276, is redirected to the entry for code 256; any other
  // negative index falls back to the default paper.
  int index = PaperIndexOfCode(info, in.paperCode);
  if (index == -2 || in.paperCode > 276) index = PaperIndexOfCode(info, 256);
  if (index < 0) index = DefaultPaperIndex(info);
  return PaperFlagsAt(info, index);
}

uint32_t MediaMask(const ModelInfo& info, const CheckInput& in) {
  // Sources from 512 up are judged with media code 0, whatever media is selected.
  int code = in.source >= 512 ? 0 : in.media;
  return MediaMaskAt(info, MediaIndexOfCode(info, code));
}

// Maps a source code to its bit in the paper and media masks; 4 and 257 share 0x4, and 7 shares
// 0x80 with 512..525. Any other code gives 0, and because Has(x, 0) is false, EvaluateConflicts
// then always raises 0x1 and 0x20 for that source.
uint32_t SourceBit(int source) {
  switch (source) {
    case 1: return 0x1;
    case 259: return 0x2;
    case 4: case 257: return 0x4;
    case 258: return 0x8;
    case 260: return 0x10;
    case 261: return 0x20;
    case 262: return 0x40;
    case 7: return 0x80;
    default: return source >= 512 && source <= 525 ? 0x80 : 0;
  }
}

// The four staple values; FinishingBit and the dialog treat them ahead of any punch test.
bool IsStaple(DWORD f) { return f == 1 || f == 0x10001 || f == 0x100001 || f == 0x1000001; }

// Returns the capability bit that option `f` needs on bin `bin`; a staple always needs 0x40000000.
// An unknown punch returns 0, which no mask holds, so the callers flag it.
uint32_t FinishingBit(DWORD f, int bin, uint32_t P) {
  if (IsStaple(f)) return 0x40000000;
  // Clearing bit 0 makes a punch value with bit 0 set, for example 0x20001, match the same case as
  // 0x20000.
  DWORD punch = f & ~DWORD(1);
  if (bin == 18) {
    // On bin 18, punch 0x10000 needs 0x2000000 only when the paper lacks 0x80000 and has 0x40000;
    // otherwise it needs 0x10000000.
    if (punch == 0x10000) return (!Has(P, 0x80000) && Has(P, 0x40000)) ? 0x2000000 : 0x10000000;
    if (punch == 0x100000 || punch == 0x1000000) return 0x10000000;
  }
  switch (punch) {
    case 0x10000: return 0x2000000;
    case 0x20000: return 0x1000000;
    case 0x100000: case 0x1000000: return 0x8000000;
    case 0x200000: case 0x2000000: return 0x4000000;
    default: return 0;
  }
}

// The 0x200000/0x2000000 punches; for these, punchOrStaple reports 0x100000 in place of the usual
// paper bit.
bool IsPunchGroupTwo(DWORD f) {
  DWORD punch = f & ~DWORD(1);
  return punch == 0x200000 || punch == 0x2000000;
}

enum class DuplexKind { None, Manual, Automatic };

// The size limits for printing from `source`: true when the size passes.
bool SizeCheck(const ModelInfo& info, int source, DuplexKind kind, int w, int l) {
  // Automatic duplex needs at least 2100 x 2794 whatever the source; for example, 2100 x 2970
  // passes and 1480 x 2100 fails.
  if (kind == DuplexKind::Automatic) return w >= 2100 && l >= 2794;
  // Source 259 always, and source 1 on models with k1stLarge, take the larger minimum.
  bool large = source == 259 || (source == 1 && Has(info.features, k1stLarge));
  if (large) return w >= 1480 && l >= 2100;
  if (source == 1) return w >= 1000 && l >= 2100;
  // Source 4 has a minimum only without duplex; every other source and duplex case passes.
  if (source == 4 && kind == DuplexKind::None) return w >= 860 && l >= 1400;
  return true;
}

// Unlike SizeCheck, this test also caps width below 2160 and length below 3557; sources outside
// the listed ones always pass.
bool SourceRange(const ModelInfo& info, int source, int w, int l) {
  int wLo, lLo;
  if (source == 1) {
    wLo = Has(info.features, k1stLarge) ? 1480 : 1000;
    lLo = 2100;
  } else if (source == 4 || source == 257) {
    wLo = 860;
    lLo = 1400;
  } else if (source >= 259 && source <= 262) {
    wLo = 1480;
    lLo = 2100;
  } else {
    return true;
  }
  return w >= wLo && w < 2160 && l >= lLo && l < 3557;
}

// Same test as the 0x400 choice of D in EvaluateConflicts. With the unit bit, 6/7 force manual and
// 4/5 force automatic, and 2/3 follow wManualDuplex; without it, 2/3 or the flag count as manual.
bool ManualInEffect(const CheckInput& in, const DriverDevmode& dm) {
  bool unit = in.deviceOptions & 0x8;
  bool manual = dm.priv.wManualDuplex;
  if (unit) return in.duplex == 6 || in.duplex == 7 || (manual && in.duplex != 4 && in.duplex != 5);
  return in.duplex == 2 || in.duplex == 3 || manual;
}

}  // namespace

CheckInput InputFromDevmode(const ModelInfo& info, const DriverDevmode& dm) {
  CheckInput in;
  const PrivateDevmode& p = dm.priv;
  // With fit to page on, the output paper and its size come from the fit fields, not from
  // dmPaperSize.
  bool fit = p.dwFitPage & 0x1;
  in.paperCode = fit ? int(p.dwFitPaperSize) : dm.dm.dmPaperSize;
  int code = in.paperCode;
  // Codes 256, 263 and 264 take their size from the custom fields; other custom codes (above 276)
  // take it from the paper or fit fields.
  in.customSize = code == 256 || code == 263 || code == 264 || code > 276;
  if (code == 256 || code == 263 || code == 264) {
    in.width = p.wCustomWidth;
    in.length = p.wCustomLength;
  } else if (in.customSize) {
    in.width = fit ? p.wFitPaperWidth : dm.dm.dmPaperWidth;
    in.length = fit ? p.wFitPaperLength : dm.dm.dmPaperLength;
  }
  in.source = dm.dm.dmDefaultSource;
  // Only the low four bits of wMediaType are the media code; Media5 writes 0x55, which reads back
  // here as 5.
  in.media = p.wMediaType & 0xF;
  bool unit = p.wDeviceOptions & 0x8;
  // Duplex values 0 and 1 both become 1 (none).
  if (dm.dm.dmDuplex <= 1) {
    in.duplex = 1;
  } else if (unit) {
    in.duplex = (p.wManualDuplex ? 4 : 2) + dm.dm.dmDuplex;  // 2 -> 4 or 6, 3 -> 5 or 7
  } else {
    in.duplex = dm.dm.dmDuplex;
  }
  in.outputBin = p.wOutputBin;
  in.layoutMode = int(p.dwFinishingMode);
  in.deviceOptions = p.wDeviceOptions;
  in.paperFlags = p.wPaperFlags;
  in.finishingOption = p.dwFinishingOption;
  in.fitPage = p.dwFitPage;
  (void)info;
  return in;
}

// Must run before EvaluateConflicts, which reads wManualDuplex from the DEVMODE. Duplex 4/5 clear
// the flag and 6/7 set it when the unit bit is set; without the unit, 2/3 set it.
void ApplyCheckSideEffects(const ModelInfo& info, const CheckInput& in, DriverDevmode* dm) {
  bool unit = in.deviceOptions & 0x8;
  if (unit && (in.duplex == 4 || in.duplex == 5)) dm->priv.wManualDuplex = 0;
  if (unit && (in.duplex == 6 || in.duplex == 7)) dm->priv.wManualDuplex = 1;
  if (!unit && (in.duplex == 2 || in.duplex == 3)) dm->priv.wManualDuplex = 1;
  bool mpt = Has(info.features, kMPT);
  // On kMPT models, source 4 becomes effective source 257 unless wMPFisManual is set.
  dm->priv.wEffectiveSource =
      uint16_t(mpt && in.source == 4 && !dm->priv.wMPFisManual ? 257 : in.source);
}

// Builds the conflict word from the layout or duplex case, then the output bin, envelope and
// source checks; bits only accumulate, so several conflicts can be reported together.
uint32_t EvaluateConflicts(const ModelInfo& info, const DriverDevmode& dm, const CheckInput& in) {
  const uint32_t P = PaperMask(info, in), M = MediaMask(info, in);
  const bool unit = in.deviceOptions & 0x8;
  const bool finishing = in.finishingOption != 0;
  const bool manualFlag = dm.priv.wManualDuplex;
  uint32_t C = 0;
  // Bit 0x4000000 is raised on a non-kA3Printer model when the paper has 0x200 and fit to page is
  // off.
  if (!Has(info.features, kA3Printer) && !(in.fitPage & 0x1) && Has(P, 0x200)) C = 0x4000000;
  // The layout modes 2 and 1 replace the duplex checks; the duplex branch runs only when
  // layoutMode is neither.
  if (in.layoutMode == 2) {
    if (in.customSize) C |= 0x800000;
    if (finishing) C |= 0x2000000;
  } else if (in.layoutMode == 1) {
    if (in.customSize || !Has(P, 0x100)) C |= 0x10;
    if (!Has(M, 0x100)) C |= 0x800;
    if (finishing) C |= 0x200000;
  } else if (in.duplex == 1) {
    if (in.customSize && !SizeCheck(info, in.source, DuplexKind::None, in.width, in.length)) C |= 0x1;
  } else {
    uint32_t D = 0x100;
    // D is the duplex capability bit. 0x100 is used only with the unit and duplex 4/5; otherwise
    // 0x400 is used. For example, unit set with duplex 2 and no manual flag gives 0x100, but
    // without the unit duplex 2 gives 0x400.
    if (!unit || in.duplex == 6 || in.duplex == 7 || (manualFlag && in.duplex != 4 && in.duplex != 5)) D = 0x400;
    if (unit && (in.duplex == 4 || in.duplex == 5)) D = 0x100;
    if (!Has(P, D)) C |= 0x4;
    // D also picks the size limits: 0x100 means the automatic minimum of 2100 x 2794.
    DuplexKind kind = D == 0x100 ? DuplexKind::Automatic : DuplexKind::Manual;
    if (in.customSize && !SizeCheck(info, in.source, kind, in.width, in.length)) C |= 0x4;
    if (!Has(M, D)) C |= 0x200;
    // Under manual duplex, a layout change above 2, a duplex change above 1, or any copy count
    // other than 1 adds further bits.
    if (ManualInEffect(in, dm)) {
      if (in.changedItem == kItemLayout && in.changedValue > 2) C |= 0x8000000;
      if (in.changedItem == kItemDuplex && in.changedValue > 1) C |= 0x8000000;
      if (dm.dm.dmCopies != 1) C |= 0x20000000;
    }
  }
  // Output bin.
  const uint32_t R = FinishingBit(in.finishingOption, in.outputBin, P);
  auto punchOrStaple = [&](uint32_t bit) { return IsPunchGroupTwo(in.finishingOption) ? 0x100000u : bit; };
  // `accepted` records whether the media supports the chosen bin; if it stays false, 0x400 is
  // raised after the switch.
  bool accepted = false;
  switch (in.outputBin) {
    case 0:
      accepted = Has(M, 0x20000);
      if (!finishing) {
        if (!Has(P, 0x20000)) C |= 0x8;
      } else {
        // viaR records that the paper and media both support the finishing, which then also stands
        // in for the missing 0x20000 paper bit at the end of this case.
        bool viaR = false;
        if (Has(P, R) && Has(M, R)) {
          C |= 0x40000;
          accepted = viaR = true;
        }
        if (!Has(P, R)) C |= punchOrStaple(0x8000);
        if (!Has(M, R)) C |= 0x10000;
        if (in.changedItem == kItemFinishing) C |= 0x40000;
        if (!Has(P, 0x20000) && !viaR) C |= 0x8;
      }
      break;
    case 1:
      accepted = Has(M, 0x10000);
      if (!Has(P, 0x10000)) C |= 0x8;
      break;
    case 17:
      accepted = Has(M, 0x40000);
      // A staple on bin 17 always raises 0x40000.
      if (IsStaple(in.finishingOption)) C |= 0x40000;
      if (finishing) {
        if (!Has(P, R)) C |= punchOrStaple(0x8000);
        if (!Has(M, R)) C |= 0x10000;
      }
      if (!Has(P, 0x40000)) {
        // A paper without 0x40000 raises 0x400000, plus 0x400 when the media lacks 0x20000; it
        // also counts as accepted so that 0x400 is not added again below.
        C |= Has(M, 0x20000) ? 0x400000 : 0x400400;
        accepted = true;
      }
      break;
    case 18: {
      accepted = Has(M, 0x80000);
      DWORD punch = in.finishingOption & ~DWORD(1);
      // Punch values 0x20000 and the group-two punches always raise 0x40000 on bin 18.
      if (punch == 0x20000 || punch == 0x200000 || punch == 0x2000000) C |= 0x40000;
      if (finishing) {
        if (!Has(P, R)) C |= punchOrStaple(0x8000);
        if (!Has(M, R)) C |= 0x10000;
      }
      // With paper bit 0x80000, unsupported media raises 0x400 directly. Supported media raises
      // 0x80000 only for sources 4/257 when paper flag 0x2 is clear.
      if (Has(P, 0x80000)) {
        if (!accepted) {
          C |= 0x400;
          accepted = true;
        } else if ((in.source == 4 || in.source == 257) && !(in.paperFlags & 0x2)) {
          C |= 0x80000;
        }
      } else if (!Has(P, 0x40000)) {
        C |= Has(M, 0x20000) ? 0x400000 : 0x400400;
        accepted = true;
      } else {
        C |= 0x8;
      }
      break;
    }
    // Any bin other than 0, 1, 17 and 18 raises 0x8.
    default: C |= 0x8; break;
  }
  if (!accepted) {
    C |= 0x400;
    int code = in.paperCode;
    // The finisher option adds 0x400000 for codes 266, 267 and 269, but only when the user did not
    // just change the paper.
    if ((in.deviceOptions & 0x1) && in.changedItem != kItemPaper && (code == 266 || code == 267 || code == 269))
      C |= 0x400000;
  }
  if (IsEnvelope(in.paperCode) && in.media != 5) C |= 0x2;
  // Sources.
  const bool anyDuplex = in.duplex > 1;
  // Source-specific duplex and paper clashes; 0x40 is the source/duplex conflict bit.
  switch (in.source) {
    case 1:
      if (in.paperCode == 70) C |= 0x1;
      break;
    case 4: case 257:
      if (!Has(info.features, kMptDuplex)) {
        if (in.layoutMode == 1) C |= 0x100;
        else if (anyDuplex) C |= 0x40;
      }
      // With the unit on a non-kMPT model, source 4/257 conflicts with duplex 4/5, and with 2/3
      // when the manual flag is clear.
      if (unit && !Has(info.features, kMPT) &&
          (in.duplex == 4 || in.duplex == 5 || (anyDuplex && in.duplex <= 5 && !manualFlag)))
        C |= 0x40;
      break;
    case 7:
      // Source 7 clashes only with manual duplex when the unit is present, and with any duplex
      // when it is not.
      if (unit ? (in.duplex == 6 || in.duplex == 7 || (anyDuplex && manualFlag)) : anyDuplex) C |= 0x40;
      break;
    case 258:
      if (anyDuplex) C |= 0x40;
      break;
    default: break;
  }
  if (in.source >= 512 && in.source <= 525) {
    if ((in.source == 514 || in.source == 515) && Has(info.features, kA3Printer) &&
        (in.outputBin == 0 || in.outputBin == 18))
      C |= 0x80;
    if ((in.source == 514 || in.source == 515 || in.source == 520) && anyDuplex) C |= 0x40;
    // Paper codes that these sources refuse outright; std::count serves as a membership test.
    static const int kTypeRefused[] = {19, 20, 27, 28, 30, 37, 43, 73, 74, 82, 91, 271, 272, 273, 274};
    if (std::count(std::begin(kTypeRefused), std::end(kTypeRefused), in.paperCode)) C |= 0x1;
  }
  // The min/max range applies only to custom sizes on non-kA3Printer models from the listed
  // sources.
  bool ranged = in.source == 1 || in.source == 4 || in.source == 257 || (in.source >= 259 && in.source <= 262);
  if (ranged && !Has(info.features, kA3Printer) && in.customSize && !SourceRange(info, in.source, in.width, in.length))
    C |= 0x1;
  uint32_t S = SourceBit(in.source);
  // The last checks run for every case: a paper mask without the source's bit raises 0x1, and a
  // media mask without it raises 0x20.
  if (!Has(P, S)) C |= 0x1;
  if (!Has(M, S)) C |= 0x20;
  return C;
}

// A std::set keeps each fix once and sorts by the Fix enum, so the dialog lists fixes in enum
// order no matter which bits proposed them.
std::vector<Fix> ProposeFixes(const ModelInfo& info, const DriverDevmode& dm, const CheckInput& in, uint32_t bits) {
  std::set<Fix> fixes;
  const int item = in.changedItem;
  auto add = [&](Fix f, int fixItem) {
    // A fix with item 0 is always offered; otherwise a fix whose item is the one the user just
    // changed is dropped, so the user's own choice is never undone.
    if (fixItem == 0 || fixItem != item) fixes.insert(f);
  };
  // For 0x1 and 0x40 the source fix follows the manual flag; the listed model ids override it for
  // 0x40, choosing SourceAuto only for ids 46 and up with wMPFisManual.
  bool manualPaper70 = dm.priv.wManualDuplex && in.paperCode == 70;
  Fix sourceOf1 = manualPaper70 ? Fix::SourceManual : Fix::SourceAuto;
  Fix sourceOf40 = dm.priv.wManualDuplex ? Fix::SourceManual : Fix::SourceAuto;
  if (!manualPaper70) {
    int id = info.modelId;
    bool family = (id >= 38 && id <= 40) || id == 42 || id == 43 || (id >= 45 && id <= 51);
    if (family) sourceOf40 = dm.priv.wMPFisManual && id >= 46 ? Fix::SourceAuto : Fix::SourceManual;
  } else {
    sourceOf40 = Fix::SourceManual;
  }
  Fix paperFix = (in.fitPage & 0x1) ? Fix::FitPaper : Fix::PaperDefault;
  struct Row {
    uint32_t bit;
    Fix a;
    int itemA;
    Fix b;
    int itemB;
  };
  // Each row gives the two fixes offered for one bit, each tagged with the item it changes. A tag
  // of -1 withholds that fix; for example, 0x2 with media already 5 offers only the paper fix.
  const Row rows[] = {
      {0x1, paperFix, 1, sourceOf1, 2},
      {0x2, paperFix, 1, Fix::Media5, in.media == 5 ? -1 : 2},
      {0x4, paperFix, 1, Fix::DuplexOff, 4},
      {0x8, paperFix, 1, Fix::OutputBin, 5},
      {0x10, Fix::FitPaper, 1, Fix::LayoutOff, 6},
      {0x20, Fix::SourceManual, 2, Fix::Media0, 3},
      {0x40, sourceOf40, 2, Fix::DuplexOff, 4},
      {0x80, Fix::SourceAuto, 2, Fix::OutputBin, 5},
      {0x100, Fix::SourceAuto, 2, Fix::LayoutOff, 6},
      {0x200, Fix::Media0, 3, Fix::DuplexOff, 4},
      {0x400, Fix::Media0, 3, Fix::OutputBin, 5},
      {0x800, Fix::Media0, 3, Fix::LayoutOff, 6},
      {0x8000, paperFix, 1, Fix::FinishingOff, 10},
      {0x10000, Fix::Media0, 3, Fix::FinishingOff, 10},
      {0x20000, Fix::LongEdge, 9, Fix::FinishingOff, item == 2 ? -1 : 10},
      {0x40000, (in.changedValue == 1 || in.changedValue == 2) ? Fix::OutputBin18 : Fix::OutputBin, 5,
       Fix::FinishingOff, 10},
      {0x80000, Fix::LongEdge, 9, Fix::OutputBin, 5},
      {0x100000, Fix::PaperA3, 1, Fix::FinishingOff, 10},
      {0x200000, Fix::LayoutOff, 6, Fix::FinishingOff, 10},
      {0x400000, paperFix, 1, Fix::OutputBin0, 5},
      {0x800000, paperFix, 1, Fix::LayoutOff, 11},
      {0x2000000, Fix::LayoutOff, 11, Fix::FinishingOff, 10},
      {0x4000000, Fix::FitToPage, 0, Fix::FitToPage, 0},
      {0x8000000, Fix::DuplexOff, 4, Fix::NupOff, 12},
      {0x20000000, Fix::Copies1, 0, Fix::Copies1, 0},
      {0x80000000, Fix::Resolution, 7, Fix::ImageSetting, 8},
  };
  // Bits with no row (for example 0x40000000) propose nothing, so the dialog can appear with fewer
  // rows than set bits.
  for (const Row& r : rows) {
    if (!(bits & r.bit)) continue;
    if (r.itemA >= 0) add(r.a, r.itemA);
    if (r.itemB >= 0) add(r.b, r.itemB);
  }
  return std::vector<Fix>(fixes.begin(), fixes.end());
}

// Fixes are applied in list order, and later fixes overwrite earlier ones on shared fields;
// DuplexOff and LayoutOff, for example, both set dmDuplex to 1.
void ApplyFixes(const ModelInfo& info, const std::vector<Fix>& fixes, const CheckInput& in, DriverDevmode* dm) {
  PrivateDevmode& p = dm->priv;
  // Writes the paper to the fit fields when fit to page is on, so the printed paper changes rather
  // than the document paper.
  auto setPaper = [&](int index) {
    int code = PaperCodeAt(info, index), w = 0, l = 0;
    PaperSizeAt(info, index, &w, &l);
    if (p.dwFitPage & 0x1) {
      p.dwFitPaperSize = uint32_t(code);
      p.wFitPaperWidth = uint16_t(w);
      p.wFitPaperLength = uint16_t(l);
    } else {
      dm->dm.dmPaperSize = short(code);
      dm->dm.dmPaperWidth = short(w);
      dm->dm.dmPaperLength = short(l);
    }
  };
  auto layoutOff = [&](bool duplexToo) {
    p.dwFinishingMode = 0;
    p.dwMultipage = 0;
    p.dwPagesPerSheet = p.dwNupColumns = p.dwNupRows = 1;
    if (duplexToo) dm->dm.dmDuplex = 1;
  };
  for (Fix f : fixes) {
    switch (f) {
      case Fix::PaperDefault: case Fix::FitPaper: setPaper(DefaultPaperIndex(info)); break;
      case Fix::PaperA3: {
        int a3 = PaperIndexOfCode(info, 8);
        // A model without code 8 gets its default paper instead.
        setPaper(a3 >= 0 ? a3 : DefaultPaperIndex(info));
        break;
      }
      case Fix::FitToPage: {
        p.dwFitPage |= 0x1;
        // The model's replacement: its default paper, the paper it can print.
        int index = DefaultPaperIndex(info);
        int code = PaperCodeAt(info, index), w = 0, l = 0;
        PaperSizeAt(info, index, &w, &l);
        // Flag 0x10 of dwFitPage is cleared only when the replacement differs from the document
        // paper.
        if (code != dm->dm.dmPaperSize) p.dwFitPage &= ~DWORD(0x10);
        p.dwFitPaperSize = uint32_t(code);
        p.wFitPaperWidth = uint16_t(w);
        p.wFitPaperLength = uint16_t(l);
        break;
      }
      case Fix::SourceManual: dm->dm.dmDefaultSource = 4; break;
      case Fix::SourceAuto: dm->dm.dmDefaultSource = 7; break;
      case Fix::SourceTray1: dm->dm.dmDefaultSource = 1; break;
      case Fix::Media0: p.wMediaType = 0; break;
      case Fix::Media5: p.wMediaType = 0x55; break;
      case Fix::DuplexOff: dm->dm.dmDuplex = 1; break;
      case Fix::NupOff: layoutOff(false); break;
      case Fix::LayoutOff: layoutOff(true); break;
      case Fix::Copies1: dm->dm.dmCopies = 1; break;
      case Fix::OutputBin:
        // With the finisher option, the bin toggles between 17 and 0; without it, the bin becomes
        // 1. wOutputBinCopy always follows.
        if (in.deviceOptions & 0x1)
          p.wOutputBin = p.wOutputBin == 17 ? 0 : 17;
        else
          p.wOutputBin = 1;
        p.wOutputBinCopy = p.wOutputBin;
        break;
      case Fix::OutputBin18: p.wOutputBin = p.wOutputBinCopy = 18; break;
      case Fix::OutputBin0: p.wOutputBin = p.wOutputBinCopy = 0; break;
      case Fix::Resolution: {
        const UserDefaults* d = FindUserDefaults(p.szDriverName);
        // A user default quality in -4..-1, or a first quality entry outside the table, gives -4;
        // otherwise the first entry's dpi is used.
        bool dmres = d && d->printQuality < 0 && d->printQuality >= -4;
        int entry = info.qualityType[0];
        dm->dm.dmPrintQuality =
            short(dmres || entry < 0 || entry >= int(kQualityTableSize) ? -4 : kQualityTable[entry].dpi);
        p.wUiQuality = -4;
        break;
      }
      case Fix::ImageSetting:
        p.wColorModeFlag = 1;
        p.wColorModeKind = 3;
        break;
      // XOR toggles the long-edge flag, so applying the fix twice restores it.
      case Fix::LongEdge: p.wPaperFlags ^= 0x2; break;
      case Fix::FinishingOff: p.dwFinishingOption = 0; break;
    }
  }
}

namespace {

// The conflict dialog's rows: setting, current value, new value.
struct DialogRow {
  std::u16string setting, current, proposed;
};

// Passed as the dialog's LPARAM; it lives on CheckSettings' stack for the whole modal dialog.
struct DialogData {
  SheetContext* ctx;
  const CheckInput* in;
  std::vector<DialogRow> rows;
  std::u16string itemName;
};

std::u16string S(SheetContext* ctx, UINT id) { return ResString(ctx->strings, id); }

// Returns an empty name for a code not in the paper table.
std::u16string PaperName(SheetContext* ctx, int code) {
  for (int i = 0; i < PaperTableCount(); ++i)
    if (PaperTableRows()[i].code == code) return S(ctx, PaperTableRows()[i].displayString);
  return std::u16string();
}

std::u16string SourceName(SheetContext* ctx, int code) {
  for (const SourceRecord& r : kSourceTable)
    if (r.code == code) return S(ctx, r.displayString);
  // Codes from 512 without a table entry use string 9800 plus the offset; for example, 514 gives
  // 9802.
  return code >= 512 ? S(ctx, UINT(9800 + code - 512)) : std::u16string();
}

UINT ItemNameString(int item) {
  // Indexed by item 1..13; items 6 and 11 share string 9209, and any other item reads as 9204.
  static const UINT kNames[] = {0, 9204, 9205, 9206, 9207, 9208, 9209, 9210, 9211, 9212, 9213, 9209, 9214, 9216};
  return item >= 1 && item <= 13 ? kNames[item] : 9204;
}

UINT BinString(int bin) { return bin == 0 ? 4500 : bin == 1 ? 4501 : bin == 17 ? 4502 : 4503; }

// One row per fix, in the same order; the current value comes from `in`, and copies and N-up come
// from the DEVMODE.
std::vector<DialogRow> Rows(SheetContext* ctx, const CheckInput& in, const std::vector<Fix>& fixes) {
  const DriverDevmode& dm = *ctx->current;
  std::vector<DialogRow> rows;
  int defaultCode = PaperCodeAt(ctx->model, DefaultPaperIndex(ctx->model));
  for (Fix f : fixes) {
    DialogRow r;
    switch (f) {
      case Fix::PaperDefault: case Fix::FitPaper:
        r = {S(ctx, 9204), PaperName(ctx, in.paperCode), PaperName(ctx, defaultCode)};
        break;
      case Fix::SourceManual: case Fix::SourceAuto: case Fix::SourceTray1:
        r = {S(ctx, 9205), SourceName(ctx, in.source),
             SourceName(ctx, f == Fix::SourceManual ? 4 : f == Fix::SourceAuto ? 7 : 1)};
        break;
      case Fix::Media0: case Fix::Media5: {
        int to = f == Fix::Media0 ? 0 : 5;
        int from = MediaIndexOfCode(ctx->model, in.media), toIndex = MediaIndexOfCode(ctx->model, to);
        r = {S(ctx, 9206), S(ctx, UINT(MediaStringAt(ctx->model, from))), S(ctx, UINT(MediaStringAt(ctx->model, toIndex)))};
        break;
      }
      // Duplex 1..7 map to strings 4700..4706 (for example, duplex 5 gives 4704); the clamp keeps
      // any other value inside that range.
      case Fix::DuplexOff: r = {S(ctx, 9207), S(ctx, UINT(4700 + std::clamp(in.duplex, 1, 7) - 1)), S(ctx, 4700)}; break;
      case Fix::NupOff: r = {S(ctx, 9214), S(ctx, dm.priv.dwPagesPerSheet >= 4 ? 4604 : 4603), S(ctx, 4600)}; break;
      case Fix::Copies1: {
        std::u16string n;
        // to_string yields only ASCII digits and '-', so widening each char gives the same text.
        for (char c : std::to_string(dm.dm.dmCopies)) n += char16_t(c);
        r = {S(ctx, 9215), n, u"1"};
        break;
      }
      case Fix::OutputBin: {
        // Mirrors the bin that ApplyFixes will choose for Fix::OutputBin.
        int to = (in.deviceOptions & 0x1) ? (in.outputBin == 17 ? 0 : 17) : 1;
        r = {S(ctx, 9208), S(ctx, BinString(in.outputBin)), S(ctx, BinString(to))};
        break;
      }
      case Fix::OutputBin18: r = {S(ctx, 9208), S(ctx, BinString(in.outputBin)), S(ctx, BinString(18))}; break;
      case Fix::OutputBin0: r = {S(ctx, 9208), S(ctx, BinString(in.outputBin)), S(ctx, BinString(0))}; break;
      case Fix::LayoutOff: r = {S(ctx, 9209), S(ctx, in.layoutMode == 2 ? 4602 : 4601), S(ctx, 4600)}; break;
      case Fix::Resolution: r = {S(ctx, 9210), S(ctx, 8001), S(ctx, 8000)}; break;
      case Fix::ImageSetting: r = {S(ctx, 9211), S(ctx, 5901), S(ctx, 5904)}; break;
      case Fix::LongEdge: {
        bool on = in.paperFlags & 0x2;
        r = {S(ctx, 9212), S(ctx, on ? 9301 : 9300), S(ctx, on ? 9300 : 9301)};
        break;
      }
      case Fix::FinishingOff: {
        DWORD f0 = in.finishingOption;
        // Staples other than 1 show 5402, staple 1 shows 5401, group-two punches show 5404, and
        // any other option shows 5403.
        UINT cur = IsStaple(f0) && f0 != 1 ? 5402 : f0 == 1 ? 5401 : IsPunchGroupTwo(f0) ? 5404 : 5403;
        r = {S(ctx, 9213), S(ctx, cur), S(ctx, 5400)};
        break;
      }
      case Fix::PaperA3: r = {S(ctx, 9204), PaperName(ctx, in.paperCode), PaperName(ctx, 8)}; break;
      case Fix::FitToPage: r = {S(ctx, 9204), PaperName(ctx, in.paperCode), PaperName(ctx, in.paperCode) + u" -> " +
                                                                               PaperName(ctx, defaultCode)};
        break;
    }
    rows.push_back(r);
  }
  return rows;
}

// Builds the list view on WM_INITDIALOG and closes on OK or Cancel; other messages return FALSE
// for default handling.
INT_PTR CALLBACK ConflictDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* data = reinterpret_cast<DialogData*>(lp);
    std::u16string text = S(data->ctx, 9200);
    // Only the first "%s" of string 9200 is replaced by the changed item's name.
    size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, data->itemName);
    SetDlgItemTextW(h, 2211, text.c_str());
    if (HICON icon = LoadIconW(data->ctx->dialogs, MAKEINTRESOURCEW(294)))
      SendDlgItemMessageW(h, 2210, STM_SETICON, (WPARAM)icon, 0);
    HWND list = GetDlgItem(h, 2212);
    RECT rc{};
    GetClientRect(list, &rc);
    int width = rc.right - rc.left;
    const UINT titles[] = {9201, 9202, 9203};
    // The columns split the client width 2/5, 3/10 and the remainder, so they fill it exactly; for
    // example, 500 gives 200, 150 and 150.
    const int widths[] = {width * 2 / 5, width * 3 / 10, width - width * 2 / 5 - width * 3 / 10};
    for (int i = 0; i < 3; ++i) {
      std::u16string t = S(data->ctx, titles[i]);
      LVCOLUMNW c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      c.cx = widths[i];
      // The column and cell buffers stay alive through each SendMessageW, which copies the text.
      c.pszText = t.data();
      c.iSubItem = i;
      SendMessageW(list, LVM_INSERTCOLUMNW, i, (LPARAM)&c);
    }
    for (size_t i = 0; i < data->rows.size(); ++i) {
      std::u16string cells[] = {data->rows[i].setting, data->rows[i].current, data->rows[i].proposed};
      LVITEMW it{};
      it.mask = LVIF_TEXT;
      it.iItem = int(i);
      it.pszText = cells[0].data();
      SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&it);
      for (int col = 1; col < 3; ++col) {
        it.iSubItem = col;
        it.pszText = cells[col].data();
        SendMessageW(list, LVM_SETITEMTEXTW, i, (LPARAM)&it);
      }
    }
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    // The dialog result is 1 for OK and 2 for Cancel; CheckSettings treats anything but 1 as a
    // cancel.
    EndDialog(h, LOWORD(wp) == IDOK ? 1 : 2);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int CheckSettings(HWND page, SheetContext* ctx, const CheckInput& in) {
  DriverDevmode* dm = ctx->current;
  // The snapshot is taken before the side effects, so cancel also undoes the fields that
  // ApplyCheckSideEffects wrote.
  DriverDevmode before = *dm;
  ApplyCheckSideEffects(ctx->model, in, dm);
  uint32_t bits = EvaluateConflicts(ctx->model, *dm, in);
  // With no conflicts, the side effects stay and no dialog is shown.
  if (!bits) return 1;
  std::vector<Fix> fixes = ProposeFixes(ctx->model, *dm, in, bits);
  DialogData data{ctx, &in, Rows(ctx, in, fixes), S(ctx, ItemNameString(in.changedItem))};
  INT_PTR r = ResDialogBox(ctx->dialogs, 2200, page, ConflictDlgProc, (LPARAM)&data);
  if (r != 1) {
    // Cancel leaves every setting as it was, the fields the check set too.
    *dm = before;
    return 2;
  }
  // Only the fixes that the dialog listed are applied, and they are applied after OK.
  ApplyFixes(ctx->model, fixes, in, dm);
  return 1;
}

}  // namespace kadu::ui
