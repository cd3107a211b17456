// The window manager's records: classes, windows, the message queue and the
// scripted answers of modal loops.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "windows.h"

namespace kw::user {

struct WndClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0, wndExtra = 0;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  HCURSOR cursor = nullptr;
  ATOM atom = 0;
  bool system = false;  // the layer's own control classes
};

struct DialogInfo {
  HFONT font = nullptr;
  bool ownFont = false;
  SIZE units{6, 13};
  INT_PTR result = 0;
  bool ended = false;
  WORD defId = IDOK;
};

struct Window {
  HWND handle = nullptr;
  WndClass* cls = nullptr;
  std::u16string className;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // pop-ups
  std::vector<HWND> children;  // z-order, top first
  std::u16string text;
  RECT rect{};  // window rectangle: parent's client coordinates (top-level: screen)
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  LONG_PTR userData = 0;
  std::vector<std::pair<std::u16string, HANDLE>> props;
  bool destroying = false;
  bool needsPaint = true, needsErase = true;
  std::shared_ptr<gdi::Bitmap> backing;  // top-level windows
  HFONT font = nullptr;                   // WM_SETFONT of the layer's controls
  std::shared_ptr<void> control;          // state of the layer's controls
  std::unique_ptr<DialogInfo> dialog;
};

Window* Get(HWND h);
ATOM AddClass(const WNDCLASSEXW* wc, bool system);
std::vector<HWND> AllWindows();
void EraseWindow(HWND h);
// Timers of a window that is going away.
void DropTimers(HWND h);
bool FireTimersIfAny();
void ResetMessages();
// Top-level window of a window (itself when it is one).
Window* TopLevel(Window* w);
// Non-client insets (frame, caption, edges).
RECT Insets(const Window* w);
// Client rectangle origin relative to the top-level window's rectangle.
POINT ClientOriginInTop(Window* w);
// Visible part of the client area, in top-level window coordinates.
RECT VisibleClientInTop(Window* w);
void InvalidateTree(Window* w);
void PaintTree(Window* w);
void PaintAll();
bool IsShown(Window* w);  // visible, and every ancestor too

LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// WM_COMMAND from a control to its parent.
void NotifyParent(HWND ctl, WORD code);
LRESULT NotifyParentNm(HWND ctl, UINT code, NMHDR* hdr);

// Registers the standard control classes once.
void RegisterSystemClasses();

// Modal loops. Runs until *ended; `key` names the loop in the script and in
// the record of unscripted dialogs.
enum class ModalKind { Dialog, PropertySheet };
void RunModal(HWND window, const bool* ended, ModalKind kind, int templateId, std::function<void()> endUnscripted);
void NotifyShown(HWND window);
void SetOnShown(std::function<void(HWND)> cb);
void RecordUnscripted(const std::string& what);

// A dialog from a template (id: the module's RT_DIALOG id of it, 0 when
// not one); `page` makes it a child of `parent` whatever its style says.
HWND CreateFromTemplate(HINSTANCE instance, const void* tpl, HWND parent, DLGPROC proc, LPARAM param, int* id,
                        bool page);

// Fonts of dialogs.
HFONT DefaultGuiFont();
SIZE BaseUnits(HFONT font);  // average character width and height

// Icons are bitmaps here.
HBITMAP IconBitmap(HICON icon);

// The layer's control procedures.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);

// Control state helpers.
template <class T>
T* State(HWND h) {
  Window* w = Get(h);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_shared<T>();
  return static_cast<T*>(w->control.get());
}
HFONT FontOf(HWND h);
// Draws text of a control in its font.
void DrawCtlText(HDC dc, HWND h, const std::u16string& text, RECT rc, UINT format, COLORREF colour);
COLORREF SysColour(int index);

}  // namespace kw::user
