// HP-GL/2 instructions through the spool stream, and the stream's switch
// between PCL and HP-GL/2 context. Every HP-GL/2 operation enters HP-GL/2
// first and every PCL operation leaves it first, so the stream switches
// lazily and never holds an empty switch.
#pragma once
#include "windows.h"

#include "render/output/spool_stream.h"

namespace kadu::render {

// gl2 TRUE: enter HP-GL/2 ("\e%0B", the pen keeps its previous position);
// FALSE: leave it ("\e%0A", the PCL cursor returns to its previous position).
// Nothing is written when the stream is already in that context. Entering
// forgets the last escape prefix, so the next PCL escape is written whole.
void SetGL2Context(SpoolStream* s, BOOL gl2);

// Makes sure the printer is in HP-GL/2 context, then formats (as
// FormatString; at most 259 characters) and writes the text.
void WriteGL2(SpoolStream* s, const char* format, ...);

}  // namespace kadu::render
