/*
 * Checks PDEV pointers by testing the signature at each end of the record.
 */
#include "render/pdev/pdev.h"

namespace kadu::render {

BOOL PdevIsValid(const PDEV* pdev) {
  return pdev && pdev->signature1 == kPdevSignature && pdev->signature2 == kPdevSignature;
}

PDEV* PdevFromSurface(const SURFOBJ* pso) {
  if (!pso) return nullptr;
  // A null dhpdev also fails the check.
  auto* pdev = reinterpret_cast<PDEV*>(pso->dhpdev);
  return PdevIsValid(pdev) ? pdev : nullptr;
}

}  // namespace kadu::render
