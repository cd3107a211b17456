/*
 * Opens the interface library's document or device property sheet for one language with no screen,
 * scripting it through the kw hooks. RunSession installs the library and its resource modules,
 * sets the locale and the registry redirects, loads the library and opens the printer. It then
 * asks for the default DEVMODE before showing the sheet with that DEVMODE as input. The sheet
 * callback saves every page, applies the actions, saves the result and presses OK or Cancel, while
 * the shown-window hook saves dialogs that appear during the actions. Afterwards the outcome and
 * the changed DEVMODE fields are printed.
 */
#include "tools/kadu-prefs/session.h"

#include <filesystem>
#include <vector>

#include "common/devmode/devmode_ranges.h"
#include "common/devmode/devmode_record.h"
#include "kw/hooks_user.h"
#include "kw/hooks_version.h"
#include "kw/wide.h"
#include "kw/world.h"
#include "tools/kadu-print/install.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace kadu_prefs {
namespace {

constexpr const char16_t* kLanguageKey = u"SOFTWARE\\Halvorn\\TOVRIN\\0.0";
// Parallel to kMultilingualNames: entry i of one is redirected to entry i of the other, so two
// names lead to the same multilingual module.
constexpr const char16_t* kPerLanguageNames[] = {u"KADUS%s.DLL", u"KADUR%s.DLL", u"KADUSJ%s.DLL"};
constexpr const char16_t* kMultilingualNames[] = {u"KADUSML.DLL", u"KADURML.DLL", u"KADUSML.DLL"};

// Japanese is shipped in the multilingual modules: an administrator points
// the per-language module names at them (the loader's redirect values).
void ChooseLanguage(const std::string& language, const std::u16string& folder) {
  kw::hooks::LocaleSettings l;
  // JPN sets 0x411 and any other language sets 0x409; the UI language takes the same value.
  l.userLocale = language == "JPN" ? 0x411 : 0x409;
  l.userUILanguage = LANGID(l.userLocale);
  kw::hooks::SetLocaleSettings(l);
  HKEY key = nullptr;
  // If the key cannot be opened, only the locale changes and any earlier redirect values stay.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
    return;
  for (size_t i = 0; i < 3; ++i) {
    std::u16string name = folder + kPerLanguageNames[i], value = folder + kMultilingualNames[i];
    // Values are written for JPN and deleted otherwise, so an ENU session after a JPN one in the
    // same run is no longer redirected. The byte size counts the terminator: a 20-character path
    // gives 42.
    if (language == "JPN")
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     DWORD((value.size() + 1) * 2));
    else
      RegDeleteValueW(key, name.c_str());
  }
  RegCloseKey(key);
}

// "Page Setup" gives "Page-Setup" and "Paper/Output" gives "PaperOutput"; a title made only of
// dropped characters gives "untitled".
std::string FileSafe(const std::u16string& text) {
  std::string out;
  for (char c : kw::Narrow(text)) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
    else if (c == ' ' || c == '-' || c == '_') out += '-';
  }
  return out.empty() ? "untitled" : out;
}

std::u16string TextOf(HWND h) {
  WCHAR buf[256] = {};
  // Titles longer than 255 characters are cut.
  GetWindowTextW(h, buf, 256);
  return buf;
}

struct Pictures {
  std::string folder;  // empty: none
  // Counts pictures across the pages and dialogs of one session. The two-digit prefix keeps the
  // files in saving order, e.g. "03-page-Layout.png".
  int n = 0;
  void Save(HWND h, const std::string& what) {
    if (folder.empty() || !h) return;
    char num[16];
    std::snprintf(num, sizeof num, "%02d", ++n);
    kw::hooks::UserSavePng(h, folder + "/" + num + "-" + what + ".png");
  }
};

HWND CurrentPage(HWND sheet) { return (HWND)SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }

