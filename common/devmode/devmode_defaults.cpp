// BuildDefaultDevmode: the record a new job of the printer's model starts
// with, from the model's document defaults.
#include <cstring>
#include <vector>

#include "common/devmode/devmode.h"
#include "common/devmode/devmode_rules.h"
#include "common/model/model_store.h"
#include "common/model/user_paper.h"

namespace kadu {
namespace {

// Zoom percentages indexed by the zoom presets 0..5. Preset -1 means the plain scale, and
// kUserZoom (6), one past the table, means a user scale that keeps dmScale, so ZoomDefaults never
// reads the table at 6.
constexpr int16_t kZoomPercent[] = {100, 141, 115, 86, 81, 70};
constexpr int kUserZoom = 6;

// Calls GetPrinterDriverW twice: first with no buffer to learn the size of the level-2 data, then
// to fill a buffer of that size. A size below DRIVER_INFO_2W or a failed second call returns
// false, and a null pName gives an empty name.
bool ReadDriverName(HANDLE printer, std::u16string* name) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return false;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) return false;
  const WCHAR* n = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data())->pName;
  *name = n ? n : u"";
  return true;
}

// Copies at most chars - 1 characters of in and then writes the terminating zero, so a longer name
// is cut; a null in gives an empty string.
void CopyCut(WCHAR* out, size_t chars, const WCHAR* in) {
  size_t i = 0;
  for (; in && in[i] && i + 1 < chars; ++i) out[i] = in[i];
  out[i] = 0;
}

// The page order bits of the portrait and landscape N-up orders (0..3).
uint32_t NupOrder(int32_t portrait, int32_t landscape) {
  // Each order sets one bit: portrait in bits 0..3 and landscape in bits 16..19. Portrait 2 and
  // landscape 1 give 0x4 | 0x20000 = 0x00020004, and an order outside 0..3 sets no bit.
  uint32_t bits = 0;
  if (portrait >= 0 && portrait <= 3) bits |= 0x1u << portrait;
  if (landscape >= 0 && landscape <= 3) bits |= 0x10000u << landscape;
  return bits;
}

// Packs the boolean defaults into one word, bit by bit; bit 0x100 takes only bit 0 of
// enablePrTimeOut, whose bit 8 OtherDefaults stores separately.
uint16_t DetailFlags(const UserDefaults& u) {
  uint16_t f = 0;
  if (u.driverExpand) f |= 0x1;
  if (u.adjLine) f |= 0x8;
  if (u.apCollate) f |= 0x10;
  if (u.maintenanceCycle) f |= 0x20;
  if (u.blackLetter) f |= 0x40;
  if (u.tiff) f |= 0x80;
  if (u.enablePrTimeOut & 0x1) f |= 0x100;  // the first of the key's two bytes
  if (u.spoolEmf) f |= 0x8000;
  return f;
}

// With the MKK feature, the low bits encode blackFinish (2 gives 4, 1 gives 2, any other value 1)
// and alMatte adds 0x20. Without it those bits stay 0 and only ropMultiColor's 0x100 can be set,
// so MKK with blackFinish 1 and ropMultiColor gives 0x102.
uint16_t BlackFinishFlags(const DevmodeModel& m, const UserDefaults& u) {
  const bool mkk = HasFeature(m, kMKK);
  uint16_t f = 0;
  if (mkk) f = u.blackFinish == 2 ? 4 : (u.blackFinish == 1 ? 2 : 1);
  if (u.ropMultiColor) f |= 0x100;
  if (mkk && u.alMatte) f |= 0x20;
  return f;
}

