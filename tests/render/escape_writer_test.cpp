/*
 * Checks how WriteEscape joins commands: after a non-final command, the next one with the same
 * prefix writes only its value and terminator, while a final command or a different prefix closes
 * the group. A final terminator letter is upper-cased and a non-final one lower-cased.
 * ResetEscapeCombining forgets the open group. WriteEscapeString and WriteGL2 are checked as well,
 * and every test reads the bytes through Flushed().
 */
#include <gtest/gtest.h>

#include <string>

#include "render/output/escape_writer.h"
#include "render/output/gl2_writer.h"
#include "tests/render/stream_fixture.h"

using namespace kadu::render;

namespace {

// StreamFixture supplies pdev_.stream and Flushed(), which returns what has been written.
class EscapeWriter : public kadu_test::StreamFixture {};

// Both commands are final, so the second one starts over with its full prefix.
TEST_F(EscapeWriter, SamePrefixFinalGroupsAreWrittenWhole) {
  WriteEscape(&pdev_.stream, "\x1B*b", 'm', "5", TRUE);
  WriteEscape(&pdev_.stream, "\x1B*b", 'w', "1024", TRUE);
  EXPECT_EQ(Flushed(), "\x1B*b5M\x1B*b1024W");
}

// The first command leaves its group open with a lower-case m, so the second one writes only
// 1024W.
TEST_F(EscapeWriter, OpenGroupIsContinuedBySamePrefix) {
  WriteEscape(&pdev_.stream, "\x1B*b", 'm', "5", FALSE);
  WriteEscape(&pdev_.stream, "\x1B*b", 'w', "1024", TRUE);
  EXPECT_EQ(Flushed(), "\x1B*b5m1024W");
}

TEST_F(EscapeWriter, LongRunsAndPrefixChanges) {
  WriteEscape(&pdev_.stream, "\x1B&l", 'a', "26", FALSE);
  WriteEscape(&pdev_.stream, "\x1B&l", 'o', "0", FALSE);
  WriteEscape(&pdev_.stream, "\x1B&l", 'e', "0", TRUE);
  WriteEscape(&pdev_.stream, "\x1B*t", 'r', "600", FALSE);
  // The open group has prefix *t, so *r is written in full, and the group's r stays lower-case.
  WriteEscape(&pdev_.stream, "\x1B*r", 'f', "0", TRUE);  // another prefix: written
  EXPECT_EQ(Flushed(), "\x1B&l26a0o0E\x1B*t600r\x1B*r0F");
}

// Only a to z is upper-cased on a final command; '@', '{' and an upper-case letter pass through
// unchanged.
TEST_F(EscapeWriter, OnlyLettersAreUpperCased) {
  struct Case {
    char terminator;
    BOOL final;
    const char* expected;
  };
  const Case cases[] = {
      {'a', TRUE, "\x1B(s1A"}, {'z', TRUE, "\x1B(s1Z"}, {'a', FALSE, "\x1B(s1a"},
      {'@', TRUE, "\x1B(s1@"}, {'W', TRUE, "\x1B(s1W"}, {'{', TRUE, "\x1B(s1{"},
  };
  for (const Case& c : cases) {
    // TearDown followed by SetUp gives each case a fresh stream with no open group.
    TearDown();
    SetUp();
    WriteEscape(&pdev_.stream, "\x1B(s", c.terminator, "1", c.final);
    EXPECT_EQ(Flushed(), c.expected) << c.terminator;
  }
}

TEST_F(EscapeWriter, NoValueAndNoTerminator) {
  // A terminator of 0 and a null value add nothing after the prefix.
  WriteEscape(&pdev_.stream, "\x1B" "E", 0, nullptr, TRUE);
  WriteEscape(&pdev_.stream, "\x1B&k", 'g', nullptr, TRUE);
  EXPECT_EQ(Flushed(), "\x1B" "E\x1B&kG");
}

TEST_F(EscapeWriter, ResetForgetsTheOpenGroup) {
  WriteEscape(&pdev_.stream, "\x1B*b", 'm', "2", FALSE);
  ResetEscapeCombining(&pdev_.stream);
  WriteEscape(&pdev_.stream, "\x1B*b", 'w', "8", TRUE);
  EXPECT_EQ(Flushed(), "\x1B*b2m\x1B*b8W");
}

// This 4-character prefix never matches the open group, so each command is written whole.
TEST_F(EscapeWriter, PrefixLongerThanTheStoredBytesNeverCombines) {
  WriteEscape(&pdev_.stream, "\x1B&l1", 'a', "2", FALSE);
  WriteEscape(&pdev_.stream, "\x1B&l1", 'b', "3", TRUE);
  EXPECT_EQ(Flushed(), "\x1B&l12a\x1B&l13B");
}

TEST_F(EscapeWriter, EscapeStringWritesWhatIsGiven) {
  WriteEscapeString(&pdev_.stream, "\x1B&l", "H", "1");
  WriteEscapeString(&pdev_.stream, "\x1B%-12345X", nullptr, nullptr);
  // The arguments are prefix, terminator, value, but the output is prefix, value, terminator; a
  // null part is skipped.
  WriteEscapeString(&pdev_.stream, nullptr, "\r\n", "@PJL");
  EXPECT_EQ(Flushed(), "\x1B&l1H\x1B%-12345X@PJL\r\n");
}

TEST_F(EscapeWriter, GL2TextIsFormattedAndBounded) {
  // The first instruction enters HP-GL/2 context; the second is already in it.
  WriteGL2(&pdev_.stream, "PD%d,%d;", 10, -20);
  EXPECT_EQ(Flushed(), "\x1B%0BPD10,-20;");
  std::string longText(300, 'x');
  WriteGL2(&pdev_.stream, "LB%s", longText.c_str());
  // The formatted instruction is cut to 259 characters, LB plus 257 x's; the context entry from
  // the first call is not repeated.
  EXPECT_EQ(Flushed(), "\x1B%0BPD10,-20;LB" + std::string(257, 'x'));
}

}  // namespace
