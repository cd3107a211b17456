// Messages: sending (a direct call of the window procedure), the posted
// message queue, timers on a virtual clock, focus and capture, the default
// window procedure and the message log of the test hooks.
#include <algorithm>
#include <cstring>
#include <deque>

#include "kw/hooks_user.h"
#include "platform/user/user_internal.h"

namespace kw::user {
namespace {

// One queue shared by all windows, allocated once and never freed.
std::deque<MSG>& Queue() {
  static auto* q = new std::deque<MSG>();
  return *q;
}

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  TIMERPROC proc;
  // Virtual-clock milliseconds at which the timer next posts.
  unsigned long long due;
};
std::vector<Timer>& Timers() {
  static auto* t = new std::vector<Timer>();
  return *t;
}
// Virtual milliseconds. The clock moves only in FireTimersIfAny and UserAdvanceClock.
unsigned long long g_clock = 0;
UINT_PTR g_nextTimer = 1;
HWND g_focus = nullptr, g_capture = nullptr, g_active = nullptr;
// A pending quit, delivered by PeekMessageW only after no queued message matches the filter.
bool g_quit = false;
int g_quitCode = 0;

struct LogTarget {
  HWND hwnd;
  bool children;
};
std::vector<LogTarget> g_logTargets;
std::vector<kw::hooks::LoggedMessage> g_log;

// A message is logged once even when several targets match it.
void Log(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  for (auto& t : g_logTargets)
    if (t.hwnd == h || (t.children && IsChild(t.hwnd, h))) {
      g_log.push_back({h, m, wp, lp});
      return;
    }
}

// Posts WM_TIMER for the timers that fell due.
bool PostDueTimers() {
  bool any = false;
  for (auto& t : Timers()) {
    if (t.due <= g_clock) {
      // At most one WM_TIMER per timer waits in the queue. Its lParam carries the callback that
      // DispatchMessageW calls.
      bool pending = std::any_of(Queue().begin(), Queue().end(), [&](const MSG& m) {
        return m.message == WM_TIMER && m.hwnd == t.hwnd && m.wParam == t.id;
      });
      if (!pending) Queue().push_back(MSG{t.hwnd, WM_TIMER, t.id, (LPARAM)t.proc, DWORD(g_clock), {0, 0}});
      // The next due time counts from the current clock, so missed periods collapse into one
      // message. With period 100, due 100 and clock 350, one message is posted and the next due
      // time is 450. A period of 0 counts as 1.
      t.due = g_clock + std::max<UINT>(t.period, 1);
      any = true;
    }
  }
  return any;
}

}  // namespace

// Calls the window procedure synchronously; an unknown window or one without a procedure gets 0.
// The call is logged before it runs.
LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(h);
  if (!w || !w->proc) return 0;
  Log(h, msg, wp, lp);
  return w->proc(h, msg, wp, lp);
}

void NotifyParent(HWND ctl, WORD code) {
  Window* w = Get(ctl);
  if (!w || !w->parent) return;
  Send(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->id), code), (LPARAM)ctl);
}

// Fills the sender fields of hdr, then sends WM_NOTIFY with the control id as wParam.
LRESULT NotifyParentNm(HWND ctl, UINT code, NMHDR* hdr) {
  Window* w = Get(ctl);
  if (!w || !w->parent) return 0;
  hdr->hwndFrom = ctl;
  hdr->idFrom = UINT_PTR(w->id);
  hdr->code = code;
  return Send(w->parent, WM_NOTIFY, WPARAM(w->id), (LPARAM)hdr);
}

// Removes the window's timers and queued messages, and clears focus, capture or activation that
// still name it.
void DropTimers(HWND h) {
  auto& t = Timers();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h; }), t.end());
  auto& q = Queue();
  q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == h; }), q.end());
  if (g_focus == h) g_focus = nullptr;
  if (g_capture == h) g_capture = nullptr;
  if (g_active == h) g_active = nullptr;
}

// The next timer's due time, or 0 when there is none.
unsigned long long NextTimerDue() {
  // Due times are at least 1, because each timer is set to the clock plus at least 1, so 0 can
  // only mean that no timer exists.
  unsigned long long best = 0;
  for (auto& t : Timers())
    if (!best || t.due < best) best = t.due;
  return best;
}

bool FireTimersIfAny() {
  unsigned long long due = NextTimerDue();
  if (!due) return false;
  // The clock only moves forward; timers already overdue are posted without moving it.
  if (due > g_clock) g_clock = due;
  return PostDueTimers();
}

// The virtual clock, the window-less timer counter and the quit code keep their values.
void ResetMessages() {
  Queue().clear();
  Timers().clear();
  g_focus = g_capture = g_active = nullptr;
  g_quit = false;
  g_logTargets.clear();
  g_log.clear();
}

}  // namespace kw::user

using namespace kw::user;
namespace gdi = kw::gdi;

