// DrvEscape: what each escape takes, stores and answers.
#include <cstring>

#include "kw/hooks_memory.h"
#include "render/ddi/hook_impl.h"
#include "render/text/escape_stores.h"
#include "tests/render/pjl_fixture.h"

namespace kadu_test {

using namespace kadu::render;
namespace {

// SetUp creates the device and points so_.dhpdev at it, so ImplEscape can reach it; TearDown
// releases the escape stores before the base fixture tears the device down.
class DriverEscape : public PjlJobFixture {
 protected:
  void SetUp() override {
    PjlJobFixture::SetUp();
    NewPdev(kDesk, kDeskDriver);
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_.get());
  }
  void TearDown() override {
    if (pdev_) EscapeStoresRelease(pdev_.get());
    PjlJobFixture::TearDown();
  }
  // Input and output default to none; const_cast is there because ImplEscape takes a non-const
  // input pointer.
  ULONG Esc(ULONG esc, ULONG cjIn = 0, const void* in = nullptr, ULONG cjOut = 0, void* out = nullptr) {
    return ImplEscape(&so_, esc, cjIn, const_cast<void*>(in), cjOut, out);
  }
  // The escape number goes in as a WORD input to QUERYESCSUPPORT; the answer is 1 when the escape
  // is supported.
  ULONG Query(WORD esc) { return Esc(QUERYESCSUPPORT, sizeof(esc), &esc); }
  SURFOBJ so_{};
};

TEST_F(DriverEscape, QuerySupportFollowsTheList) {
  EXPECT_EQ(Query(11102), 1u);
  EXPECT_EQ(Query(17), 1u);
  EXPECT_EQ(Query(20300), 0u);
  EXPECT_EQ(Query(11020), 1u);
  // 11020 is reported as supported, yet a call without input still returns 0.
  EXPECT_EQ(Esc(11020), 0u);
  EXPECT_EQ(Esc(20300), 0u);
}

TEST_F(DriverEscape, CopyCountIsLimitedAndReported) {
  // 0 and negative counts become 1, 150 is capped at 99, 7 is kept; the kept value is also written
  // to the output DWORD.
  struct Case { LONG in; DWORD kept; } cases[] = {{0, 1}, {150, 99}, {7, 7}, {-3, 1}};
  for (const Case& c : cases) {
    DWORD used = 0;
    EXPECT_EQ(Esc(17, sizeof(c.in), &c.in, sizeof(used), &used), 1u);
    EXPECT_EQ(pdev_->copyCount, c.kept) << c.in;
    EXPECT_EQ(used, c.kept);
  }
  // Without input, the escape returns 0.
  EXPECT_EQ(Esc(17), 0u);
}

TEST_F(DriverEscape, PassThroughNeedsTheWholeCount) {
  // A WORD count of 4 is followed by 4 data bytes; with cjIn 5 the last byte is missing, so the
  // call is refused and nothing reaches the stream.
  BYTE buf[6] = {4, 0, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(Esc(19, 5, buf), 0u);
  EXPECT_EQ(Flushed(), "");
  EXPECT_EQ(Esc(19, 6, buf), 1u);
  EXPECT_EQ(Flushed(), "abcd");
}

TEST_F(DriverEscape, BlocksAreCopiedAndCounted) {
  // The 150-byte table is copied whole and counted as entries.
  std::vector<BYTE> table(150, 0x11);
  EXPECT_EQ(Esc(10100, ULONG(table.size()), table.data()), 1u);
  EXPECT_EQ(pdev_->escapes.fontSubstitutionEntries, 2u);
  EXPECT_EQ(pdev_->escapes.blocks[kFontSubstitution].size, 150u);
  // A zero size is refused and leaves the earlier block in place.
  EXPECT_EQ(Esc(10100, 0, table.data()), 0u);
  EXPECT_EQ(pdev_->escapes.blocks[kFontSubstitution].size, 150u);  // kept
  // 11103 empties its store first, even without input.
  EXPECT_EQ(Esc(11103, 3, "abc"), 1u);
  // The empty call frees the stored block but still returns 0.
  EXPECT_EQ(Esc(11103), 0u);
  EXPECT_EQ(pdev_->escapes.blocks[kDataBlock3].bytes, nullptr);
}

TEST_F(DriverEscape, JobDataIsBoundedAndTerminated) {
  std::string longName(400, 'N');
  // The 400-character name is cut to kStoredJobNameSize - 1 characters plus a terminator.
  EXPECT_EQ(Esc(11000, ULONG(longName.size()), longName.data()), 1u);
  EXPECT_EQ(std::strlen(pdev_->storedJobName), kStoredJobNameSize - 1);
  std::string header(3000, 'H');
  // The 3000-byte header is cut to kJobHeaderBlockSize; an empty call resets the size to 0.
  EXPECT_EQ(Esc(11050, ULONG(header.size()), header.data()), 1u);
  EXPECT_EQ(pdev_->jobHeaderBlockSize, kJobHeaderBlockSize);
  EXPECT_EQ(Esc(11050), 0u);
  EXPECT_EQ(pdev_->jobHeaderBlockSize, 0u);
  OSVERSIONINFOA os{};
  os.dwMajorVersion = 10;
  // 100 bytes is less than an OSVERSIONINFOA, so the call is refused.
  EXPECT_EQ(Esc(10200, 100, &os), 0u);
  EXPECT_EQ(Esc(10200, sizeof(os), &os), 1u);
  EXPECT_EQ(pdev_->osVersion.dwMajorVersion, 10u);
}

TEST_F(DriverEscape, AFifthOverlayIsRefused) {
  BYTE rec[140] = {};
  // Four 140-byte records are accepted; the fifth is refused and overlayCount stays at 4.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Esc(11010, sizeof(rec), rec), 1u);
  EXPECT_EQ(Esc(11010, sizeof(rec), rec), 0u);
  EXPECT_EQ(pdev_->escapes.overlayCount, 4u);
}

TEST_F(DriverEscape, WatermarkTextStoredAndFlagsReturned) {
  pdev_->devmode.priv.wWatermarkFlags = 0x3;
  const char16_t text[] = u"DRAFT";
  // The stored flags, 0x3, come back as the escape result both when storing the text and when
  // reading it.
  EXPECT_EQ(Esc(11102, sizeof(text), text), 3u);
  EXPECT_EQ(std::u16string(pdev_->devmode.priv.szWatermarkText), u"DRAFT");
  BYTE rec[488] = {};
  pdev_->devmode.priv.wWatermarkX = -5;
  EXPECT_EQ(Esc(11102, 0, nullptr, sizeof(rec), rec), 3u);
  int32_t x;
  // In the output record, the x offset is a 32-bit value at byte 16 and the text starts at byte
  // 280.
  std::memcpy(&x, rec + 16, 4);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rec + 280)), u"DRAFT");
}

