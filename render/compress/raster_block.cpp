/*
 * Appends coded bytes to a caller-owned block and hands it to the sink, clearing the count before
 * the call so that a failed send still leaves the block empty.
 */
#include "render/compress/raster_block.h"

#include <cstring>

namespace kadu::render {

void RasterBlockAppend(RasterBlock* b, const void* bytes, DWORD n) {
  std::memcpy(b->data + b->count, bytes, n);
  b->count += n;
}

BOOL RasterBlockSend(RasterBlock* b, const RasterSink* sink, RasterBlockKind kind) {
  if (b->count == 0) return TRUE;
  DWORD count = b->count;
  b->count = 0;
  return sink->sendBlock(sink->context, kind, b->data, count);
}

}  // namespace kadu::render
