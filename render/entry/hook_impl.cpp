/*
 * Binds each guarded hook's body slot to its Impl function. g_hookBodies starts as a copy of this
 * table, and the Drv guards call through it, so changing one slot changes what that hook runs.
 */
#include "render/ddi/hook_impl.h"

namespace kadu::render {

// This is positional aggregate initialisation, so the order must match the field order of
// GuardedHookBodies.
const GuardedHookBodies kShippedHookBodies = {
    ImplEnablePDEV, ImplDisablePDEV, ImplResetPDEV, ImplEnableSurface, ImplDisableSurface,
    ImplStartDoc,   ImplEndDoc,      ImplStartPage, ImplSendPage,      ImplBitBlt,
    ImplCopyBits,   ImplStretchBlt,  ImplStretchBltROP, ImplTextOut,   ImplStrokePath,
    ImplFillPath,   ImplStrokeAndFillPath, ImplPaint, ImplEscape,     ImplRealizeBrush,
};

GuardedHookBodies g_hookBodies = kShippedHookBodies;

}  // namespace kadu::render
