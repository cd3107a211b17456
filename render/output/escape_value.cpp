/*
 * Formats numbers in decimal and hands each to WriteEscape, which merges groups under one prefix
 * and upper-cases the closing terminator.
 */
#include "render/output/escape_value.h"

#include "render/output/escape_writer.h"
#include "render/output/format_string.h"

namespace kadu::render {

void WriteEscapeNumber(SpoolStream* s, const char* prefix, char terminator, LONG value, BOOL final) {
  char text[16];
  FormatString(text, sizeof(text), "%d", value);
  WriteEscape(s, prefix, terminator, text, final);
}

void WriteEscapeRun(SpoolStream* s, const char* prefix, const EscapeParam* params, int count) {
  for (int i = 0; i < count; ++i) {
    // Only the last group closes the run; a count of zero writes nothing.
    WriteEscapeNumber(s, prefix, params[i].terminator, params[i].value, i == count - 1);
  }
}

}  // namespace kadu::render
