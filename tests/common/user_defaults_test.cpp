/*
 * Tests the built-in user-defaults block and the table that maps each INI section and key to an
 * offset in UserDefaults. One test pins the built-in values, one requires 122 distinct key names
 * whose offsets start inside the struct, and one requires every table key and section, plus a
 * fixed list of other key names, to appear in backticks in docs/model-data.md. The documentation
 * test reads that file from the source tree through SourcePath.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "common/model/user_defaults.h"
#include "kw/wide.h"
#include "tests/support/world_fixture.h"

using namespace kadu;

namespace {

TEST(UserDefaults, BuiltInBlock) {
  // The block comes back by const reference and is only read. Text fields are checked by their
  // first character or as whole UTF-16 strings.
  const UserDefaults& ud = BuiltinUserDefaults();
  EXPECT_EQ(ud.driverName[0], 0);
  EXPECT_EQ(ud.orientation, 1);
  EXPECT_EQ(ud.copies, 1);
  EXPECT_EQ(ud.signature, -1);
  EXPECT_EQ(ud.registColor, 0xC0C0C0);
  EXPECT_EQ(ud.overlapWidth, 100);
  EXPECT_EQ(ud.scale, 100);
  EXPECT_EQ(ud.dmDuplex, 1);
  EXPECT_EQ(ud.printQuality, -3);
  EXPECT_EQ(ud.uiQuality, -3);
  EXPECT_EQ(ud.imageThinOut, 100);
  EXPECT_EQ(ud.wmFontSize, 72);
  EXPECT_EQ(ud.wmAngle, 45);
  EXPECT_EQ(std::u16string(ud.wmFont), u"Arial");
  EXPECT_EQ(ud.wmWeight, 400);
  EXPECT_EQ(ud.wmColor, 0xC0C0C0);
  EXPECT_EQ(ud.wmBasePos, 3);
  EXPECT_EQ(ud.wmXOffsetShort, 118);
  EXPECT_EQ(ud.darkness, 128);  // stored form: neutral
  EXPECT_EQ(ud.contrast, 128);
  EXPECT_EQ(ud.prTimeOut, 300);
  EXPECT_EQ(ud.prDensity, -3);
  EXPECT_EQ(ud.usePrinterFont, 1);
  EXPECT_EQ(ud.word310, 0);
  EXPECT_EQ(ud.value600, 0);
  EXPECT_EQ(ud.text440[0], 0);
  EXPECT_EQ(ud.valCodePass[0], 0);
}

TEST(UserDefaults, KeyTableHasEveryKeyOnce) {
  std::set<std::u16string> keys;
  // Keys are reached by index only, with the section, key and byte offset returned through the
  // out-parameters.
  for (size_t i = 0; i < UserDefaultsKeyCount(); ++i) {
    const char16_t *section, *key;
    size_t offset;
    UserDefaultsKey(i, &section, &key, &offset);
    // insert() yields false for a name already seen, so a duplicate fails and is named in the
    // message. Uniqueness is by key name alone, across all sections.
    EXPECT_TRUE(keys.insert(key).second) << kw::Narrow(key);
    // Only the start of each field is checked against the struct size, not its width.
    EXPECT_LT(offset, sizeof(UserDefaults));
  }
  EXPECT_EQ(keys.size(), 122u);  // the rows of the format
}

// Every key the driver reads is described in the model data documentation.
TEST(UserDefaults, EveryKeyIsDocumented) {
  // If the file cannot be opened the string stays empty, and the ASSERT below stops the test
  // before any lookup.
  std::ifstream in(kadu_test::SourcePath("docs/model-data.md"));
  std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(doc.empty());
  for (size_t i = 0; i < UserDefaultsKeyCount(); ++i) {
    const char16_t *section, *key;
    size_t offset;
    UserDefaultsKey(i, &section, &key, &offset);
    // Matches are exact and backticked: a key as `Key` and a section with its brackets, such as
    // `[MISC]`.
    EXPECT_NE(doc.find("`" + kw::Narrow(key) + "`"), std::string::npos) << kw::Narrow(key);
    EXPECT_NE(doc.find("`[" + kw::Narrow(section) + "]`"), std::string::npos) << kw::Narrow(section);
  }
  // These names are checked the same way, by exact backticked match.
  for (const char* key : {"InfoType", "iLogoBmpID", "PaperSize", "PaperOrder", "PaperSize_inch", "PaperOrder_inch",
                          "PaperSize_mm", "PaperOrder_mm", "Source", "SourceOrder", "PaperType", "PaperTypeOrder",
                          "MediaType", "MediatypeOrder", "dwDefAvlMemory", "wPPM", "wModelID", "wFinisherType",
                          "QualityType", "Measure", "FontDLLVer", "TimeOut", "InternalFreeMemory",
                          "UDlpgrayEntryMesh", "UDlpgrayEntryLine", "UDDPIChange_Portrait", "UDFreeSize_Landscape",
                          "UDFinisherSize_Portrait", "True1200", "1ST_LARGE", "Overlay", "HeiseFont", "MTP_ShortFeed",
                          "InitDataFile1", "DefaultFile", "CustomFile", "Ver", "Compression"})
    EXPECT_NE(doc.find(std::string("`") + key + "`"), std::string::npos) << key;
}

}  // namespace
