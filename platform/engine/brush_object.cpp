// Brush objects: the solid colour or pattern a drawing call fills with, and
// the driver's realization of it, made on demand and kept with the brush.
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "kw/engine_device.h"
#include "kw/engine_drawing.h"

namespace {

// Engine record behind each BRUSHOBJ; g_brushes is keyed by &bo, so a BRUSHOBJ pointer handed to a
// driver finds its record again.
struct Brush {
  BRUSHOBJ bo;  // first: the object handed out is this member
  // Colour reported by BRUSHOBJ_ulGetBrushColor; pattern brushes keep BR_NOSOLID.
  ULONG rgb = BR_NOSOLID;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;  // locked for the brush's life
  SURFOBJ* mask = nullptr;
  XLATEOBJ* xlo = nullptr;
  ULONG hatch = HS_DDI_MAX;
  void* allocated = nullptr;  // BRUSHOBJ_pvAllocRbrush during a realization
  // Count of DrvRealizeBrush calls, raised before each call whether or not it succeeds, and read
  // by EngineBrushRealizations.
  ULONG realizations = 0;
};

// Recursive because BRUSHOBJ_pvGetRbrush holds it while the driver's DrvRealizeBrush runs, and
// that driver calls BRUSHOBJ_pvAllocRbrush, which locks it again on the same thread.
std::recursive_mutex g_mu;
std::unordered_map<const BRUSHOBJ*, Brush*>* g_brushes = new std::unordered_map<const BRUSHOBJ*, Brush*>;

// Callers must hold g_mu; a pointer not registered here yields null.
Brush* Find(const BRUSHOBJ* pbo) {
  auto it = g_brushes->find(pbo);
  return it == g_brushes->end() ? nullptr : it->second;
}

Brush* Add(Brush* b) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  (*g_brushes)[&b->bo] = b;
  return b;
}

}  // namespace

KW_API PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Brush* b = Find(pbo);
  if (!b || cj == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A second allocation in one realization frees the first, so only the last buffer can become the
  // realization; calloc zero-fills it.
  std::free(b->allocated);
  b->allocated = std::calloc(1, cj);
  if (!b->allocated) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return b->allocated;
}

KW_API PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  // Once a brush is realized, the cached buffer is returned without locking or calling the driver
  // again.
  if (pbo->pvRbrush) return pbo->pvRbrush;
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Brush* b = Find(pbo);
  // Solid brushes have no target, so they never reach the driver and return null.
  if (!b || !b->target || !b->target->hdev) return nullptr;
  auto realize = reinterpret_cast<PFN_DrvRealizeBrush>(
      reinterpret_cast<void (*)()>(kw::EngineDeviceFunction(b->target->hdev, INDEX_DrvRealizeBrush)));
  if (!realize) return nullptr;
  ++b->realizations;
  BOOL ok = realize(pbo, b->target, b->pattern, b->mask, b->xlo, b->hatch);
  // Success with a buffer moves it into pvRbrush, which EngineBrushDelete frees; failure or no
  // allocation discards it and leaves pvRbrush null, so the next call realizes again.
  if (ok && b->allocated) {
    pbo->pvRbrush = b->allocated;
    b->allocated = nullptr;
  } else {
    std::free(b->allocated);
    b->allocated = nullptr;
  }
  return pbo->pvRbrush;
}

KW_API ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Brush* b = Find(pbo);
  if (b) return b->rgb;
  // A brush built by a driver and not registered here reports its own iSolidColor; null reports
  // BR_NOSOLID.
  return pbo ? pbo->iSolidColor : BR_NOSOLID;
}

namespace kw {

BRUSHOBJ* EngineBrushCreateSolid(ULONG color, ULONG rgb) {
  auto* b = new Brush{};
  b->bo.iSolidColor = color;
  b->rgb = rgb;
  return &Add(b)->bo;
}

BRUSHOBJ* EngineBrushCreatePattern(SURFOBJ* target, HSURF pattern, HSURF mask, XLATEOBJ* pxlo, ULONG iHatch) {
  SURFOBJ* p = pattern ? EngLockSurface(pattern) : nullptr;
  // A null pattern handle or a failed lock creates nothing; a mask that fails to lock is simply
  // left null.
  if (!p) return nullptr;
  auto* b = new Brush{};
  b->bo.iSolidColor = BR_NOSOLID;
  b->target = target;
  b->pattern = p;
  b->mask = mask ? EngLockSurface(mask) : nullptr;
  b->xlo = pxlo;
  b->hatch = iHatch;
  return &Add(b)->bo;
}

void EngineBrushDelete(BRUSHOBJ* pbo) {
  Brush* b;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    b = Find(pbo);
    if (!b) return;
    // Once erased, no other call can find the record, so the surfaces and buffers are released
    // after the lock is dropped.
    g_brushes->erase(pbo);
  }
  if (b->pattern) EngUnlockSurface(b->pattern);
  if (b->mask) EngUnlockSurface(b->mask);
  std::free(b->bo.pvRbrush);
  std::free(b->allocated);
  delete b;
}

ULONG EngineBrushRealizations(const BRUSHOBJ* pbo) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Brush* b = Find(pbo);
  return b ? b->realizations : 0;
}

SURFOBJ* EngineBrushPattern(const BRUSHOBJ* pbo) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Brush* b = Find(pbo);
  return b ? b->pattern : nullptr;
}

SURFOBJ* EngineBrushMask(const BRUSHOBJ* pbo) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Brush* b = Find(pbo);
  return b ? b->mask : nullptr;
}

XLATEOBJ* EngineBrushXlate(const BRUSHOBJ* pbo) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  Brush* b = Find(pbo);
  return b ? b->xlo : nullptr;
}

}  // namespace kw