KW_API LRESULT WINAPI SendMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Broadcast goes to every non-child window and always returns 0.
  if (h == HWND_BROADCAST) {
    for (HWND x : AllWindows())
      if (Window* w = Get(x); w && !(w->style & WS_CHILD)) Send(x, msg, wp, lp);
    return 0;
  }
  return Send(h, msg, wp, lp);
}

KW_API LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? Send(c, msg, wp, lp) : 0;
}

KW_API BOOL WINAPI PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // A null window is accepted and queued. DispatchMessageW later skips such a message unless it is
  // a timer with a callback.
  if (h && !Get(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Queue().push_back(MSG{h, msg, wp, lp, DWORD(g_clock), {0, 0}});
  return TRUE;
}

KW_API void WINAPI PostQuitMessage(int code) {
  g_quit = true;
  g_quitCode = code;
}

static bool Matches(const MSG& m, HWND h, UINT lo, UINT hi) {
  if (h && m.hwnd != h && !IsChild(h, m.hwnd)) return false;
  // A filter range of 0,0 matches every message; a window filter also matches the window's
  // descendants.
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

KW_API BOOL WINAPI PeekMessageW(LPMSG out, HWND h, UINT lo, UINT hi, UINT remove) {
  if (!out) return FALSE;
  // Timers that are due are queued first. The oldest matching message is returned, and a quit only
  // when nothing matches.
  PostDueTimers();
  auto& q = Queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!Matches(*it, h, lo, hi)) continue;
    *out = *it;
    if (remove & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  if (g_quit) {
    *out = MSG{nullptr, WM_QUIT, WPARAM(g_quitCode), 0, DWORD(g_clock), {0, 0}};
    if (remove & PM_REMOVE) g_quit = false;
    return TRUE;
  }
  return FALSE;
}

// Headless: when nothing is queued, pending windows are painted and the
// clock jumps to the next timer; with no timer either, nothing can ever
// arrive and the call returns 0 as for WM_QUIT.
KW_API BOOL WINAPI GetMessageW(LPMSG out, HWND h, UINT lo, UINT hi) {
  // A null out gives -1, WM_QUIT gives FALSE, and every other message gives TRUE.
  if (!out) return -1;
  for (;;) {
    if (PeekMessageW(out, h, lo, hi, PM_REMOVE)) return out->message != WM_QUIT;
    PaintAll();
    // With nothing queued and no timer left, a WM_QUIT with code 0 is made up.
    if (!FireTimersIfAny()) {
      *out = MSG{nullptr, WM_QUIT, 0, 0, DWORD(g_clock), {0, 0}};
      return FALSE;
    }
  }
}

KW_API BOOL WINAPI TranslateMessage(const MSG* m) {
  if (!m || m->message != WM_KEYDOWN) return FALSE;
  WPARAM vk = m->wParam;
  WCHAR ch = 0;
  // Only digits, space, letters (always lowercase, since Shift is not read), Backspace, Enter,
  // Escape and Tab produce WM_CHAR. It is posted, not sent, to the key's window.
  if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) ch = WCHAR(vk);
  else if (vk >= 'A' && vk <= 'Z') ch = WCHAR(vk - 'A' + 'a');
  else if (vk == VK_BACK || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB) ch = WCHAR(vk);
  if (ch) PostMessageW(m->hwnd, WM_CHAR, ch, m->lParam);
  return ch != 0;
}

KW_API LRESULT WINAPI DispatchMessageW(const MSG* m) {
  if (!m) return 0;
  // A timer with a callback calls it directly and is not sent to the window procedure.
  if (m->message == WM_TIMER && m->lParam) {
    ((TIMERPROC)m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
    return 0;
  }
  if (!m->hwnd) return 0;
  return Send(m->hwnd, m->message, m->wParam, m->lParam);
}

KW_API LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  Log(h, msg, wp, lp);
  return proc(h, msg, wp, lp);
}

KW_API UINT_PTR WINAPI SetTimer(HWND h, UINT_PTR id, UINT ms, TIMERPROC proc) {
  if (h && !Get(h)) return 0;
  // A window-less timer gets a fresh id on every call and ignores the id passed in.
  if (!h) id = g_nextTimer++;
  // An existing timer with the same window and id gets the new period and callback and restarts
  // from the current clock.
  for (auto& t : Timers())
    if (t.hwnd == h && t.id == id) {
      t.period = ms;
      t.proc = proc;
      t.due = g_clock + std::max<UINT>(ms, 1);
      return id;
    }
  Timers().push_back(Timer{h, id, ms, proc, g_clock + std::max<UINT>(ms, 1)});
  // A window timer created with id 0 reports 1 while being stored under id 0.
  return h ? (id ? id : 1) : id;
}

KW_API BOOL WINAPI KillTimer(HWND h, UINT_PTR id) {
  auto& t = Timers();
  // Also drops any WM_TIMER for this timer that is already queued.
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h && x.id == id; });
  if (it == t.end()) return FALSE;
  t.erase(it);
  auto& q = Queue();
  q.erase(std::remove_if(q.begin(), q.end(),
                         [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == h && m.wParam == id; }),
          q.end());
  return TRUE;
}