// The layout block.
void LayoutDefaults(const DevmodeModel& m, const UserDefaults& u, DriverDevmode* dm) {
  // Must run before JobDefaults, which reads dwFinishingMode to choose between the booklet and
  // N-up band values.
  PrivateDevmode& p = dm->priv;
  p.dwFinishingMode = uint32_t(u.finishingMode);
  // Finishing mode 1 is kept only when the model has the duplex feature and the defaults turn
  // duplex on; otherwise it drops to 0.
  if (p.dwFinishingMode == 1 && (!HasFeature(m, kDuplexFeature) || u.duplex == 0)) p.dwFinishingMode = 0;
  // N-up always starts at one page per sheet, one column and one row, whatever the defaults say.
  p.dwPagesPerSheet = p.dwNupColumns = p.dwNupRows = 1;
  p.dwNupOrder = NupOrder(u.multiPort, u.multiLand);
  p.dwPageBorder = uint32_t(u.pageBorder);
  p.dwMultipage = uint32_t(u.multipage);
  p.dwSignature = u.signature;
  p.dwLayoutFlags = (u.rightToLeft ? 0x2u : 0u) | (u.twoUp ? 0x20u : 0u);
  p.dwFitPaperSize = uint32_t(DefaultPaperCode(m));
  p.dwFitPage = u.fitPage ? 1 : 0;
  // enlarge 1 gives 4 poster sheets, 2 gives 9, and any other value 2; dwEnlarge below keeps the
  // raw value.
  p.dwPosterSheets = u.enlarge == 1 ? 4 : (u.enlarge == 2 ? 9 : 2);
  p.dwCstmX = uint32_t(u.customX);
  p.dwCstmY = uint32_t(u.customY);
  p.dwPosterFlags = (u.directionAuto ? 0x1u : 0u) | (u.directionPort ? 0x2u : 0u) | (u.registMarks ? 0x4u : 0u) |
                    (u.overlap ? 0x8u : 0u);
  p.dwRegistColor = uint32_t(u.registColor);
  p.dwOverlapWidth = uint32_t(u.overlapWidth);
  p.dwEnlarge = uint32_t(u.enlarge);
}

// Job, paper, quality and image settings.
void JobDefaults(const DevmodeModel& m, const UserDefaults& u, DriverDevmode* dm) {
  PrivateDevmode& p = dm->priv;
  const bool resident = HasFeature(m, kResidentFont);
  // Relies on LayoutDefaults having written dwFinishingMode, including its drop to 0 on a model
  // without duplex.
  const bool booklet = p.dwFinishingMode == 1;
  p.wDizaling = uint16_t(u.dizaling);
  p.wDarkness = u.darkness;  // the block holds the key's value plus 128 already
  p.wEncoderSelector = 1;
  p.wColorBits = uint16_t(u.color);
  p.wContrast = u.contrast;
  p.wRet = 2;
  p.wZoomPreset = u.expand;
  p.wHbrMode = p.wHbrModeCopy = uint16_t(u.hbrMode);
  // An hbrMode outside 0..4 resets both copies to 1 instead of keeping the truncated value.
  if (u.hbrMode < 0 || u.hbrMode > 4) p.wHbrMode = p.wHbrModeCopy = 1;
  p.wFlag448 = 1;
  p.wUserDefPaper = uint16_t(u.userDefPaper);
  p.wSelector454 = 1;
  p.wPrDensity = u.prDensity;
  // Only the low four bits of the model's current media code are used, repeated in both nibbles: a
  // code of 0x25 gives 5 and a media type of 0x55.
  const uint16_t media = uint16_t(MediaCodeAt(m.info, m.info.media.order) & 0xF);
  p.wMediaType = uint16_t(media | (media << 4));
  p.wStagingSelector = 1;
  p.wPaperKind = uint16_t(u.paperKind);
  p.wTonerSave = uint16_t(u.tonerSave);
  p.wWatermarkFlags = uint16_t(u.word438);
  p.wOffsetX = uint16_t(u.offsetX);
  p.wOffsetY = uint16_t(u.offsetY);
  p.wAutoTray = u.autoTray ? 1 : 0;
  p.wLandDirect = u.landDirect == 0 ? 1 : 0;
  p.wLandDirectByClass = 1;
  // Without the resident font feature the print mode is fixed at 1 and its kind at 1. With it, the
  // kind is 1 for print mode 1 and 2 otherwise.
  p.wPrintMode = resident ? uint16_t(u.printMode) : 1;
  p.wUsePrinterFont = HasFeature(m, kFontSubstitution) && u.usePrinterFont ? 1 : 0;
  p.wPrintModeKind = resident ? (p.wPrintMode == 1 ? 1 : 2) : 1;
  // The active band values come from the booklet or the N-up pair, depending on the finishing
  // mode; the stored booklet area is kept only on models with the duplex feature.
  p.wBandArea = uint16_t(booklet ? u.bandAreaBookLet : u.bandAreaNup);
  p.wBandAreaNup = uint16_t(u.bandAreaNup);
  p.wBandAreaBookLet = HasFeature(m, kDuplexFeature) ? uint16_t(u.bandAreaBookLet) : 0;
  p.wBandWidth = uint16_t(booklet ? u.bandWidthBookLet : u.bandWidthNup);
  p.wBandWidthNup = uint16_t(u.bandWidthNup);
  p.wBandWidthBookLet = uint16_t(u.bandWidthBookLet);
  // A monochrome model counts as colour mode 2, which clears wColorModeFlag whatever the defaults
  // say; wColorModeKind below reads the raw colorMode instead.
  const int colorMode = HasFeature(m, kMonochrome) ? 2 : u.colorMode;
  p.wColorModeFlag = resident && colorMode != 2 ? 1 : 0;
  p.wBlackFinish = u.blackFinish == 2 ? 0 : 1;
  p.wFlag904 = 1;
  p.wHalftone = uint16_t(u.halftone);
  p.wColorAdjust = uint16_t(u.colorAdjust);
  p.wColorAdjustOpt = uint16_t(u.colorAdjustOpt);
  p.wColorDarkness = u.colorDarkness;
  p.wColorContrast = u.colorContrast;
  p.wJobType = uint16_t(u.jobType);
  p.wOutputBin = uint16_t(u.outputBin);
  // finisher gives 0x1, hdd 0x2 and duplex 0x8; BuildDefaultDevmode later reads bit 0x8 to set
  // DM_DUPLEX.
  p.wDeviceOptions = uint16_t((u.finisher ? 0x1 : 0) | (u.hdd ? 0x2 : 0) | (u.duplex ? 0x8 : 0));
  p.wSourceOptions = uint16_t(u.sourceOption);
  p.wColorModeKind = u.colorMode == 0 ? 3 : 0;
  p.dwJobTypeOption = 0x2u | (u.jobTypeOption ? 0x1u : 0u);
  // blackFinish 2 maps to 3, 1 to 0 and anything else to 1, unlike wBlackFinish above, which is 0
  // only for 2.
  p.wBlackFinishMode = u.blackFinish == 2 ? 3 : (u.blackFinish == 1 ? 0 : 1);
  p.wSendColorData = 1;
  p.wColorProcessMode = uint16_t(u.colorProcessMode);
  p.wImageThinOut = uint16_t(u.imageThinOut);
  p.wPortDirect = u.portDirect ? 1 : 0;
  p.wDetailFlags = DetailFlags(u);
  p.wBlackFinishFlags = BlackFinishFlags(m, u);
  p.wCopyUnit = 2;
  p.wOverPrint = uint16_t(u.overPrint);
}