// Entry i is the title of tab i, which is the index PSM_SETCURSEL takes; titles are cut at 127
// characters.
std::vector<std::u16string> Tabs(HWND sheet) {
  HWND tab = (HWND)SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
  std::vector<std::u16string> out;
  int n = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR buf[128] = {};
    TCITEMW it{};
    it.mask = 1;
    it.pszText = buf;
    it.cchTextMax = 128;
    SendMessageW(tab, TCM_GETITEMW, i, (LPARAM)&it);
    out.push_back(buf);
  }
  return out;
}

// Applies one action to the sheet; false with a message when it names
// nothing there.
bool Apply(HWND sheet, const Action& a, std::string* error) {
  if (a.kind == Action::Page) {
    std::vector<std::u16string> tabs = Tabs(sheet);
    for (size_t i = 0; i < tabs.size(); ++i)
      if (kw::Narrow(tabs[i]) == a.page) {
        SendMessageW(sheet, PSM_SETCURSEL, i, 0);
        return true;
      }
    *error = "no page \"" + a.page + "\"";
    return false;
  }
  // Controls are looked up on the current page only, so clicking a control on another page needs a
  // page action before it.
  HWND control = GetDlgItem(CurrentPage(sheet), a.id);
  if (!control) {
    *error = "the page shown has no control " + std::to_string(a.id);
    return false;
  }
  if (a.kind == Action::Click) kw::hooks::UserClick(control);
  if (a.kind == Action::Select) kw::hooks::UserSelect(control, a.index);
  if (a.kind == Action::Type) kw::hooks::UserType(control, kw::Widen(a.text));
  return true;
}

// Compares every field listed in the devmode range table. For example, a field read as 1 before
// and 2 after prints "  <name>: 1 -> 2".
void PrintChanges(const kadu::DriverDevmode& before, const kadu::DriverDevmode& after, FILE* out) {
  size_t count = 0;
  const kadu::FieldRange* rows = kadu::DevmodeFieldRanges(&count);
  int changed = 0;
  for (size_t i = 0; i < count; ++i) {
    int64_t a = kadu::DevmodeReadField(before, rows[i]), b = kadu::DevmodeReadField(after, rows[i]);
    if (a == b) continue;
    std::fprintf(out, "  %s: %lld -> %lld\n", rows[i].name, (long long)a, (long long)b);
    ++changed;
  }
  if (!changed) std::fprintf(out, "  no DEVMODE field changed\n");
}

using SheetsFn = LONG(WINAPI*)(PROPSHEETUI_INFO*, LPARAM);

}  // namespace