KW_API HWND WINAPI GetFocus(void) { return g_focus; }

KW_API HWND WINAPI SetFocus(HWND h) {
  // An unknown or disabled window is refused with null, and focus is left unchanged.
  if (h && (!Get(h) || !IsWindowEnabled(h))) return nullptr;
  HWND old = g_focus;
  if (old == h) return old;
  if (h) {
    Window* top = TopLevel(Get(h));
    // Activates the target's top-level window before focus moves.
    if (top && top->handle != g_active) SetActiveWindow(top->handle);
  }
  // Focus is updated before WM_KILLFOCUS, so the losing window already sees the new focus.
  // WM_SETFOCUS is sent only if that handler left focus unchanged.
  g_focus = h;
  if (old && Get(old)) Send(old, WM_KILLFOCUS, (WPARAM)h, 0);
  if (h && Get(h) && g_focus == h) Send(h, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

KW_API HWND WINAPI GetActiveWindow(void) { return g_active; }

KW_API HWND WINAPI SetActiveWindow(HWND h) {
  HWND old = g_active;
  if (old == h) return old;
  // Any handle is accepted, and only windows that still exist receive WM_ACTIVATE.
  g_active = h;
  if (old && Get(old)) Send(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)h);
  if (h && Get(h)) Send(h, WM_ACTIVATE, WA_ACTIVE, (LPARAM)old);
  return old;
}

KW_API HWND WINAPI SetCapture(HWND h) {
  HWND old = g_capture;
  // An unknown handle clears the capture instead of setting it.
  g_capture = Get(h) ? h : nullptr;
  return old;
}
KW_API BOOL WINAPI ReleaseCapture(void) {
  g_capture = nullptr;
  return TRUE;
}
KW_API HWND WINAPI GetCapture(void) { return g_capture; }
KW_API BOOL WINAPI TrackMouseEvent(TRACKMOUSEEVENT* tme) { return tme != nullptr; }
KW_API HCURSOR WINAPI SetCursor(HCURSOR c) { return c; }
KW_API HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR name) { return (HCURSOR)name; }
KW_API BOOL WINAPI GetCursorPos(LPPOINT pt) {
  if (pt) *pt = POINT{0, 0};
  return pt != nullptr;
}
KW_API BOOL WINAPI MessageBeep(UINT) { return TRUE; }
KW_API BOOL WINAPI WinHelpW(HWND, LPCWSTR, UINT, ULONG_PTR) { return TRUE; }

KW_API LRESULT WINAPI DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = Get(h);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = (CREATESTRUCTW*)lp;
      // Keeps the creation title unless it is an ordinal.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lp ? std::u16string((LPCWSTR)lp) : std::u16string();
      InvalidateTree(w);
      return TRUE;
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      // Copies at most wp-1 characters and always terminates: text "Hello" with wp = 4 gives "Hel"
      // and returns 3.
      size_t n = std::min(w->text.size(), size_t(wp) - 1);
      std::memcpy((void*)lp, w->text.data(), n * sizeof(WCHAR));
      ((WCHAR*)lp)[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_SETFONT:
      w->font = (HFONT)wp;
      // Redraws only when lParam asks for it.
      if (lp) InvalidateTree(w);
      return 0;
    case WM_GETFONT: return (LRESULT)w->font;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_ERASEBKGND: {
      HBRUSH b = w->cls ? w->cls->background : nullptr;
      if (!b) return 0;
      RECT rc;
      GetClientRect(h, &rc);
      FillRect((HDC)wp, &rc, b);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC: case WM_CTLCOLORBTN: case WM_CTLCOLORDLG:
      SetTextColor((HDC)wp, SysColour(COLOR_WINDOWTEXT));
      SetBkColor((HDC)wp, SysColour(COLOR_BTNFACE));
      return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
      SetTextColor((HDC)wp, SysColour(COLOR_WINDOWTEXT));
      SetBkColor((HDC)wp, SysColour(COLOR_WINDOW));
      return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
    case WM_HELP: case WM_CONTEXTMENU:
      // Help and context-menu requests climb from a child to its parent, one level per call.
      if ((w->style & WS_CHILD) && w->parent) return Send(w->parent, msg, wp, lp);
      return 0;
    case WM_SETCURSOR: return 0;
    default: return 0;
  }
}

namespace kw::hooks {

void UserLogStart(HWND hwnd, bool children) { g_logTargets.push_back({hwnd, children}); }
std::vector<LoggedMessage> UserLogTake() {
  // Taking the log also ends all logging, so UserLogStart must be called again before the next
  // capture.
  auto out = std::move(g_log);
  g_log.clear();
  g_logTargets.clear();
  return out;
}
// Posts timers that have fallen due but does not dispatch them; a message loop must run for them
// to be handled.
void UserAdvanceClock(DWORD ms) {
  g_clock += ms;
  PostDueTimers();
}

}  // namespace kw::hooks
