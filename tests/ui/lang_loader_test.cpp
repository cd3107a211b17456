// The language resource loader: the preference list, the administrator's
// redirect values, per-language modules with the "LOC" fallback, the
// multilingual module with its identifier offsets, and help file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kw/hooks_version.h"
#include "kw/world.h"
#include "tests/ui/ui_fixture.h"
#include "ui/lang_loader.h"
#include "windows.h"

namespace {

using kadu::ui::LoadResourceModule;
using kadu::ui::ResString;

// Drives the language resource loader against modules in the driver folder. The locale hook
// supplies the user's language, and HKEY_LOCAL_MACHINE values under the language key supply the
// administrator's settings. User sets the locale that LanguagePreferenceList reads, and Key opens
// or creates the language key or a subkey named by a module path. SetDword and SetText write
// values there, and SetText can give a byte count shorter than the whole string. TearDown resets
// the locale so that no language leaks between tests.
class LangLoader : public kadu_test::UiFixture {
 protected:
  void TearDown() override {
    kw::hooks::ResetVersionAndLocale();
    UiFixture::TearDown();
  }
  void User(LCID lcid) {
    kw::hooks::LocaleSettings l;
    l.userLocale = lcid;
    kw::hooks::SetLocaleSettings(l);
  }
  HKEY Key(const std::u16string& sub = u"") {
    HKEY k = nullptr;
    // A nonempty sub is appended after a backslash, giving a subkey per module, such as the module
    // path used in RegistryOffsetOverridesTheBuiltinTable.
    std::u16string path = std::u16string(kadu::ui::kLanguageKey) + (sub.empty() ? u"" : u"\\" + sub);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
  }
  void SetDword(const char16_t* name, DWORD v, const std::u16string& sub = u"") {
    HKEY k = Key(sub);
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(k);
  }
  void SetText(const std::u16string& name, const std::u16string& v, DWORD bytes = 0) {
    HKEY k = Key();
    // The default size counts the terminator in bytes, (size + 1) * 2, so "ab" takes 6 bytes; a
    // nonzero bytes writes a cut value instead.
    RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   bytes ? bytes : DWORD((v.size() + 1) * 2));
    RegCloseKey(k);
  }
  std::u16string Folder() { return kadu_test::kDriverFolder; }
};

TEST_F(LangLoader, PreferenceListFollowsRegistryUserAndEnglish) {
  struct Case {
    DWORD preferred, fallback;  // 0: value absent
    LCID user;
    std::vector<LANGID> want;
  } cases[] = {
      {0, 0, 0x409, {0x409, 0x409, 0x409}},
      {0x807, 0, 0x411, {0x807, 0x407, 0x411, 0x411, 0x409}},
      {0, 0x40C, 0x809, {0x809, 0x409, 0x40C, 0x409}},
  };
  for (const Case& c : cases) {
    // Deleting the key first keeps one case's values out of the next case.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kadu::ui::kLanguageKey);
    if (c.preferred) SetDword(u"LanguageID", c.preferred);
    if (c.fallback) SetDword(u"DefaultLanguageID", c.fallback);
    User(c.user);
    EXPECT_EQ(kadu::ui::LanguagePreferenceList(), c.want);
  }
}

TEST_F(LangLoader, PerLanguageModuleTriesEachLanguageThenLoc) {
  User(0x411);
  // Only English: the Japanese user gets it after JPN and LOC failed.
  HMODULE m = LoadResourceModule(Folder() + u"KADUS%s.DLL");
  ASSERT_TRUE(m);
  EXPECT_EQ(ResString(m, 2014), u"Setup");
  int mode = 0;
  std::vector<int> words;
  // A module without an entry has no offset, so its lookups use the identifiers as given.
  EXPECT_FALSE(kadu::ui::ResourceModuleEntry(m, &mode, &words)) << "per-language modules stay out of the table";
  kadu::ui::FreeResourceModule(m);
  // A LOC module comes before the next language's own module.
  kadu_test::CopyModuleToDriverFolder("KADUSML.DLL", "KADUSLOC.DLL");
  m = LoadResourceModule(Folder() + u"KADUS%s.DLL");
  ASSERT_TRUE(m);
  // Loaded as a LOC module, it gets no offset, so 2014 is absent and the Japanese text is found
  // only at 3014.
  EXPECT_EQ(ResString(m, 2014), u"") << "plain lookups in a per-language module";
  EXPECT_EQ(ResString(m, 3014), u"基本設定");
  kadu::ui::FreeResourceModule(m);
}

TEST_F(LangLoader, MultilingualModuleLooksUpByOffset) {
  User(0x411);
  HMODULE m = LoadResourceModule(Folder() + u"KADUSML.DLL");
  ASSERT_TRUE(m);
  int mode = -1;
  std::vector<int> words;
  ASSERT_TRUE(kadu::ui::ResourceModuleEntry(m, &mode, &words));
  EXPECT_EQ(mode, 0);
  // For the Japanese user, the built-in table gives mode 0 and offsets 1000, 1000 and 0.
  EXPECT_EQ(words, (std::vector<int>{1000, 1000, 0}));
  EXPECT_EQ(ResString(m, 2014), u"基本設定") << "2014 is looked up as 3014";
  HMODULE d = LoadResourceModule(Folder() + u"KADURML.DLL");
  // Dialog template 100 is found at 1100, and 0 means no template was found.
  EXPECT_EQ(kadu::ui::FindResTemplate(d, 100), 1100u);
  EXPECT_EQ(kadu::ui::FindResTemplate(d, 999), 0u);
  EXPECT_EQ(kadu::ui::FindResTemplate(d, 65000), 0u) << "65000 + 1000 must not wrap to 464";
  kadu::ui::FreeResourceModule(d);
  kadu::ui::FreeResourceModule(m);
  // After freeing, the handle is no longer in the table.
  EXPECT_FALSE(kadu::ui::ResourceModuleEntry(m, &mode, &words)) << "freeing clears the entry";
}

