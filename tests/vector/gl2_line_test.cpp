/*
 * Tests GL2SetLineAttributes and PenWidthToMM. It covers how cosmetic and geometric widths become
 * PW values at each resolution and how alternate and styled lines become UL and LT instructions.
 * LA and PW are written only when they differ from what was last sent on the page. The tests also
 * check ownership of the copied style array and the refusal of styled geometric lines. The fixture
 * enters HP-GL/2 and discards that switch, so each expected string holds only line instructions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/output/gl2_writer.h"
#include "render/vector/gl2_line.h"
#include "tests/vector/vector_fixture.h"

using namespace kadu::render;

namespace {

using kadu_test::E;

class Gl2Line : public kadu_test::VectorFixture {
 protected:
  void SetUp() override {
    VectorFixture::SetUp();
    SetGL2Context(&pdev_.stream, TRUE);
    Out();
  }
  // Cosmetic attributes: fl stays zero and the width is an integer in the elWidth union.
  static Gl2LineAttrs Cosmetic(LONG width) {
    Gl2LineAttrs la{};
    la.elWidth.l = width;
    return la;
  }
  // Geometric attributes: the float member of the elWidth union carries the width, with caps,
  // joins and miter limit set.
  static Gl2LineAttrs Geometric(FLOAT width, ULONG endCap, ULONG join, FLOAT miter) {
    Gl2LineAttrs la{};
    la.fl = kLineGeometric;
    la.elWidth.e = width;
    la.iEndCap = endCap;
    la.iJoin = join;
    la.eMiterLimit = miter;
    return la;
  }
};

// Width 0 still yields 2, and width 1 at 1200 dpi yields 7, below what GL2SetLineAttributes
// writes: the cosmetic cases show 1 pixel at 1200 dpi written as PW0.051, the 600 dpi value.
TEST(PenWidth, MillimetresInFixedPoint) {
  struct Case {
    FLOAT width;
    DWORD dpi;
    LONG expected;
  };
  const Case cases[] = {
      {1, 600, 13},   // 0.0523 mm
      {1, 300, 24},   // 0.0947 mm
      {1, 1200, 7},   // below the thinnest pen; the caller raises it
      {2, 600, 24},
      {3, 300, 67},   // 0.264 mm
      {5, 1200, 29},
      {10, 600, 110},
      {0, 600, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(PenWidthToMM(c.width, c.dpi), c.expected) << c.width << " @ " << c.dpi;
}

// PW is sent only when the width differs from the page cache, but LT is written on every call; a
// page reset makes the cached width unknown again.
TEST_F(Gl2Line, CosmeticSolidLineSendsItsWidthOncePerPage) {
  Gl2LineAttrs la = Cosmetic(1);
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "PW0.051LT;");
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "LT;");
  Gl2StateResetPage(&pdev_);
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "PW0.051LT;");
}

TEST_F(Gl2Line, CosmeticWidthsByResolution) {
  struct Case {
    DWORD dpi;
    LONG width;
    const char* expected;
  };
  const Case cases[] = {
      {300, 1, "PW0.094LT;"}, {600, 1, "PW0.051LT;"}, {1200, 1, "PW0.051LT;"},
      {600, 2, "PW0.094LT;"}, {300, 3, "PW0.262LT;"}, {600, 0, "PW0.051LT;"},
  };
  for (const Case& c : cases) {
    Gl2StateResetPage(&pdev_);
    VectorSetDevice(&pdev_, c.dpi, FALSE, FALSE);
    Gl2LineAttrs la = Cosmetic(c.width);
    EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
    EXPECT_EQ(Out(), c.expected) << c.dpi << " dpi, width " << c.width;
  }
}

// An alternate line becomes user line type 1 with two equal dash units.
TEST_F(Gl2Line, AlternateLineIsAUserLineType) {
  Gl2LineAttrs la = Cosmetic(1);
  la.fl = kLineAlternate;
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "PW0.051UL1,1,1;LT1,1,1;");
}

// Each style unit becomes 24 pixels, so units 3 and 1 give 72 and 24 in UL. LT states the total
// pattern length, 96 pixels or 4 mm. styleCopy keeps its own copy of the caller's array.
TEST_F(Gl2Line, StyledCosmeticLine) {
  Gl2FloatLong style[2];
  style[0].l = 3;
  style[1].l = 1;
  Gl2LineAttrs la = Cosmetic(1);
  la.cstyle = 2;
  la.pstyle = style;
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  // 600 / 25 = 24 pixels per style unit; 96 pixels are 4 mm.
  EXPECT_EQ(Out(), "PW0.051UL1,72,24;LT1,4,1;");
  ASSERT_NE(pdev_.gl2.styleCopy, nullptr);
  EXPECT_EQ(pdev_.gl2.styleCount, 2u);
  EXPECT_EQ(pdev_.gl2.styleCopy[0], 3u);
  EXPECT_EQ(pdev_.gl2.styleCopy[1], 1u);
}

// A long style makes the UL instruction longer than one command buffer: it is
// written in pieces and arrives whole.
TEST_F(Gl2Line, LongStyleIsWrittenWhole) {
  std::vector<Gl2FloatLong> style(100);
  // Each unit of 5 becomes 5 x 24 = 120 pixels.
  for (auto& e : style) e.l = 5;
  Gl2LineAttrs la = Cosmetic(1);
  la.cstyle = ULONG(style.size());
  la.pstyle = style.data();
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  std::string out = Out();
  EXPECT_GT(out.size(), 400u);
  kadu_test::JobParse parse = kadu_test::ParseJob("\x1B%0B" + out + "\x1B%0A");
  ASSERT_TRUE(parse.Clean()) << parse.ProblemText();
  // Exactly five tokens: the pieces of UL join into a single instruction rather than several.
  ASSERT_EQ(parse.tokens.size(), 5u);  // %0B PW UL LT %0A
  const kadu_test::JobToken& ul = parse.tokens[2];
  EXPECT_EQ(ul.mnemonic, "UL");
  ASSERT_EQ(ul.numbers.size(), 101u);
  EXPECT_EQ(ul.numbers[0], 1);
  for (size_t i = 1; i < ul.numbers.size(); ++i) EXPECT_EQ(ul.numbers[i], 120) << i;
  // 100 x 120 pixels at 600 dpi: 508 mm.
  EXPECT_EQ(kadu_test::DescribeTokens({parse.tokens[3]}), "LT1,508,1");
}

// Five calls leave only one extra live block, so each call frees the previous copy when it stores
// a new one. The page reset frees the last copy and nulls the pointer.
TEST_F(Gl2Line, StyleCopyIsReplacedAndFreedAtPageStart) {
  Gl2FloatLong style[2];
  style[0].l = 2;
  style[1].l = 2;
  Gl2LineAttrs la = Cosmetic(1);
  la.cstyle = 2;
  la.pstyle = style;
  size_t before = kw::hooks::MemoryLiveBlocks();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(kw::hooks::MemoryLiveBlocks(), before + 1);
  Gl2StateResetPage(&pdev_);
  EXPECT_EQ(pdev_.gl2.styleCopy, nullptr);
  EXPECT_EQ(kw::hooks::MemoryLiveBlocks(), before);
}

// When the copy's allocation fails, the call returns false and keeps no copy, yet the instructions
// are still written from the caller's style: units 1 and 1 give 24,24, a 48-pixel length of 2 mm.
TEST_F(Gl2Line, StyleCopyAllocationFailureFailsTheCall) {
  Gl2FloatLong style[2];
  style[0].l = 1;
  style[1].l = 1;
  Gl2LineAttrs la = Cosmetic(1);
  la.cstyle = 2;
  la.pstyle = style;
  kw::hooks::MemoryFailAt(1);
  EXPECT_FALSE(GL2SetLineAttributes(&pdev_, &la));
  kw::hooks::MemoryFailAt(0);
  EXPECT_EQ(pdev_.gl2.styleCopy, nullptr);
  EXPECT_EQ(Out(), "PW0.051UL1,24,24;LT1,2,1;");
}

// LA is written whole when any cap, join or miter value changes, and PW only when the width
// changes. In the expected output, round caps and joins are 4, bevel 5, butt cap and miter join 1,
// and square cap 2.
TEST_F(Gl2Line, GeometricLineSendsWhatChanged) {
  Gl2LineAttrs la = Geometric(10, kEndCapRound, kJoinRound, 4.0f);
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "LA1,4,2,4,3,4PW0.43LT;");
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "LT;");
  la.iJoin = kJoinBevel;
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "LA1,4,2,5,3,4LT;");
  la.iEndCap = kEndCapButt;
  la.iJoin = kJoinMiter;
  la.eMiterLimit = 2.5f;
  la.elWidth.e = 2;
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "LA1,1,2,1,3,2.5PW0.094LT;");
  la.iEndCap = kEndCapSquare;
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "LA1,2,2,1,3,2.5LT;");
}

// The raised limit is written back into the caller's struct, not only to the printer.
TEST_F(Gl2Line, MiterLimitBelowOneIsRaisedInTheCallersAttributes) {
  Gl2LineAttrs la = Geometric(1, kEndCapButt, kJoinMiter, 0.5f);
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &la));
  EXPECT_EQ(Out(), "LA1,1,2,1,3,1PW0.051LT;");
  EXPECT_EQ(la.eMiterLimit, 1.0f);
}

// A style array or a nonzero style state on a geometric line makes the call fail.
TEST_F(Gl2Line, StyledGeometricLineIsRefused) {
  Gl2FloatLong style[2] = {};
  Gl2LineAttrs la = Geometric(1, kEndCapButt, kJoinMiter, 10);
  la.cstyle = 2;
  la.pstyle = style;
  EXPECT_FALSE(GL2SetLineAttributes(&pdev_, &la));
  Gl2LineAttrs state = Geometric(1, kEndCapButt, kJoinMiter, 10);
  state.elStyleState.e = 0.5f;
  EXPECT_FALSE(GL2SetLineAttributes(&pdev_, &state));
}

// The default line changes the printer's LA and PW; the caches follow, so a
// line with the width cached before gets its PW again, and one with the
// default's ends and joins does not repeat LA.
TEST_F(Gl2Line, DefaultLineKeepsTheCachesTrue) {
  // A null argument writes the default line, LA1,4,2,1,3,10 with PW0.262, and updates both caches.
  // The cosmetic width then differs from 0.262, so its PW is resent. The geometric line's round
  // cap, miter join and limit 10 match the default, so LA is not repeated.
  Gl2LineAttrs cosmetic = Cosmetic(1);
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &cosmetic));
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, nullptr));
  EXPECT_EQ(Out(), "PW0.051LT;LA1,4,2,1,3,10PW0.262LT;");
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &cosmetic));
  EXPECT_EQ(Out(), "PW0.051LT;");
  Gl2LineAttrs geometric = Geometric(1, kEndCapRound, kJoinMiter, 10);
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, nullptr));
  Out();
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, &geometric));
  EXPECT_EQ(Out(), "PW0.051LT;");
}

// Called while in PCL, the function enters HP-GL/2 itself before writing.
TEST_F(Gl2Line, EntersHpgl2) {
  SetGL2Context(&pdev_.stream, FALSE);
  Out();
  EXPECT_TRUE(GL2SetLineAttributes(&pdev_, nullptr));
  EXPECT_EQ(Out(), E("\\e%0BLA1,4,2,1,3,10PW0.262LT;"));
}

}  // namespace
