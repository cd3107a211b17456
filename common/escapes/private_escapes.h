// The private escapes through which the interface library hands job data to
// the rendering library (ExtEscape on the application's DC, DrvEscape in the
// renderer). The numbers are shared by both libraries and by host programs
// that play the interface library's part.
#pragma once

namespace kadu {

enum PrivateEscape : unsigned long {
  kEscMergeOverrideOn = 10000,   // watermark drawing starts: every merge sends 168
  kEscMergeOverrideOff = 10001,  // watermark drawing ends
  kEscFontSubstitution = 10100,  // font substitution table, 68-byte entries
  kEscOsVersion = 10200,         // an OSVERSIONINFOA
  kEscJobName = 11000,           // job name of proof and secure jobs, ANSI
  kEscOutputPath = 11001,        // output file path, UTF-16 (kept only)
  kEscReserved1 = 11020,         // known but without effect
  kEscReserved2 = 11021,
  kEscOverlayRecord = 11010,     // one 140-byte overlay record
  kEscDataBlock1 = 11011,        // data blocks (kept only)
  kEscDataBlock2 = 11012,
  kEscJobNumber = 11023,         // reads the job number of the document
  kEscText = 11024,              // a UTF-16 text (kept only)
  kEscJobHeaderBlock = 11050,    // job information command bytes
  kEscPaperUnit = 11100,         // the value is cjIn: 0 millimetres, 1 inch
  kEscUserDefPaper = 11101,      // the value is cjIn: wUserDefPaper
  kEscWatermark = 11102,         // watermark text in, watermark record out
  kEscDataBlock3 = 11103,        // a data block (kept only)
};

}  // namespace kadu
