// Test hooks of the window manager and GDI: scripted answers for modal
// dialogs, message boxes and common dialogs, a record of every message a
// window received, and pictures of windows.
//
// Modal loops run headless: when a modal dialog (or property sheet) has no
// message left to handle, the script queued for it runs once with the
// dialog's window; it drives the dialog like a user (clicks, selections,
// typed text) and must end it. A modal dialog, message box or common dialog
// without a script ends at once with IDCANCEL (message box: its last
// button) and is recorded as unscripted; tests fail on such a record.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "windows.h"

namespace kw::hooks {

using DialogAction = std::function<void(HWND dialog)>;

// Queues an action for the next modal dialog made from template `templateId`
// (a numeric RT_DIALOG resource of the module passed to DialogBox*).
void UserScriptDialog(int templateId, DialogAction action);
// Queues an action for the next modal property sheet.
void UserScriptPropertySheet(DialogAction action);
// Queues the answer of the next message box whose text contains `text`
// (empty: any message box).
void UserScriptMessageBox(const std::u16string& text, int answer);
// Common dialogs: the next ChooseColorW gets `colour` (cancelled when
// `ok` is false); ChooseFontW the font; Get*FileNameW the path.
void UserScriptChooseColor(bool ok, COLORREF colour);
void UserScriptChooseFont(bool ok, const LOGFONTW& font);
void UserScriptFileName(bool ok, const std::u16string& path);

// What was shown without a script ("dialog 2200", "message box: <text>", ...).
std::vector<std::string> UserUnscripted();
// Every message box shown, as "caption|text".
std::vector<std::u16string> UserMessageBoxes();
// Drops scripts and records; destroys every window left over.
void UserReset();

// Called with every window and dialog that a modal loop shows, once it has
// painted (kadu-prefs saves them); null stops it.
void UserOnShown(std::function<void(HWND)> callback);

// Message log: every message sent or dispatched to a window procedure of a
// logged window (and its children when `children`), in order.
struct LoggedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
void UserLogStart(HWND hwnd, bool children);
std::vector<LoggedMessage> UserLogTake();

// Paints every pending window now.
void UserPaintAll();
// Paints the window (and what it contains) and saves it as a PNG file.
bool UserSavePng(HWND hwnd, const std::string& path);
// The window's picture as 0x00RRGGBB pixels, row by row.
bool UserCapture(HWND hwnd, int* width, int* height, std::vector<uint32_t>* pixels);

// Input as a user gives it: a click of a control (mouse down and up at its
// centre), the keyboard focus moved with a key, characters typed.
void UserClick(HWND hwnd);
void UserClickAt(HWND hwnd, int x, int y);
void UserKey(HWND hwnd, UINT vk);
void UserType(HWND hwnd, const std::u16string& text);
// A user choosing entry `index` of a list box or combo box (with the
// notifications of a real choice).
void UserSelect(HWND hwnd, int index);

// Virtual clock for timers: the milliseconds that passed (timers that fall
// due are posted to the queue).
void UserAdvanceClock(DWORD ms);

}  // namespace kw::hooks