// Cover, environment, favourites and the rest of the block.
void OtherDefaults(const DevmodeModel& m, const UserDefaults& u, DriverDevmode* dm) {
  PrivateDevmode& p = dm->priv;
  p.wCoverPrint = uint16_t(u.coverPrint);
  p.wCoverSource = uint16_t(u.sourceCover);
  p.wCoverMedia = uint16_t(u.coverPrintThick);
  p.wTransparencyInterleave = uint16_t(u.word310);
  p.wTransparencySource = uint16_t(u.word312);
  p.wMPFisManual = uint16_t(u.mpfIsManual);
  p.wEnvWarningDlg = uint16_t(u.envWarningDlg);
  // Six limits, copied in order: general disk, memory and GDI, then the same three for DTP.
  const int16_t limits[6] = {u.freeHddGeneral, u.freeMemGeneral, u.freeGdiGeneral,
                             u.freeHddDtp,     u.freeMemDtp,     u.freeGdiDtp};
  for (int i = 0; i < 6; ++i) p.wEnvLimits[i] = uint16_t(limits[i]);
  p.wDriverSettingInfo = uint16_t(u.driverSettingPinfof);
  p.wEnableEnv = uint16_t(u.enableEnv);
  // The long-edge bit is set only on models with the A3 printer feature.
  p.wPaperFlags = uint16_t((u.sizeCheck ? 0x1 : 0) | (u.longEdge && HasFeature(m, kA3Printer) ? 0x2 : 0) |
                           (u.intraySize ? 0x4 : 0));
  p.wFlateCompress = uint16_t(u.flateCompress & 0xFF);
  p.wFlateLevel = uint16_t(u.flateLevel);
  p.wDirectRaster = HasFeature(m, kDirectRaster) ? 2 : 0;
  p.wEnablePrTimeOut = (u.enablePrTimeOut >> 8) & 0x1;  // the second of the key's two bytes
  p.wPrTimeOut = uint16_t(u.prTimeOut);
  // PaperDefaults may later replace this when the default paper is a user paper with its own unit.
  p.wDispType = uint16_t(u.dispType);
}

