// Facts about the device and the page that the HP-GL/2 and PCL writers read
// but do not own: the job resolution, the page height that flips y, colour
// output and the merge override. Their owners set them through the functions
// of render/vector/vector_device.h; neither the page-start reset nor the PDEV
// reset touches them (a new PDEV sets its own).
#pragma once
#include "windows.h"

namespace kadu::render {

struct VectorDevice {
  DWORD dpi;            // job resolution in dots per inch (300, 600, 1200)
  BOOL true1200;        // resolution sub-mode "true 1200" (bit 0x80)
  BOOL colorOutput;     // colour output is on
  BOOL mergeOverride;   // drawing flag: every merge request sends 168
  LONG pageHeight;      // current page height in device pixels (H)
};

}  // namespace kadu::render
