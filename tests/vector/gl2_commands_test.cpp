/*
 * Tests the HP-GL/2 instruction writers. Some instructions are written on every call. Others are
 * skipped while a per-page cache already holds the same value, and the tests check how page
 * resets, pattern downloads, palette selection, sheet changes and GL2InitState make those caches
 * unknown. Further tests cover the input window, pen colours, current-point tracking, MixToRop3
 * and a full sequence read back by the job parser. Run gives each step a fresh page, so every
 * expected string holds only that step's bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/vector/gl2_commands.h"
#include "render/output/gl2_writer.h"
#include "render/vector/gl2_pe.h"
#include "render/vector/mix_rop.h"
#include "render/pcl/pcl_palette.h"
#include "render/pcl/pcl_pattern.h"
#include "render/vector/vector_device.h"
#include "tests/vector/vector_fixture.h"

using namespace kadu::render;

namespace {

using kadu_test::E;
using kadu_test::kPageHeight;

class Gl2Commands : public kadu_test::VectorFixture {
 protected:
  // Runs `steps` on a fresh page state; each step's own output (after the
  // context switch of the first) is compared.
  struct Step {
    std::function<void(PDEV*)> call;
    // The exact bytes this step adds; an empty string means the cache suppressed the instruction.
    const char* expected;
  };
  void Run(const char* name, const std::vector<Step>& steps) {
    // Both page states are reset, as at a page start, so every cache begins unknown.
    Gl2StateResetPage(&pdev_);
    PclStateResetPage(&pdev_);
    // Entering HP-GL/2 and then discarding the output with Out() keeps the "\e%0B" switch out of
    // the first step's expected string.
    SetGL2Context(&pdev_.stream, TRUE);
    Out();
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i].call(&pdev_);
      EXPECT_EQ(Out(), steps[i].expected) << name << ", step " << i;
    }
  }
};

// Uncached instructions: repeating FP1 or the same IP writes the instruction again.
TEST_F(Gl2Commands, InstructionsWithoutCache) {
  Run("no cache", {
                      {[](PDEV* p) { GL2FillPolygon(p, 1); }, "FP1"},
                      {[](PDEV* p) { GL2FillPolygon(p, 1); }, "FP1"},
                      {[](PDEV* p) { GL2PolygonBegin(p); }, "PM0"},
                      {[](PDEV* p) { GL2PolygonEnd(p); }, "PM2"},
                      {[](PDEV* p) { GL2EdgePolygon(p); }, "EP"},
                      {[](PDEV* p) { GL2Circle(p, 25); }, "CI25"},
                      {[](PDEV* p) { GL2FillRectRel(p, 10, -4); }, "RR10,-4"},
                      {[](PDEV* p) { GL2MoveTo(p, 100, 6915); }, "PU100,6915"},
                      {[](PDEV* p) { GL2AnchorCorner(p, 0, 16); }, "AC0,16"},
                      {[](PDEV* p) { GL2SetP1P2(p, 0, 0, 1016, 1016); }, "IP0,0,1016,1016;"},
                      {[](PDEV* p) { GL2SetP1P2(p, 0, 0, 1016, 1016); }, "IP0,0,1016,1016;"},
                  });
}

TEST_F(Gl2Commands, CachedInstructions) {
  Run("merge", {
                   {[](PDEV* p) { GL2SetMerge(p, 240); }, "MC1,240"},
                   {[](PDEV* p) { GL2SetMerge(p, 240); }, ""},
                   {[](PDEV* p) { GL2SetMerge(p, 0); }, "MC1,0"},
               });
  // Zero arguments give the short form "FT;", a two-argument call omits the third value, and a
  // change in any argument is sent again.
  Run("fill type", {
                       {[](PDEV* p) { GL2SetFillType(p, 0, 0, 0); }, "FT;"},
                       {[](PDEV* p) { GL2SetFillType(p, 0, 0, 0); }, ""},
                       {[](PDEV* p) { GL2SetFillType(p, 10, 100); }, "FT10,100"},
                       {[](PDEV* p) { GL2SetFillType(p, 10, 100); }, ""},
                       {[](PDEV* p) { GL2SetFillType(p, 3, 8, 45); }, "FT3,8,45"},
                       {[](PDEV* p) { GL2SetFillType(p, 4, 8, 45); }, "FT4,8,45"},
                       {[](PDEV* p) { GL2SetFillType(p, 22, 256, 0); }, "FT22,256"},
                       {[](PDEV* p) { GL2SetFillType(p, 22, 256, 7); }, "FT22,256"},  // p2 changed: sent
                   });
  // (0, 0) gives the short form "SV;", and type 2 gains a third value of 1 that the caller did not
  // pass.
  Run("screen", {
                    {[](PDEV* p) { GL2SetScreen(p, 0, 0); }, "SV;"},
                    {[](PDEV* p) { GL2SetScreen(p, 0, 0); }, ""},
                    {[](PDEV* p) { GL2SetScreen(p, 1, 0); }, "SV1,0"},
                    {[](PDEV* p) { GL2SetScreen(p, 2, 3); }, "SV2,3,1"},
                    {[](PDEV* p) { GL2SetScreen(p, 22, 128); }, "SV22,128"},
                    {[](PDEV* p) { GL2SetScreen(p, 22, 128); }, ""},
                })
  ;
  Run("scale", {
                   {[](PDEV* p) { GL2SetScale(p, 600, 600); }, "SC0,600,0,600;"},
                   {[](PDEV* p) { GL2SetScale(p, 600, 600); }, ""},
                   {[](PDEV* p) { GL2SetScale(p, 600, 1200); }, "SC0,600,0,1200;"},
               });
  // Angles are reduced modulo 360 before the cache compare. On this page 0 is sent, 360 reduces to
  // the cached 0 and is skipped, and 450 is sent as 90. Then 90 matches the cache, and 720 reduces
  // to 0, which differs from 90 and goes out.
  Run("rotation", {
                      {[](PDEV* p) { GL2Rotate(p, 0); }, "RO0"},
                      {[](PDEV* p) { GL2Rotate(p, 360); }, ""},
                      {[](PDEV* p) { GL2Rotate(p, 450); }, "RO90"},
                      {[](PDEV* p) { GL2Rotate(p, 90); }, ""},
                      {[](PDEV* p) { GL2Rotate(p, 720); }, "RO0"},
                  });
}

TEST_F(Gl2Commands, RotationOf360IsZero) {
  // On a fresh page the cache is unknown, so 360, reduced to 0, is still written.
  Run("rotate 360", {{[](PDEV* p) { GL2Rotate(p, 360); }, "RO0"}});
}

TEST_F(Gl2Commands, MergeOverrideSends168) {
  // With the override on, 252 is written as 168, and 240 is then skipped, so the cache holds the
  // value written rather than the one asked for. Turning the override off writes nothing itself,
  // and 240 goes out afterwards because the cache still holds 168.
  VectorSetMergeOverride(&pdev_, TRUE);
  Run("override", {
                      {[](PDEV* p) { GL2SetMerge(p, 252); }, "MC1,168"},
                      {[](PDEV* p) { GL2SetMerge(p, 240); }, ""},
                      {[](PDEV* p) { VectorSetMergeOverride(p, FALSE); }, ""},
                      {[](PDEV* p) { GL2SetMerge(p, 240); }, "MC1,240"},
                  });
}

// The page-start caches read as unknown: the first instruction of each kind
// goes out even with the values a blank cache would hold (merge 0, fill type
// 0, screen 0), because the printer may still hold the last page's values.
TEST_F(Gl2Commands, FirstInstructionOfAPageIsSentWhateverItsValue) {
  // These values are written before Run resets the page; only that reset can explain why Run's
  // later calls, including the default values, are all written.
  GL2SetMerge(&pdev_, 252);
  GL2SetFillType(&pdev_, 10, 100);
  GL2SetScreen(&pdev_, 22, 128);
  Run("page start", {
                        {[](PDEV* p) { GL2SetMerge(p, 0); }, "MC1,0"},
                        {[](PDEV* p) { GL2SetFillType(p, 0, 0, 0); }, "FT;"},
                        {[](PDEV* p) { GL2SetScreen(p, 0, 0); }, "SV;"},
                        {[](PDEV* p) { GL2Rotate(p, 0); }, "RO0"},
                        {[](PDEV* p) { GL2SetScale(p, 0, 0); }, "SC0,0,0,0;"},
                    });
}

// The download leaves HP-GL/2 and forgets the cached fill type, so the same FT22,256 is written
// again, preceded by re-entry into HP-GL/2.
TEST_F(Gl2Commands, PatternDownloadForgetsTheFillType) {
  GL2SetFillType(&pdev_, 22, 256);
  // The pattern's contents do not matter here; only the download's effect on the fill-type cache
  // is checked.
  const BYTE bits[8] = {};
  PclDownloadPattern(&pdev_, bits, 8, 8, 8, FALSE);
  Out();
  GL2SetFillType(&pdev_, 22, 256);
  EXPECT_EQ(Out(), E("\\e%0BFT22,256"));
}

TEST_F(Gl2Commands, InputWindow) {
  CLIPOBJ rect{};
  rect.rclBounds = RECTL{10, 20, 110, 220};
  rect.iDComplexity = DC_RECT;
  CLIPOBJ complex = rect;
  complex.iDComplexity = DC_COMPLEX;
  CLIPOBJ trivial = rect;
  trivial.iDComplexity = DC_TRIVIAL;
  // A null clip or a DC_COMPLEX clip gives the full window "IW;", and a DC_TRIVIAL clip gives it
  // too. The full window is cached, so trivial after complex writes nothing. A rectangular window
  // is written on every call. Example: top 20 and bottom 220 give y values 6795 and 6995, which
  // both differ from the page height by bottom + 1 and top + 1.
  Run("window", {
                    {[](PDEV* p) { GL2SetWindow(p, nullptr); }, "IW;"},
                    {[](PDEV* p) { GL2SetWindow(p, nullptr); }, ""},
                    // left, H - bottom - 1, right, H - top - 1
                    {[&](PDEV* p) { GL2SetWindow(p, &rect); }, "IW10,6795,110,6995"},
                    {[&](PDEV* p) { GL2SetWindow(p, &rect); }, "IW10,6795,110,6995"},
                    {[&](PDEV* p) { GL2SetWindow(p, &complex); }, "IW;"},
                    {[&](PDEV* p) { GL2SetWindow(p, &trivial); }, ""},
                    {[&](PDEV* p) { GL2SetWindow(p, &rect); }, "IW10,6795,110,6995"},
                    {[&](PDEV* p) { GL2SetWindow(p, &trivial); }, "IW;"},
                });
}

// Colours are written red first from the low byte: 0x123456 gives 86 (0x56), 52 (0x34) and 18
// (0x12). The same pen and colour is skipped only within the cached pen numbers; pen 300 is
// written every time.
TEST_F(Gl2Commands, PenColours) {
  Run("mono", {
                  {[](PDEV* p) { GL2SetPenColor(p, 0xFFFFFF, 0); }, ""},  // white pen 0, colour off
                  {[](PDEV* p) { GL2SetPenColor(p, 0x0000FF, 1); }, "PC1,255,0,0"},
                  {[](PDEV* p) { GL2SetPenColor(p, 0x0000FF, 1); }, ""},
                  {[](PDEV* p) { GL2SetPenColor(p, 0x123456, 1); }, "PC1,86,52,18"},
                  {[](PDEV* p) { GL2SetPenColor(p, 0x123456, 300); }, "PC300,86,52,18"},  // outside the cache
                  {[](PDEV* p) { GL2SetPenColor(p, 0x123456, 300); }, "PC300,86,52,18"},
              });
  // After this reconfiguration at 600 dpi with the last flag set, white pen 0 is written where the
  // "mono" run skipped it.
  VectorSetDevice(&pdev_, 600, FALSE, TRUE);
  Run("colour", {
                    {[](PDEV* p) { GL2SetPenColor(p, 0xFFFFFF, 0); }, "PC0,255,255,255"},
                    {[](PDEV* p) { GL2SetPenColor(p, 0xFFFFFF, 0); }, ""},
                    {[](PDEV* p) { p->pcl.newSheet = TRUE; }, ""},
                    {[](PDEV* p) { GL2SetPenColor(p, 0xFFFFFF, 0); }, "PC0,255,255,255"},
                });
}

// The pen cache is kept per palette. Under palette 3, pen 1 already holds black, so the black call
// writes nothing. Red differs from that and is written, after re-entry into HP-GL/2, because
// selecting the palette left it.
TEST_F(Gl2Commands, PenColoursArePerPalette) {
  GL2SetPenColor(&pdev_, 0x0000FF, 1);
  PclSelectPalette(&pdev_, 3);  // entries 0 and 1 of palette 3 are set: white and black
  Out();
  GL2SetPenColor(&pdev_, 0x000000, 1);
  GL2SetPenColor(&pdev_, 0x0000FF, 1);
  EXPECT_EQ(Out(), E("\\e%0BPC1,255,0,0"));
}

// GL2InitState writes its defaults, leaves HP-GL/2 and forgets the merge cache, so merge 252,
// written just before, goes out again.
TEST_F(Gl2Commands, InitStateLeavesHpgl2AndForgetsTheCaches) {
  GL2SetMerge(&pdev_, 252);
  Out();
  GL2InitState(&pdev_);
  EXPECT_EQ(Out(), "INSP1PP1WU0PW0.05TR0LT;" + E("\\e%0A"));
  GL2SetMerge(&pdev_, 252);
  EXPECT_EQ(Out(), E("\\e%0BMC1,252"));
}

// GL2LineTo takes y in flipped coordinates and stores the device point. Example: y = H - 202
// becomes device y 201, one row below 200. The two bytes after the context switch match the PE
// encoding of (1, -1) in Gl2Pe's table, the line's relative move. The Bezier points are written as
// given, and the last one becomes the current point after the flip.
TEST_F(Gl2Commands, LinesAndBeziersFollowTheCurrentPoint) {
  pdev_.gl2.current = POINTL{100, 200};
  LONG flipped = kPageHeight - 200 - 1;
  GL2LineTo(&pdev_, 101, flipped - 1);  // one right, one down on the page
  EXPECT_EQ(pdev_.gl2.current.x, 101);
  EXPECT_EQ(pdev_.gl2.current.y, 201);
  pdev_.gl2.pathFlags |= GL2_PATH_BZ_FIRST;
  GL2BezierTo(&pdev_, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(pdev_.gl2.pathFlags & GL2_PATH_BZ_FIRST, 0u);
  GL2BezierTo(&pdev_, 7, 8, 9, 10, 11, 12);
  EXPECT_EQ(pdev_.gl2.current.x, 11);
  EXPECT_EQ(pdev_.gl2.current.y, kPageHeight - 12 - 1);
  std::string pe = Out();
  EXPECT_EQ(pe, E("\\e%0B") + "\xC1\xC2" + "1,2,3,4,5,6,7,8,9,10,11,12");
}

// Background R2 code in the high byte maps to the high ROP byte, foreground to the low one.
// Example: 0x0B0D gives 0xAA from NOP and 0xF0 from copy pen. Codes are taken modulo 16, so code 0
// behaves like 16, white, and yields 0xFF, as the zero high bytes show.
TEST_F(Gl2Commands, MixToRop3Table) {
  struct Case {
    MIX mix;
    WORD rop;
  };
  // R2_ codes 1 (black) to 16 (white); background in the high byte.
  const Case cases[] = {
      {0x0D0D, 0xF0F0},  // R2_COPYPEN both
      {0x0909, 0xA0A0},  // R2_MASKPEN
      {0x0F0F, 0xFAFA},  // R2_MERGEPEN
      {0x0B0B, 0xAAAA},  // R2_NOP
      {0x1010, 0xFFFF},  // R2_WHITE
      {0x0101, 0x0000},  // R2_BLACK
      {0x0B0D, 0xAAF0},  // copy pen over a transparent background
      {0x0102, 0x0005}, {0x0003, 0xFF0A}, {0x0004, 0xFF0F}, {0x0005, 0xFF50}, {0x0006, 0xFF55},
      {0x0007, 0xFF5A}, {0x0008, 0xFF5F}, {0x000A, 0xFFA5}, {0x000C, 0xFFAF}, {0x000E, 0xFFF5},
      {0x0020, 0xFFFF},  // 32 mod 16 = 0
  };
  // The mix is printed in hex to identify a failing case.
  for (const Case& c : cases) EXPECT_EQ(MixToRop3(c.mix), c.rop) << std::hex << c.mix;
}

// Writes one instruction of each kind after GL2InitState, whose closing "%0A" and the re-entry
// "%0B" show up as separate tokens. The 0..100 clip rectangle flips to IW0,6915,100,7015, and grey
// 0x808080 becomes PC1,128,128,128.
TEST_F(Gl2Commands, InstructionsParseAsHpgl2) {
  GL2InitState(&pdev_);
  GL2SetMerge(&pdev_, 240);
  GL2SetFillType(&pdev_, 22, 256);
  GL2SetScreen(&pdev_, 2, 3);
  CLIPOBJ clip{};
  clip.rclBounds = RECTL{0, 0, 100, 100};
  clip.iDComplexity = DC_RECT;
  GL2SetWindow(&pdev_, &clip);
  GL2SetScale(&pdev_, 600, 600);
  GL2Rotate(&pdev_, 90);
  GL2MoveTo(&pdev_, 5, 6);
  GL2PolygonBegin(&pdev_);
  GL2Circle(&pdev_, 8);
  GL2PolygonEnd(&pdev_);
  GL2FillPolygon(&pdev_, 0);
  GL2SetPenColor(&pdev_, 0x808080, 1);
  // The stream ends inside HP-GL/2, so "\e%0A" is appended to close the context for the parser.
  kadu_test::JobParse parse = kadu_test::ParseJob(All() + "\x1B%0A");
  EXPECT_TRUE(parse.Clean()) << parse.ProblemText();
  EXPECT_EQ(kadu_test::DescribeTokens(parse.tokens),
            "%0B IN SP1 PP1 WU0 PW0.05 TR0 LT %0A %0B MC1,240 FT22,256 SV2,3,1 IW0,6915,100,7015 SC0,600,0,600 "
            "RO90 PU5,6 PM0 CI8 PM2 FP0 PC1,128,128,128 %0A");
}

}  // namespace