// The public members the defaults give (written after the private block).
void PublicDefaults(const DevmodeModel& m, const UserDefaults& u, DriverDevmode* dm) {
  // BuildDefaultDevmode overwrites dmFields after this call, so these members are written without
  // setting their field bits.
  DEVMODEW& d = dm->dm;
  d.dmOrientation = u.orientation;
  d.dmDefaultSource = short(DefaultSourceCode(m.info));
  d.dmCopies = u.copies;
  d.dmScale = u.scale;
  // Only bit 0 of the colour default decides between colour and monochrome.
  d.dmColor = (u.color & 0x1) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  d.dmDuplex = 0;
  // A model without duplex keeps dmDuplex 0; with duplex, a default outside 1..3 becomes simplex.
  if (HasFeature(m, kDuplexFeature)) d.dmDuplex = (u.dmDuplex >= 1 && u.dmDuplex <= 3) ? u.dmDuplex : DMDUP_SIMPLEX;
  // outOrBit 0 selects outline download; any other value selects DMTT_DOWNLOAD.
  d.dmTTOption = u.outOrBit == 0 ? DMTT_DOWNLOAD_OUTLINE : DMTT_DOWNLOAD;
}

// The paper and the custom size.
void PaperDefaults(const DevmodeModel& m, DriverDevmode* dm) {
  PrivateDevmode& p = dm->priv;
  int index = PaperIndexOfCode(m.info, dm->dm.dmPaperSize);
  // A negative index means the code is not in the model's paper list. Index -2 with a code of 276
  // or above is kept for the user-paper lookup below; any other miss falls back to the model's
  // default paper code with index 0.
  if (index < 0 && !(index == -2 && dm->dm.dmPaperSize >= 276)) {
    index = 0;
    dm->dm.dmPaperSize = short(DefaultPaperCode(m));
  }
  int16_t limits[8];
  DevmodeSizeLimits(m, limits);
  // After the memset in BuildDefaultDevmode the custom size is 0 by 0, which WithinLimits rejects,
  // so the defaults take the default paper's size for both the custom and the fit size.
  if (!WithinLimits(limits, p.wCustomWidth, p.wCustomLength)) {
    int w, l;
    DefaultPaperSize(m, &w, &l);
    p.wCustomWidth = p.wFitPaperWidth = uint16_t(w);
    p.wCustomLength = p.wFitPaperLength = uint16_t(l);
  }
  const int code = dm->dm.dmPaperSize;
  UserPaperEntry e;
  // Custom codes take the custom size and user papers their stored size, and both set the width
  // and length field bits; a listed paper gets its size from the list without those bits.
  if (IsCustomPaper(code)) {
    dm->dm.dmPaperWidth = short(p.wCustomWidth);
    dm->dm.dmPaperLength = short(p.wCustomLength);
    dm->dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  } else if (index == -2 && FindUserPaper(code, &e)) {
    dm->dm.dmPaperWidth = short(e.width);
    dm->dm.dmPaperLength = short(e.length);
    dm->dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    // The user paper's unit decides wDispType, replacing the value OtherDefaults wrote.
    p.wDispType = e.unit ? 1 : 0;
  } else {
    int w, l;
    PaperSizeAt(m.info, index, &w, &l);
    dm->dm.dmPaperWidth = short(w);
    dm->dm.dmPaperLength = short(l);
  }
}

// Zoom. A scale from the data files outside 25..400 would later
// divide by it or overflow; 100 stands in for it.
void ZoomDefaults(const UserDefaults& u, DriverDevmode* dm) {
  const short modelScale = (u.scale >= 25 && u.scale <= 400) ? u.scale : 100;
  PrivateDevmode& p = dm->priv;
  // A preset outside -1..6 counts as -1.
  if (p.wZoomPreset < -1 || p.wZoomPreset > kUserZoom) p.wZoomPreset = -1;
  // Preset -1 takes the model scale, and presets 0..5 take their table percentage (preset 1 gives
  // 141). Preset 6 keeps the dmScale from PublicDefaults; a result outside 25..400 is replaced by
  // the model scale with preset 0.
  if (p.wZoomPreset == -1) {
    dm->dm.dmScale = modelScale;
  } else {
    if (p.wZoomPreset != kUserZoom) dm->dm.dmScale = kZoomPercent[p.wZoomPreset];
    if (dm->dm.dmScale < 25 || dm->dm.dmScale > 400) {
      dm->dm.dmScale = modelScale;
      p.wZoomPreset = 0;
    }
  }
  // scaleField alone decides DM_SCALE here, overriding the bit BuildDefaultDevmode set.
  if (u.scaleField)
    dm->dm.dmFields |= DM_SCALE;
  else
    dm->dm.dmFields &= ~DWORD(DM_SCALE);
}

}  // namespace

