/*
 * Registers the four picture-control window classes under names read from the dialogs module,
 * falling back to built-in names. Each class currently paints an empty framed placeholder, and a
 * failed registration removes only the classes this call added.
 */
#include "ui/controls/control_classes.h"

#include <string>
#include <vector>

#include "ui/lang_loader.h"

namespace kadu::ui {
namespace {

// One control class: its name string id, fallback name, window procedure and whether its
// background is the button face colour.
struct ClassRow {
  UINT nameString;
  const char16_t* builtin;
  WNDPROC proc;
  bool buttonFace;
};
const ClassRow kClasses[] = {
    {5, u"QELBITMAP_CTL", MemBmpWndProc, false},
    {3, u"QELPAGE_REGION_CTL", RgnSelectWndProc, false},
    {2, u"QELPAGE_WATERMARK_CTL", WatermarkProc, true},
    {4, u"QELLAYOUTPREVIEW_CTL", LayoutPreviewProc, true},
};

// Until the controls draw their pictures they show an empty sunken frame.
LRESULT FramedPlaceholder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

bool RegisterControlClasses(HINSTANCE self, HMODULE dialogs) {
  std::vector<std::u16string> registered;
  for (const ClassRow& row : kClasses) {
    std::u16string name = ResString(dialogs, row.nameString);
    // A missing or empty string in the dialogs module falls back to the built-in name.
    if (name.empty()) name = row.builtin;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // A class that is already registered is skipped and is not recorded, so a later rollback
    // leaves it in place.
    if (GetClassInfoExW(self, name.c_str(), &existing)) continue;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = row.proc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the state block's handle
    wc.hInstance = self;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The system colour index plus one is the Win32 convention for using a system colour as a
    // class brush.
    wc.hbrBackground = row.buttonFace ? (HBRUSH)(INT_PTR)(COLOR_BTNFACE + 1) : nullptr;
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExW(&wc)) {
      // Unregistering in reverse order undoes only this call's own registrations.
      for (auto it = registered.rbegin(); it != registered.rend(); ++it) UnregisterClassW(it->c_str(), self);
      return false;
    }
    registered.push_back(name);
  }
  return true;
}

}  // namespace kadu::ui

// All four exported procedures share the same placeholder painting.
KADU_UI_EXPORT LRESULT CALLBACK LayoutPreviewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return kadu::ui::FramedPlaceholder(h, msg, wp, lp);
}
KADU_UI_EXPORT LRESULT CALLBACK WatermarkProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return kadu::ui::FramedPlaceholder(h, msg, wp, lp);
}
KADU_UI_EXPORT LRESULT CALLBACK MemBmpWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return kadu::ui::FramedPlaceholder(h, msg, wp, lp);
}
KADU_UI_EXPORT LRESULT CALLBACK RgnSelectWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return kadu::ui::FramedPlaceholder(h, msg, wp, lp);
}
