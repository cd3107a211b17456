// The window classes of the interface library's picture controls, registered
// when a sheet opens, by the names the dialogs module gives (strings 2-5).
#pragma once
#include "ui/export.h"
#include "windows.h"

namespace kadu::ui {

// Registers the four classes not yet registered for `self`; on a failure
// unregisters (in reverse order) the classes this call registered and
// returns false. Classes that were there before stay.
bool RegisterControlClasses(HINSTANCE self, HMODULE dialogs);

}  // namespace kadu::ui

KADU_UI_EXPORT LRESULT CALLBACK LayoutPreviewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
KADU_UI_EXPORT LRESULT CALLBACK WatermarkProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
KADU_UI_EXPORT LRESULT CALLBACK MemBmpWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
KADU_UI_EXPORT LRESULT CALLBACK RgnSelectWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
