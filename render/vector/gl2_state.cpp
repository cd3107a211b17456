/*
 * Keeps the PDEV's HP-GL/2 state through its life: a zeroed start, cached instruction values
 * forgotten on each page, state handed from one PDEV to another, and the heap style copy freed.
 * The style copy has one owner at a time, and each path that drops it nulls the pointer and zeroes
 * the count.
 */
#include "render/vector/gl2_state.h"

#include <cstring>

#include "render/pdev/pdev.h"
#include "render/pdev/cache_unknown.h"

namespace kadu::render {

namespace {

void FreeStyleCopy(Gl2State& s) {
  // Resetting pointer and count after the free lets a later reset, carry or release call this
  // again without a second free.
  if (s.styleCopy) HeapFree(GetProcessHeap(), 0, s.styleCopy);
  s.styleCopy = nullptr;
  s.styleCount = 0;
}

}  // namespace

void Gl2ForgetCaches(PDEV* pdev) {
  Gl2State& s = pdev->gl2;
  s.merge = kUnknownValue;
  s.lineEnd = kUnknownValue;
  s.lineJoin = kUnknownValue;
  s.penWidth = 0;
  s.penWidthKnown = FALSE;
  s.miterLimit = 0.0f;  // limits below 1 are raised before they are sent
  s.fillType = s.fillP1 = s.fillP2 = kUnknownValue;
  s.screenType = s.screenP = kUnknownValue;
  s.windowSet = TRUE;  // so that the first "no window" request sends "IW;"
  s.scaleX = s.scaleY = kUnknownValue;
  s.rotation = kUnknownValue;
}

void Gl2StateInit(PDEV* pdev) {
  // Zeroing first leaves styleCopy null, so no later free touches a stray pointer; the caches are
  // then set to unknown.
  std::memset(&pdev->gl2, 0, sizeof(pdev->gl2));
  Gl2ForgetCaches(pdev);
}

void Gl2StateResetPage(PDEV* pdev) {
  Gl2State& s = pdev->gl2;
  FreeStyleCopy(s);
  Gl2ForgetCaches(pdev);
  s.current = POINTL{0, 0};
  s.pathFlags = 0;
}

void Gl2StateCarry(PDEV* to, PDEV* from) {
  // The destination's own copy is freed before the struct assignment overwrites its pointer.
  FreeStyleCopy(to->gl2);
  to->gl2 = from->gl2;
  // The assignment shares the pointer; clearing it here makes the new PDEV the only owner, so
  // releasing the old PDEV frees nothing twice.
  from->gl2.styleCopy = nullptr;
  from->gl2.styleCount = 0;
}

void Gl2StateRelease(PDEV* pdev) { FreeStyleCopy(pdev->gl2); }

}  // namespace kadu::render
