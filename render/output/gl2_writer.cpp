/*
 * Switches the stream between PCL and HP-GL/2 only when the context changes; WriteGL2 enters
 * HP-GL/2 itself, then formats and spools its text.
 */
#include "render/output/gl2_writer.h"

#include <cstdarg>

#include "render/output/escape_writer.h"
#include "render/output/format_string.h"

namespace kadu::render {

void SetGL2Context(SpoolStream* s, BOOL gl2) {
  BOOL want = gl2 ? TRUE : FALSE;
  if (s->inGL2 == want) return;
  // Written as a closed group, so no later PCL escape continues it.
  WriteEscape(s, "\x1B%", want ? 'b' : 'a', "0", TRUE);
  s->inGL2 = want;
  if (want) ResetEscapeCombining(s);
}

void WriteGL2(SpoolStream* s, const char* format, ...) {
  SetGL2Context(s, TRUE);
  char text[kCommandBufferSize];
  va_list args;
  va_start(args, format);
  int n = FormatStringV(text, sizeof(text), format, args);
  va_end(args);
  DWORD written = 0;
  SpoolWrite(s, text, n, &written);
}

}  // namespace kadu::render