bool RunSession(const Options& opt, const std::u16string& printer, const std::string& language, FILE* out,
                std::string* error) {
  std::u16string uiPath;
  if (!kadu_print::InstallInterfaceLibrary(&uiPath, error)) return false;
  // Keeps the trailing backslash, so "...\3\KADU_UI.DLL" gives "...\3\", to which the module file
  // names are appended.
  std::u16string folder = uiPath.substr(0, uiPath.rfind(u'\\') + 1);
  // Done before LoadLibraryW, so the locale and the redirect values are in place when the library
  // loads.
  ChooseLanguage(language, folder);
  HMODULE ui = LoadLibraryW(uiPath.c_str());
  if (!ui) {
    *error = "the interface library cannot be loaded from " + kw::Narrow(uiPath);
    return false;
  }
  auto document = reinterpret_cast<SheetsFn>(GetProcAddress(ui, "DrvDocumentPropertySheets"));
  auto device = reinterpret_cast<SheetsFn>(GetProcAddress(ui, "DrvDevicePropertySheets"));
  HANDLE h = nullptr;
  std::u16string name = printer;
  // The name is copied into a mutable string because OpenPrinterW and the headers take non-const
  // pointers.
  if (!document || !device || !OpenPrinterW(name.data(), &h, nullptr)) {
    FreeLibrary(ui);
    *error = "cannot open the printer " + kw::Narrow(printer);
    return false;
  }
  Pictures pictures;
  if (!opt.png.empty()) {
    pictures.folder = opt.png + "/" + language;
    std::error_code ec;
    fs::create_directories(pictures.folder, ec);
    if (ec) {
      *error = "cannot make the folder " + pictures.folder + ": " + ec.message();
      ClosePrinter(h);
      FreeLibrary(ui);
      return false;
    }
  }
  kadu::DriverDevmode before{}, after{};
  DOCUMENTPROPERTYHEADER doc{};
  doc.cbSize = sizeof(doc);
  doc.hPrinter = h;
  doc.pszPrinterName = name.data();
  doc.pdmOut = &before.dm;
  doc.fMode = DM_OUT_BUFFER;
  // With only DM_OUT_BUFFER the call writes the driver's default DEVMODE into before; its return
  // value is not checked.
  document(nullptr, (LPARAM)&doc);
  // after starts as a copy, so a cancelled sheet reports no change.
  after = before;
  doc.pdmIn = &before.dm;
  doc.pdmOut = &after.dm;
  // The same header is reused for the sheet, with before as input, after as output, and the prompt
  // flag set.
  doc.fMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
  DEVICEPROPERTYHEADER dev{};
  dev.cbSize = sizeof(dev);
  dev.hPrinter = h;
  dev.pszPrinterName = name.data();

  bool actionsOk = true;
  std::string actionError;
  bool inSheet = false;
  kw::hooks::UserOnShown([&](HWND w) {
    if (!inSheet) return;  // the sheet itself is saved page by page
    pictures.Save(w, "dialog-" + FileSafe(TextOf(w)));
  });
  kw::hooks::UserScriptPropertySheet([&](HWND sheet) {
    std::vector<std::u16string> tabs = Tabs(sheet);
    // Each tab is shown and painted before its picture is taken. The first page is then shown
    // again so the actions start there.
    for (size_t i = 0; i < tabs.size(); ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, i, 0);
      kw::hooks::UserPaintAll();
      pictures.Save(sheet, "page-" + FileSafe(tabs[i]));
    }
    SendMessageW(sheet, PSM_SETCURSEL, 0, 0);
    inSheet = true;
    for (const Action& a : opt.actions)
      if (!Apply(sheet, a, &actionError)) {
        actionsOk = false;
        break;
      }
    inSheet = false;
    if (!opt.actions.empty()) {
      kw::hooks::UserPaintAll();
      pictures.Save(sheet, "after-actions");
    }
    // OK is pressed only with --ok and when every action applied; a failed action always cancels.
    kw::hooks::UserClick(GetDlgItem(sheet, opt.ok && actionsOk ? IDOK : IDCANCEL));
  });
  DWORD result = 0;
  // result receives the sheet's outcome, which is compared with CPSUI_OK below.
  LONG rc = opt.printerProperties ? CommonPropertySheetUIW(nullptr, device, (LPARAM)&dev, &result)
                                  : CommonPropertySheetUIW(nullptr, document, (LPARAM)&doc, &result);
  // The callbacks capture locals of this function by reference; clearing the hook keeps it from
  // running after they are gone.
  kw::hooks::UserOnShown(nullptr);
  // Lists on stderr the prompts that the hooks were not told how to answer.
  for (const std::string& u : kw::hooks::UserUnscripted()) std::fprintf(stderr, "kadu-prefs: unanswered: %s\n", u.c_str());
  ClosePrinter(h);
  FreeLibrary(ui);
  if (rc <= 0) {
    *error = "the interface library refused to open the sheet";
    return false;
  }
  if (!actionsOk) {
    *error = actionError + " (the sheet was cancelled)";
    return false;
  }
  std::fprintf(out, "%s, %s: %s\n", kw::Narrow(printer).c_str(), language.c_str(),
               result == CPSUI_OK ? "OK" : "cancelled");
  // Only the document sheet writes into after; the device sheet is given no DEVMODE.
  if (!opt.printerProperties) PrintChanges(before, after, out);
  if (!pictures.folder.empty()) std::fprintf(out, "  %d pictures in %s\n", pictures.n, pictures.folder.c_str());
  return true;
}

}  // namespace kadu_prefs