// Returns FALSE only when out is null or the driver name cannot be read. The steps run in an order
// that matters: layout before job settings, public members before dmFields, paper after the other
// defaults, range checks last.
BOOL BuildDefaultDevmode(DriverDevmode* out, const WCHAR* deviceName, HANDLE printer) {
  std::u16string driver;
  if (!out || !ReadDriverName(printer, &driver)) return FALSE;
  DevmodeModel m;
  // TakeDevmodeModel falls back to the built-in model for an unknown driver name, so the defaults
  // below always have a model.
  TakeDevmodeModel(driver.c_str(), false, &m);
  const UserDefaults& u = *m.ud;
  // The custom size limits follow the finisher the defaults install.
  if (u.finisher) m.info.finisherType |= kFinisherInstalled;

  DriverDevmode& dm = *out;
  // Zeroing first makes 0 every member the defaults do not set, including the custom size that
  // PaperDefaults then replaces.
  std::memset(&dm, 0, sizeof(dm));
  CopyCut(dm.priv.szDriverName, kDevmodeNameChars, driver.c_str());
  CopyCut(dm.dm.dmDeviceName, CCHDEVICENAME, deviceName);
  dm.dm.dmSpecVersion = kDevmodeSpecVersion;
  dm.dm.dmDriverVersion = kDevmodeDriverVersion;
  dm.dm.dmSize = kDevmodePublicSize;
  dm.dm.dmDriverExtra = kDevmodePrivateSize;

  const int defaultQuality = DefaultQuality(m.record);
  dm.dm.dmPrintQuality = short(defaultQuality);
  // Set before the default steps so that PaperDefaults can validate it against the model's list.
  dm.dm.dmPaperSize = short(DefaultPaperCode(m));
  LayoutDefaults(m, u, &dm);
  JobDefaults(m, u, &dm);
  OtherDefaults(m, u, &dm);
  PublicDefaults(m, u, &dm);

  // Replaces whatever field bits the steps above set; the steps after this add or clear individual
  // bits.
  dm.dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                   DM_COLOR;
  const int collate = u.collate;
  ApplyCollateRule(printer, &collate, &dm);
  // DM_DUPLEX follows the duplex bit JobDefaults put into wDeviceOptions.
  if (dm.priv.wDeviceOptions & 0x8) dm.dm.dmFields |= DM_DUPLEX;

  if (dm.dm.dmOrientation != DMORIENT_PORTRAIT && dm.dm.dmOrientation != DMORIENT_LANDSCAPE)
    dm.dm.dmOrientation = DMORIENT_PORTRAIT;
  const int q = dm.dm.dmPrintQuality;
  // Accepts 300..1200 dots or the levels -4..-1; anything else reverts to the model's default
  // quality.
  if (!(q >= 300 && q <= 1200) && !(q >= -4 && q <= -1)) dm.dm.dmPrintQuality = short(defaultQuality);

  int ui = DefaultUiQuality(m.record);
  dm.priv.wUiQuality = int16_t(ui);
  // The memory estimate uses the resolution of the model's default UI quality.
  dm.priv.dwAvailMemory = MemoryEstimate(m.info, 0, QualityResolution(m.info, &ui));

  PaperDefaults(m, &dm);
  const int source = dm.dm.dmDefaultSource;
  // A default source that is neither a source nor a paper type of the model is replaced by the
  // model's default source.
  if (SourceIndexOfCode(m.info, source) < 0 && PaperTypeIndexOfCode(m.info, source) < 0)
    dm.dm.dmDefaultSource = short(DefaultSourceCode(m.info));
  if (dm.dm.dmCopies < 1 || dm.dm.dmCopies > 999) dm.dm.dmCopies = 1;
  if (dm.priv.wEncoderSelector > 5) dm.priv.wEncoderSelector = 1;

  ZoomDefaults(u, &dm);

  // The remaining checks of the field table. The print density keeps the
  // model's value whatever it is, and the custom size the default paper's
  // size even where that lies outside the custom size limits.
  int resolutionCode = dm.dm.dmPrintQuality;
  // A copy of the private block before the range pass, so that the three values below can be
  // restored after it.
  const PrivateDevmode kept = dm.priv;
  ApplyDevmodeRanges(&dm, DevmodeRangeContext(m, QualityResolution(m.info, &resolutionCode)));
  dm.priv.wPrDensity = kept.wPrDensity;
  dm.priv.wCustomWidth = kept.wCustomWidth;
  dm.priv.wCustomLength = kept.wCustomLength;
  ApplyMultiPurposeTrayRule(m, &dm);
  NormaliseBlackFinish(&dm);
  // Runs last, so that every name written above ends in a zero.
  TerminateDevmodeStrings(&dm);
  return TRUE;
}

}  // namespace kadu