TEST_F(DriverEscape, ValueEscapesTakeTheSize) {
  // These escapes take their value from cjIn itself, with no input buffer; 0x10001 leaves 1 in the
  // WORD field.
  EXPECT_EQ(Esc(11100, 1), 1u);
  EXPECT_EQ(pdev_->escapes.paperUnit, 1u);
  EXPECT_EQ(Esc(11101, 0x10001), 1u);
  EXPECT_EQ(pdev_->devmode.priv.wUserDefPaper, 1u);
  pdev_->page.jobId = 42;
  DWORD number = 0;
  // An output smaller than a DWORD is refused and number is left unread.
  EXPECT_EQ(Esc(11023, 0, nullptr, 2, &number), 0u);
  EXPECT_EQ(Esc(11023, 0, nullptr, sizeof(number), &number), 1u);
  EXPECT_EQ(number, 42u);
}

TEST_F(DriverEscape, InvalidPdevAnswersNothing) {
  // A SURFOBJ with a null dhpdev still answers QUERYESCSUPPORT, but any other escape returns 0.
  SURFOBJ bad{};
  WORD q = 17;
  EXPECT_EQ(ImplEscape(&bad, QUERYESCSUPPORT, sizeof(q), &q, 0, nullptr), 1u);
  EXPECT_EQ(ImplEscape(&bad, 10000, 0, nullptr, 0, nullptr), 0u);
}

}  // namespace
}  // namespace kadu_test