TEST_F(LangLoader, RegistryOffsetOverridesTheBuiltinTable) {
  User(0x411);
  std::u16string path = Folder() + u"KADUSML.DLL";
  // The value name "1041" is the user's 0x411 in decimal, under a subkey named by the module path,
  // and 5000 replaces the built-in 1000.
  SetDword(u"1041", 5000, path);
  HMODULE m = LoadResourceModule(path);
  ASSERT_TRUE(m);
  int mode = -1;
  std::vector<int> words;
  ASSERT_TRUE(kadu::ui::ResourceModuleEntry(m, &mode, &words));
  EXPECT_EQ(words, (std::vector<int>{5000, 5000, 0}));
  kadu::ui::FreeResourceModule(m);
}

TEST_F(LangLoader, NinthMultilingualModuleFails) {
  std::vector<HMODULE> held;
  // Eight multilingual loads fill every slot of the table.
  for (int i = 0; i < 8; ++i) {
    held.push_back(LoadResourceModule(Folder() + u"KADUSML.DLL"));
    ASSERT_TRUE(held.back());
  }
  EXPECT_FALSE(LoadResourceModule(Folder() + u"KADUSML.DLL"));
  kadu::ui::FreeResourceModule(held.back());
  held.pop_back();
  HMODULE again = LoadResourceModule(Folder() + u"KADUSML.DLL");
  EXPECT_TRUE(again) << "a freed entry can be used again";
  held.push_back(again);
  for (HMODULE h : held) kadu::ui::FreeResourceModule(h);
}

TEST_F(LangLoader, RedirectValueReplacesTheModulePath) {
  User(0x411);
  // A value named by the pattern path replaces that path with the multilingual module's path.
  SetText(Folder() + u"KADUS%s.DLL", Folder() + u"KADUSML.DLL");
  HMODULE m = LoadResourceModule(Folder() + u"KADUS%s.DLL");
  ASSERT_TRUE(m);
  int mode = -1;
  std::vector<int> words;
  EXPECT_TRUE(kadu::ui::ResourceModuleEntry(m, &mode, &words)) << "redirected to a multilingual module";
  EXPECT_EQ(ResString(m, 2014), u"基本設定");
  kadu::ui::FreeResourceModule(m);
  // A one-byte value is no redirect; a full 1024-byte value without a
  // terminator is read within its buffer.
  SetText(Folder() + u"KADUS%s.DLL", u"", 1);
  m = LoadResourceModule(Folder() + u"KADUS%s.DLL");
  ASSERT_TRUE(m);
  EXPECT_EQ(ResString(m, 2014), u"Setup");
  kadu::ui::FreeResourceModule(m);
  // 600 characters would need 1202 bytes, but only 1024 are written, so the value ends after 512
  // 'A's with no terminator and names no existing file.
  SetText(Folder() + u"KADUS%s.DLL", std::u16string(600, u'A'), 1024);
  EXPECT_FALSE(LoadResourceModule(Folder() + u"KADUS%s.DLL"));
}

TEST_F(LangLoader, PathsAreNeverFormats) {
  // A "%d" or a second "%s" in a folder name stays text.
  std::u16string path = Folder() + u"%d\\KADUS%s.DLL";
  std::string host = kw::WorldMapPath(Folder() + u"%d");
  std::filesystem::create_directories(host);
  // Only the English module is placed in the "%d" folder, so a successful load proves that the
  // folder text was kept.
  std::filesystem::copy_file(kadu_test::BinaryPath("ui/KADUSENU.DLL"), host + "/KADUSENU.DLL");
  HMODULE m = LoadResourceModule(path);
  ASSERT_TRUE(m) << "the folder \"%d\" is text; the first \"%s\" takes the language";
  EXPECT_EQ(ResString(m, 2014), u"Setup");
  kadu::ui::FreeResourceModule(m);
  // The %n sequences also stay text, so the name matches no file and the load fails.
  EXPECT_FALSE(LoadResourceModule(Folder() + u"KADUS%n%n%n%s.DLL"));
}

TEST_F(LangLoader, HelpFileResolvesByLanguageThenLoc) {
  User(0x411);
  std::string folder = kw::WorldMapPath(kadu_test::kDriverFolder);
  // At first only the LOC help file exists, so it is chosen.
  std::ofstream(folder + "/KADULOC.CHM") << "x";
  std::u16string path = Folder() + u"KADU%s.CHM";
  ASSERT_TRUE(kadu::ui::ResolveLanguageFile(&path));
  EXPECT_EQ(path, Folder() + u"KADULOC.CHM");
  // Once the English file exists it wins, because help files try each language in the list before
  // LOC.
  std::ofstream(folder + "/KADUENU.CHM") << "x";
  path = Folder() + u"KADU%s.CHM";
  ASSERT_TRUE(kadu::ui::ResolveLanguageFile(&path));
  EXPECT_EQ(path, Folder() + u"KADUENU.CHM") << "every language before LOC";
  path = Folder() + u"NONE%s.CHM";
  // With no file for any language or for LOC, resolving fails.
  EXPECT_FALSE(kadu::ui::ResolveLanguageFile(&path));
}

}  // namespace
