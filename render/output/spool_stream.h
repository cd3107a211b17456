// The spool output stream of a PDEV: every byte for the printer passes here on
// its way to WritePrinter. Output is batched in a 4096-byte block; a page can
// be held back in a staging buffer until it is known to fit the printer's memory.
#pragma once
#include "windows.h"

namespace kadu::render {

constexpr DWORD kSpoolBlockSize = 4096;

// Stream state kept in the PDEV (member `stream`). Fill positions are counts
// from the start of each buffer.
struct SpoolStream {
  HANDLE printer;      // the spooler's handle: target of WritePrinter
  BYTE* block;         // kSpoolBlockSize bytes while a document's buffers exist
  DWORD blockCount;    // bytes held, 0..4095 between calls
  BYTE* staging;       // present only while staging is on
  DWORD stagingCount;  // bytes held
  DWORD stagingSize;   // bytes allocated
  ULONGLONG stagingLimit;  // printer memory in bytes; 0: the model gives none
  BOOL stagingOn;      // writes go to the staging buffer
  BOOL writeError;     // sticky: a write failed, nothing more goes out
  DWORD yResolution;   // current vertical rendering resolution in dpi; a
                       // staged page falls back only at 600 and more
  BOOL inGL2;          // 1: the printer parses HP-GL/2, 0: PCL
  char lastEscapePrefix[4];  // first bytes of the prefix of the last WriteEscape
  DWORD lastEscapeFinal;     // nonzero when that escape closed its group
};

// A new PDEV's stream writing to `printer`: no buffers, nothing held, PCL
// context, no escape group open.
void SpoolInit(SpoolStream* s, HANDLE printer);
// The document's block buffer (zero-filled); FALSE when out of memory.
BOOL SpoolAllocBlock(SpoolStream* s);
// Releases the block and staging buffers and turns staging off.
void SpoolFreeBuffers(SpoolStream* s);

// The printer's memory from the model data, in KB (0: not given).
void SpoolSetStagingLimit(SpoolStream* s, DWORD memoryKB);
// Turns staging on with a buffer of limit + limit / 10 + 1024 bytes. FALSE,
// staging off, when the model gives no memory size or the buffer cannot be had.
BOOL SpoolStartStaging(SpoolStream* s);
// Throws away what the page produced so far: both buffers become empty.
void SpoolDiscardPage(SpoolStream* s);

// Writes `count` bytes (to the staging buffer when staging is on). `*written`
// receives `count` on success and 0 on failure.
BOOL SpoolWrite(SpoolStream* s, const void* bytes, INT count, DWORD* written);
// Moves staged bytes to the block and hands the block to the spooler.
BOOL SpoolFlush(SpoolStream* s);

}  // namespace kadu::render
