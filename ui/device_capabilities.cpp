// DrvDeviceCapabilities: the answers of DeviceCapabilities from the model
// data, the installed options and the merged DEVMODE of the call.
#include "ui/device_capabilities.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "common/model/builtin_tables.h"
#include "common/devmode/devmode.h"
#include "common/report/exception_report.h"
#include "common/model/model_accessors.h"
#include "common/model/model_files.h"
#include "common/model/model_store.h"
#include "common/model/user_paper.h"
#include "kw/seh.h"
#include "ui/lang_loader.h"
#include "ui/sheet_setup.h"
#include "ui/ui_state.h"

namespace kadu::ui {
namespace {

// The finisher bin bits; with a finisher installed, Papers lists only papers that have at least
// one of them.
constexpr uint32_t kFinisherBins = 0x20000 | 0x40000 | 0x80000;

// Formats tenths or hundredths as a fixed decimal with zero-padded fraction digits; for example,
// 2100 with 1 place gives "210.0", and 5 with 2 places gives "0.05".
std::u16string Decimal(int v, int decimals) {
  int scale = decimals == 1 ? 10 : 100;
  std::u16string frac;
  for (char c : std::to_string(v % scale)) frac += char16_t(c);
  while (int(frac.size()) < decimals) frac = u"0" + frac;
  std::u16string whole;
  for (char c : std::to_string(v / scale)) whole += char16_t(c);
  return whole + u"." + frac;
}

// The name's first two number places ("%d" or "%s") take the two texts; the
// name is never used as a format.
std::u16string FillTwo(const std::u16string& name, const std::u16string& a, const std::u16string& b) {
  std::u16string out;
  int used = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // Only the first two "%d"/"%s" are replaced; any later ones, and any other '%', are copied as
    // they stand.
    if (used < 2 && name[i] == u'%' && i + 1 < name.size() && (name[i + 1] == u'd' || name[i + 1] == u's')) {
      out += used == 0 ? a : b;
      ++used;
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Copies at most chars - 1 characters and zero-fills the rest of the field, so the output is
// always terminated.
void CopyOut(WCHAR* out, size_t chars, const std::u16string& s) {
  size_t n = std::min(s.size(), chars - 1);
  std::copy(s.begin(), s.begin() + long(n), out);
  std::fill(out + n, out + chars, u'\0');
}

struct Prepared {
  PrinterInfo printer;
  DriverDevmode dm;
  ModelInfo info;  // finisher bit from the installed options
  HMODULE strings = nullptr;
};

// Reads the printer, builds the default DEVMODE and stamps it. An explicit DEVMODE is merged next;
// otherwise the stored one is merged, but only if it is not stale against the stamps.
bool Prepare(HANDLE printer, const WCHAR* deviceName, const DEVMODEW* devmode, Prepared* p) {
  p->printer = ReadPrinterInfo(printer);
  if (!p->printer.info) return false;
  uint16_t stamps[4] = {};
  CurrentDataStamps(p->printer.info->pDriverName, stamps);
  if (!BuildDefaultDevmode(&p->dm, deviceName, printer)) return false;
  std::copy(stamps, stamps + 4, p->dm.priv.wDataStamps);
  const DEVMODEW* stored = p->printer.info->pDevMode;
  if (devmode) {
    MergeDevmode(&p->dm, devmode, printer);
  } else if (stored && !IsStaleDevmode(stored, stamps)) {
    MergeDevmode(&p->dm, stored, printer);
  }
  WCHAR setting[521] = {};
  DWORD n = ReadDriverSetting(11, p->dm.priv.szDriverName, setting, 521);
  // Driver setting 11 names the string module; if it is absent or fails to load, the built-in name
  // is tried.
  std::u16string name = n ? std::u16string(setting, n) : std::u16string(u"KADUS%s.DLL");
  p->strings = LoadResourceModule(OwnFolder() + name);
  if (!p->strings) p->strings = LoadResourceModule(OwnFolder() + u"KADUS%s.DLL");
  // The model store is read under its lock, and a copy is taken so the answers do not depend on
  // the store afterwards.
  EnterCriticalSection(ModelStoreLock());
  const ModelInfo* m = FindModelInfo(p->dm.priv.szDriverName);
  p->info = m ? *m : BuiltinModelRecord().info;
  LeaveCriticalSection(ModelStoreLock());
  // The finisher bit is replaced by the DEVMODE's installed-option bit 0x1.
  p->info.finisherType = uint16_t((p->info.finisherType & ~kFinisherInstalled) |
                                  ((p->dm.priv.wDeviceOptions & 0x1) ? kFinisherInstalled : 0));
  return true;
}

std::u16string Text(const Prepared& p, UINT id) { return p.strings ? ResString(p.strings, id) : std::u16string(); }

// One entry of the paper answers.
struct PaperAnswer {
  WORD code;
  POINT size;
  std::u16string name;
};

// Uses the stored tenths of a millimetre when present; otherwise converts dots as dots x 254/300,
// rounded. For example, 2480 dots gives 2100.
POINT TableSize(const PaperRecord& r) {
  if (r.widthTenths || r.lengthTenths) return POINT{r.widthTenths, r.lengthTenths};
  return POINT{LONG((r.widthDots * 2540 + 1500) / 3000), LONG((r.lengthDots * 2540 + 1500) / 3000)};
}

std::u16string PaperName(const Prepared& p, const PaperRecord& r) {
  const auto& pv = p.dm.priv;
  // In kEnvMode the four listed codes take their names from strings 336..339, cut to 63
  // characters.
  if ((p.info.features & kEnvMode)) {
    static const std::pair<WORD, UINT> kEnv[] = {{73, 336}, {74, 337}, {91, 338}, {271, 339}};
    for (auto [code, id] : kEnv)
      if (r.code == code) return Text(p, id).substr(0, 63);
  }
  std::u16string name = p.strings ? ResString(p.strings, r.displayString) : std::u16string();
  if (name.empty()) {
    size_t n = 0;
    while (n < 64 && r.name[n]) ++n;
    name.assign(r.name, n);
  }
  // Names with nameFormat bit 0x1 carry the custom size: millimetres when wDispType is 0,
  // otherwise inches. For example, width 2100 gives (2100000 + 1270) / 2540 = 827, shown as
  // "8.27".
  if (!(r.nameFormat & 0x1)) return name;
  std::u16string unit = Text(p, 700);
  if (unit.empty()) unit = u"mm";
  if (pv.wDispType == 0) return FillTwo(name, Decimal(pv.wCustomWidth, 1), Decimal(pv.wCustomLength, 1) + unit);
  auto inch = [](int v) { return Decimal((v * 1000 + 1270) / 2540, 2); };
  return FillTwo(name, inch(pv.wCustomWidth), inch(pv.wCustomLength) + u"inch");
}

// Lists the model's papers and then the user papers; DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES
// each rebuild this list, so the three answers line up index by index.
std::vector<PaperAnswer> Papers(const Prepared& p) {
  std::vector<PaperAnswer> out;
  int count = std::clamp<int>(p.info.paper.count, 0, int(kPaperListCapacity));
  bool finisher = p.info.finisherType & kFinisherInstalled;
  for (int i = 0; i < count; ++i) {
    const PaperRecord* r = PaperRecordAt(p.info, i);
    // Code 264 is never reported.
    if (!r || r->code == 264) continue;
    if (finisher && !(PaperFlagsAt(p.info, i) & kFinisherBins)) continue;
    PaperAnswer a{r->code, TableSize(*r), PaperName(p, *r)};
    if (r->nameFormat & 0x1) {
      a.size = POINT{p.dm.priv.wCustomWidth, p.dm.priv.wCustomLength};
    } else if (r->code == 82 && a.size.x < a.size.y) {
      std::swap(a.size.x, a.size.y);
    } else if (r->code == 8 && a.size.x <= 2110) {
      // A table that holds the A4 size for this code is scaled up to A3, in
      // 32 bits; a table that already holds A3 is taken as it is.
      a.size = POINT{(a.size.x * 10000 + 3535) / 7070, (a.size.y * 10000 + 3535) / 7070};
    } else if (r->code == 12) {
      a.size = POINT{2570, 3640};
    }
    out.push_back(a);
  }
  RefreshUserPaperCache(Process().iniPath);
  int16_t limits[8];
  CustomSizeLimits(p.info, limits);
  // Code and entry elements: the entry's own layout, 92 bytes apart.
  constexpr DWORD kAsk = kUpCodeEntry | kUpIncludeOutside;
  size_t stride = UserPaperElementSize(kUpCodeEntry);
  // The first call, with no buffer, returns the count; the second fills the buffer, and the
  // smaller of the two counts is used.
  LONG n = UserPaperQuery(p.info, kAsk, 0, nullptr, 0);
  if (n > 0) {
    std::vector<BYTE> raw(static_cast<size_t>(n) * stride);
    n = std::min<LONG>(n, UserPaperQuery(p.info, kAsk, 0, raw.data(), raw.size()));
    for (LONG i = 0; i < n; ++i) {
      UserPaperEntry e;
      std::memcpy(&e, raw.data() + size_t(i) * stride, sizeof(e));
      // An entry whose "Paper%d" value was empty was never filled.
      if (!e.code || !e.name[0]) continue;
      // User papers outside the model's custom size limits are not reported.
      if (e.width < limits[kMinWidth] || e.width > limits[kMaxWidth] || e.length < limits[kMinLength] ||
          e.length > limits[kMaxLength])
        continue;
      // User paper names are cut to 25 characters.
      if (std::find(std::begin(e.name), std::end(e.name), u'\0') - e.name > 25) e.name[25] = 0;
      out.push_back(PaperAnswer{e.code, POINT{e.width, e.length}, UserPaperDisplayText(e)});
    }
  }
  return out;
}

struct BinAnswer {
  WORD code;
  std::u16string name;
};

// Lists the source codes with their names, then the paper-type entries; DC_BINS and DC_BINNAMES
// share this order.
std::vector<BinAnswer> Bins(const Prepared& p) {
  std::vector<BinAnswer> out;
  WORD options = p.dm.priv.wSourceOptions;
  int trays = options & 0xFF;
  auto sourceName = [&](int element) {
    if (element < 0 || element >= int(kSourceTableSize)) return std::u16string();
    return Text(p, kSourceTable[element].displayString).substr(0, 23);
  };
  int count = std::clamp<int>(p.info.source.count, 0, int(kShortListCapacity));
  // The first pass takes only code 7, so auto select is always listed first.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < count; ++i) {
      uint32_t element = p.info.source.items[i];
      if (element >= kPaperTypeSourceBase) continue;
      int code = SourceCodeAt(p.info, i);
      if ((code == 7) != (pass == 0)) continue;
      // Code 258 needs source option 0x100.
      if (code == 258 && !(options & 0x100)) continue;
      // Trays 259..262 are listed only while the low byte of wSourceOptions exceeds their offset;
      // for example, a value of 2 lists 259 and 260.
      if (code >= 259 && code <= 262 && trays <= code - 259) continue;
      out.push_back(BinAnswer{WORD(code), sourceName(int(element))});
    }
  }
  int types = std::clamp<int>(p.info.paperType.count, 0, int(kShortListCapacity));
  for (int i = 0; i < types; ++i) {
    SourceRecord r = PaperTypeRecord(p.info.paperType.items[i]);
    out.push_back(BinAnswer{r.code, Text(p, r.displayString).substr(0, 23)});
  }
  return out;
}

// A set, so duplicate dpi values are reported once, in ascending order; entry -1 ends the list.
std::vector<LONG> Resolutions(const Prepared& p) {
  std::set<LONG> dpi;
  for (int16_t entry : p.info.qualityType) {
    if (entry == -1) break;
    if (entry >= 0 && entry < int16_t(kQualityTableSize)) dpi.insert(kQualityTable[entry].dpi);
  }
  return std::vector<LONG>(dpi.begin(), dpi.end());
}

// Writes the elements only when a buffer is given, but always returns the count, as
// DeviceCapabilities callers expect when they size a buffer first.
template <class T, class F>
DWORD WriteList(const std::vector<T>& list, void* out, size_t elementBytes, F write) {
  if (out)
    for (size_t i = 0; i < list.size(); ++i) write(static_cast<BYTE*>(out) + i * elementBytes, list[i]);
  return DWORD(list.size());
}

DWORD Answer(Prepared& p, WORD index, void* out) {
  const DEVMODEW& dm = p.dm.dm;
  const PrivateDevmode& pv = p.dm.priv;
  switch (index) {
    case DC_FIELDS: return dm.dmFields;
    case DC_PAPERS:
      return WriteList(Papers(p), out, 2, [](BYTE* o, const PaperAnswer& a) { std::memcpy(o, &a.code, 2); });
    case DC_PAPERSIZE:
      return WriteList(Papers(p), out, sizeof(POINT),
                       [](BYTE* o, const PaperAnswer& a) { std::memcpy(o, &a.size, sizeof(POINT)); });
    case DC_PAPERNAMES:
      return WriteList(Papers(p), out, 128,
                       [](BYTE* o, const PaperAnswer& a) { CopyOut(reinterpret_cast<WCHAR*>(o), 64, a.name); });
    case DC_MINEXTENT: case DC_MAXEXTENT: {
      int16_t limits[8];
      CustomSizeLimits(p.info, limits);
      bool max = index == DC_MAXEXTENT;
      // The low word is the width and the high word is the length.
      return MAKELONG(WORD(limits[max ? kMaxWidth : kMinWidth]), WORD(limits[max ? kMaxLength : kMinLength]));
    }
    case DC_BINS: return WriteList(Bins(p), out, 2, [](BYTE* o, const BinAnswer& a) { std::memcpy(o, &a.code, 2); });
    case DC_BINNAMES:
      return WriteList(Bins(p), out, 48,
                       [](BYTE* o, const BinAnswer& a) { CopyOut(reinterpret_cast<WCHAR*>(o), 24, a.name); });
    case DC_DUPLEX: return (pv.wDeviceOptions & 0x8) ? 1 : 0;
    case DC_SIZE: return dm.dmSize;
    case DC_EXTRA: return dm.dmDriverExtra;
    case DC_VERSION: return dm.dmSpecVersion;
    case DC_DRIVER: return dm.dmDriverVersion;
    case DC_ENUMRESOLUTIONS: {
      const UserDefaults* d = FindUserDefaults(pv.szDriverName);
      // A user default quality of -4..-1 makes resolution enumeration unsupported (-1).
      if (d && d->printQuality < 0 && d->printQuality >= -4) return DWORD(-1);
      // Each resolution is reported as an equal x and y pair.
      return WriteList(Resolutions(p), out, 2 * sizeof(LONG), [](BYTE* o, LONG v) {
        LONG pair[2] = {v, v};
        std::memcpy(o, pair, sizeof(pair));
      });
    }
    case DC_FILEDEPENDENCIES:
      if (out) std::memset(out, 0, 64 * sizeof(WCHAR));
      return 0;
    case DC_TRUETYPE: return (p.info.features & kResidentFont) ? 15 : 1;
    case DC_ORIENTATION: return pv.wLandDirect ? 90 : 270;
    case DC_COPIES: return pv.wManualDuplex ? 1 : 999;
    case DC_EMF_COMPLIANT: return 1;
    case DC_COLLATE:
      if (Process().os.dwMajorVersion == 4) return DWORD(-1);
      return (p.printer.info->Attributes & (PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_RAW_ONLY)) ? DWORD(-1) : 1;
    case DC_PRINTRATE: case DC_PRINTRATEPPM: return p.info.pagesPerMinute;
    case DC_PRINTRATEUNIT: return PRINTRATEUNIT_PPM;
    case DC_MEDIAREADY:
      if (out) CopyOut(static_cast<WCHAR*>(out), 64, IsLetterCountry() ? u"Letter" : u"A4");
      return 1;
    case DC_STAPLE: return (pv.wDeviceOptions & 0x1) ? 1 : 0;
    case DC_COLORDEVICE: case DC_NUP: return 0;
    default: return DWORD(-1);
  }
}

}  // namespace

// Each call prepares the printer, model and DEVMODE afresh and frees the string module before it
// returns; a failed preparation answers 0.
DWORD DeviceCapabilities(HANDLE printer, const WCHAR* deviceName, WORD index, void* out, const DEVMODEW* devmode) {
  Prepared p;
  if (!Prepare(printer, deviceName, devmode, &p)) {
    if (p.strings) FreeResourceModule(p.strings);
    return 0;
  }
  DWORD r = Answer(p, index, out);
  FreeResourceModule(p.strings);
  return r;
}

}  // namespace kadu::ui

KADU_UI_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                                  PDEVMODEW pDevMode) {
  DWORD result = DWORD(-1);
  EXCEPTION_RECORD rec{};
  // A structured exception inside the query is reported and answered with -1, so it does not
  // propagate to the caller.
  if (!kw::SehTry([&] { result = kadu::ui::DeviceCapabilities(hPrinter, pDeviceName, iDevCap, pvOutput, pDevMode); },
                  &rec)) {
    ::ReportException(u"KADU_UI", kadu::ui::Process().self, 1019, &rec, 3);
    return DWORD(-1);
  }
  return result;
}
