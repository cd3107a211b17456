// The shipped UI resource modules: every identifier the interface library
// uses exists in every language (English per-language modules, Japanese in
// the multilingual modules at offset 1000), and every dialog builds from its
// template with the same controls in both languages.
#include <gtest/gtest.h>

#include <set>

#include "kw/dialog_template.h"
#include "kw/hooks_user.h"
#include "kw/wide.h"
#include "tests/ui/ui_fixture.h"
#include "ui/controls/control_classes.h"
#include "ui/lang_loader.h"
#include "ui/resource_ids.h"
#include "windows.h"

namespace {

// Loads the shipped string and dialog modules as data files and checks them against the identifier
// lists the interface library uses. Each Language row names a string module, a dialog module and
// the offset added to every identifier. The tests look up each identifier and compare each
// dialog's control identifiers between the English and multilingual modules. They also build every
// dialog under a parent window to show that its control classes are registered.
struct Language {
  const char* name;
  const char16_t* strings;
  const char16_t* dialogs;
  UINT offset;
};
const Language kLanguages[] = {
    {"English", u"KADUSENU.DLL", u"KADURENU.DLL", 0},
    {"Japanese", u"KADUSML.DLL", u"KADURML.DLL", 1000},
};

class ResourceModules : public kadu_test::UiFixture {
 protected:
  HMODULE Load(const char16_t* name) {
    std::u16string path = std::u16string(kadu_test::kDriverFolder) + name;
    // Loaded as a data file, the module's resources can be read, but none of its code runs.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
};

// Returns TRUE only for WM_INITDIALOG, which leaves the initial focus to the dialog manager.
INT_PTR CALLBACK NullDlg(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Collecting the identifiers into a set means control order and duplicates do not affect the
// comparison.
std::set<DWORD> ControlIds(const void* tpl, DWORD size) {
  kw::DialogTemplateInfo t;
  EXPECT_TRUE(kw::ParseDialogTemplate(tpl, size, &t));
  std::set<DWORD> ids;
  for (const auto& it : t.items) ids.insert(it.id);
  return ids;
}

TEST_F(ResourceModules, EveryUsedIdentifierExistsInEveryLanguage) {
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.name);
    HMODULE s = Load(l.strings), d = Load(l.dialogs);
    ASSERT_TRUE(s);
    ASSERT_TRUE(d);
    WCHAR buf[512];
    // LoadStringW returns the character count, or 0 when the identifier is missing. Japanese
    // identifiers are shifted by 1000.
    for (uint16_t id : kadu::ui::kUsedStrings) EXPECT_GT(LoadStringW(s, id + l.offset, buf, 512), 0) << id;
    for (uint16_t id : kadu::ui::kPaperDisplayStrings) EXPECT_GT(LoadStringW(s, id + l.offset, buf, 512), 0) << id;
    for (uint16_t id : kadu::ui::kUsedDialogStrings) EXPECT_GT(LoadStringW(d, id + l.offset, buf, 512), 0) << id;
    for (uint16_t id : kadu::ui::kUsedDialogs)
      EXPECT_TRUE(FindResourceW(d, MAKEINTRESOURCEW(id + l.offset), RT_DIALOG)) << id;
    FreeLibrary(s);
    FreeLibrary(d);
  }
}

TEST_F(ResourceModules, DialogsBuildWithTheSameControlsInBothLanguages) {
  HMODULE en = Load(u"KADURENU.DLL"), ja = Load(u"KADURML.DLL");
  ASSERT_TRUE(en && ja);
  // Registers the control classes that the templates name; without them,
  // CreateDialogIndirectParamW fails.
  ASSERT_TRUE(kadu::ui::RegisterControlClasses(nullptr, en));
  // Pages are children: they need a parent.
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  for (uint16_t id : kadu::ui::kUsedDialogs) {
    SCOPED_TRACE(id);
    HRSRC re = FindResourceW(en, MAKEINTRESOURCEW(id), RT_DIALOG);
    HRSRC rj = FindResourceW(ja, MAKEINTRESOURCEW(id + 1000), RT_DIALOG);
    ASSERT_TRUE(re && rj);
    const void* te = LockResource(LoadResource(en, re));
    const void* tj = LockResource(LoadResource(ja, rj));
    // Both languages must use the same set of control identifiers.
    EXPECT_EQ(ControlIds(te, SizeofResource(en, re)), ControlIds(tj, SizeofResource(ja, rj)));
    for (auto [m, t] : {std::pair{en, te}, std::pair{ja, tj}}) {
      HWND dlg = CreateDialogIndirectParamW(m, static_cast<LPCDLGTEMPLATEW>(t), parent, NullDlg, 0);
      EXPECT_TRUE(dlg) << "every control class of the template exists; error " << GetLastError();
      if (dlg && id == 200) {
        // A child counts as visible only while its parent is shown too.
        ShowWindow(parent, SW_SHOW);
        ShowWindow(dlg, SW_SHOW);
        // In dialog 200, control 218 shows, 214 stays hidden, and the text of 217 is checked for
        // each language.
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, 218)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 214))) << "the three-level radios start hidden";
        WCHAR text[64] = {};
        GetDlgItemTextW(dlg, 217, text, 64);
        EXPECT_EQ(std::u16string(text), m == en ? u"Fine (600 x 1200 dpi)" : u"高精細 (600 x 1200 dpi)");
      }
      if (dlg) DestroyWindow(dlg);
    }
  }
  // A Help button 50 where the dialog offers help.
  HRSRC r = FindResourceW(en, MAKEINTRESOURCEW(2200), RT_DIALOG);
  EXPECT_TRUE(ControlIds(LockResource(LoadResource(en, r)), SizeofResource(en, r)).count(50));
  DestroyWindow(parent);
  FreeLibrary(en);
  FreeLibrary(ja);
}

TEST_F(ResourceModules, JapaneseTextsSurviveTheBuild) {
  HMODULE s = Load(u"KADUSML.DLL");
  ASSERT_TRUE(s);
  WCHAR buf[64];
  // The Japanese text is stored at 2014 + 1000, so 3014.
  ASSERT_GT(LoadStringW(s, 2014 + 1000, buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"基本設定");
  FreeLibrary(s);
}

}  // namespace
