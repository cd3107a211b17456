// The HP-GL/2 state the driver believes the printer holds, kept in the PDEV
// (member `gl2`) so that unchanged instructions are not sent again. Its
// operations are in render/vector/gl2_state.h.
#pragma once
#include "windows.h"

namespace kadu::render {

// Path state flags (pathFlags), shared with the path renderer.
enum : DWORD {
  GL2_PATH_POLYGON = 0x0002,      // the next subpath opens with "PM0"
  GL2_PATH_BZ_FIRST = 0x0004,     // the next Bezier triple is the first of its BZ
  GL2_PATH_BZ_OPEN = 0x0008,      // a BZ instruction is open
  GL2_PATH_PE_OPEN = 0x0010,      // a PE instruction is open
  GL2_PATH_EDGE_ADJUST = 0x0400,  // edge-line adjustment active
};

struct Gl2State {
  LONG merge;           // last "MC1,#" value
  LONG lineEnd;         // last LA line end
  LONG lineJoin;        // last LA line join
  DWORD penWidth;       // last PW source: a cosmetic width (integer) or a
                        // geometric width (float bits), in one slot
  BOOL penWidthKnown;
  FLOAT miterLimit;     // last LA miter limit; 0 (never sent) when unknown
  DWORD* styleCopy;     // heap copy of the last cosmetic style sent
  ULONG styleCount;
  LONG fillType, fillP1, fillP2;  // last FT
  LONG screenType, screenP;       // last SV
  BOOL windowSet;       // an input window (IW) may be in force
  LONG scaleX, scaleY;  // last SC maxima
  LONG rotation;        // last RO angle
  POINTL current;       // device position (not flipped) of the last move
  DWORD pathFlags;      // GL2_PATH_*
};

}  // namespace kadu::render
