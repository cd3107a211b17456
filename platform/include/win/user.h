// The window manager: classes, windows, messages, focus, timers, dialogs
// from templates, the standard controls, message boxes and system colours.
// It runs headless: windows draw into bitmaps (see kw/hooks_user.h for how a
// test drives modal loops and looks at windows). One UI thread is expected;
// windows belong to the thread that made them.
#pragma once
#include "win/base.h"
#include "win/gdi_dc.h"

// Each window's messages go through one such procedure; what its LRESULT means depends on the
// message.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Answers nonzero when it handled the message, unlike a window procedure, whose result is the
// message's answer.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Receives the window, the WM_TIMER message, the timer id given to SetTimer and a tick count.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// cbSize must be set to sizeof(WNDCLASSEXW) by the caller; WNDCLASSW is the same without cbSize
// and hIconSm.
typedef struct tagWNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  // Extra bytes kept for the class (cbClsExtra) and for each window of it (cbWndExtra).
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW;
typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW;
// The fields come in reverse of CreateWindowExW's argument order: cy, cx, y, x; lpCreateParams is
// that call's last argument.
typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;
// time and pt record when and where the message was queued.
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;
// BeginPaint fills it and EndPaint takes it back; rcPaint bounds the area that needs drawing.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore, fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;
// Heads every WM_NOTIFY payload, so a receiver can read code before casting lParam to the larger
// structure.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
// Sent with WM_DRAWITEM: CtlType is an ODT_ value, itemAction an ODA_ value and itemState a set of
// ODS_ flags.
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemAction, itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
// Passed with WM_HELP; iContextType is HELPINFO_WINDOW when the help is for a control.
typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType, iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;
// With dwFlags TME_LEAVE, the window gets WM_MOUSELEAVE once the pointer leaves it.
typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize, dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT;

// Dialog templates as stored in RT_DIALOG resources (2-byte packed, DWORD
// aligned items): the classic header and the extended one.
#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  // Position and size in dialog units, which MapDialogRect turns into pixels.
  short x, y, cx, cy;
} DLGTEMPLATE, *LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  short x, y, cx, cy;
  // The control's identifier, as GetDlgItem and GetDlgCtrlID see it.
  WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)
// 4 + 4 + 2 + 4 * 2 = 18 and 4 + 4 + 4 * 2 + 2 = 18 bytes; without pack(2) the DWORD members would
// pad both structures to 20 and misread the resource.
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "dialog template headers");

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000).
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP starts a group for GetNextDlgGroupItem, and WS_TABSTOP marks the controls
// GetNextDlgTabItem visits.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// WS_OVERLAPPEDWINDOW is WS_CAPTION | WS_SYSMENU | WS_THICKFRAME plus 0x00020000 and 0x00010000,
// the same bits as WS_GROUP and WS_TABSTOP, which mean something else on a top-level window.
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L
// The smallest int, so it cannot be mistaken for a real coordinate.
#define CW_USEDEFAULT ((int)0x80000000)

// Class styles.
#define CS_VREDRAW 0x0001
// CS_VREDRAW and CS_HREDRAW repaint the whole window when its height or width changes.
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000

// Window longs.
#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_ID (-12)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
// Offsets into a dialog's window extra bytes, 8 apart to hold 64-bit pointers.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_DEVMODECHANGE 0x001B
#define WM_SETCURSOR 0x0020
#define WM_CHILDACTIVATE 0x0022
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGED 0x007D
// WM_NCCREATE comes before WM_CREATE and WM_NCDESTROY after WM_DESTROY, bracketing a window's
// life.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_PARENTNOTIFY 0x0210
#define WM_MOUSELEAVE 0x02A3
#define WM_THEMECHANGED 0x031A
// Start of class-private messages; DM_GETDEFID and DM_SETDEFID take WM_USER and WM_USER + 1, so a
// dialog's own messages need to start above them.
#define WM_USER 0x0400
// WM_APP and above are for the application itself rather than a window class.
#define WM_APP 0x8000

// WM_ACTIVATE, WM_SIZE, SetWindowPos, ShowWindow.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
// Special values taken in place of a window handle, not real windows.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_BROADCAST ((HWND)0xffff)
// GetWindow commands; GW_CHILD gives the first child, GW_HWNDNEXT the next sibling.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GA_PARENT 1
#define GA_ROOT 2

// Redraw.
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100

// Keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
// Mouse message wParam flag: the left button is down.
#define MK_LBUTTON 0x0001

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Dialog styles, messages and the standard command identifiers.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
// DS_SHELLFONT is DS_SETFONT | DS_FIXEDSYS (0x40 | 0x08).
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Put in the high word of DM_GETDEFID's answer when a default button exists.
#define DC_HASDEFID 0x534B
// MessageBoxW and EndDialog results; IDOK and IDCANCEL are also the ids of a dialog's OK and
// Cancel buttons.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Message boxes.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
// 0x30 equals MB_ICONHAND | MB_ICONQUESTION in bits, so compare the masked icon nibble for
// equality rather than testing single bits.
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON2 0x0100
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_SETFOREGROUND 0x00010000

// Button styles, messages, notifications and states.
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_3STATE 0x0005L
#define BS_AUTO3STATE 0x0006L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_OWNERDRAW 0x000BL
// style & BS_TYPEMASK gives the type: BS_AUTORADIOBUTTON | BS_NOTIFY is 0x4009, and 0x4009 & 0xF
// is 9.
#define BS_TYPEMASK 0x000FL
#define BS_ICON 0x0040L
#define BS_BITMAP 0x0080L
#define BS_NOTIFY 0x4000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_SETIMAGE 0x00F7
// BM_GETSTATE combines the check state (low two bits) with BST_PUSHED and BST_FOCUS.
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// Notification codes arrive in the high word of WM_COMMAND's wParam, the control id in the low
// word.
#define BN_CLICKED 0
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// Edit controls.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
// Same message as EM_LIMITTEXT.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
// Edit notification codes, sent in the high word of WM_COMMAND's wParam.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// Static controls.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDFRAME 0x00000012L
// style & SS_TYPEMASK gives the kind; five bits are needed because SS_ETCHEDFRAME is 0x12, and
// SS_NOTIFY (0x100) lies outside.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0

// List boxes.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_HASSTRINGS 0x0040L
#define LBS_NOINTEGRALHEIGHT 0x0100L
// LBS_STANDARD is WS_VSCROLL | WS_BORDER | LBS_SORT | LBS_NOTIFY (0x00200000 | 0x00800000 | 2 |
// 1).
#define LBS_STANDARD 0x00A00003L
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
// Negative results, so valid item indices are 0 or above.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
// List box notifications; LBN_SELCHANGE and LBN_DBLCLK need LBS_NOTIFY.
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Combo boxes.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
// Negative results, like LB_ERR and LB_ERRSPACE.
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// Scroll bars.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_HORZ 0
#define SB_VERT 1
// SB_CTL addresses a scroll bar control itself; SB_HORZ and SB_VERT the bars built into a window.
#define SB_CTL 2
// Horizontal and vertical codes share values: SB_LINEUP equals SB_LINELEFT and SB_LINEDOWN equals
// SB_LINERIGHT.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
// SB_THUMBTRACK is sent while the thumb is dragged, SB_THUMBPOSITION once it is let go.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
// SIF_ALL (0x17) is SIF_RANGE | SIF_PAGE | SIF_POS plus bit 0x10.
#define SIF_ALL 0x0017
// fMask says which of the remaining fields are read or filled.
typedef struct tagSCROLLINFO {
  UINT cbSize, fMask;
  int nMin, nMax;
  UINT nPage;
  int nPos, nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;

// System colours and metrics.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
// Indices for GetSystemMetrics, in pixels.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// DrawEdge.
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// EDGE_ETCHED is a sunken outer over a raised inner line; EDGE_BUMP the reverse.
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
// BF_RECT is all four sides, BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM.
#define BF_RECT 0x000F
// With BF_ADJUST, DrawEdge shrinks the rectangle by the drawn border.
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// Cursors, icons and images.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define LR_DEFAULTCOLOR 0x0000
#define LR_CREATEDIBSECTION 0x2000
#define LR_SHARED 0x8000
#define DI_NORMAL 0x0003
#define TME_LEAVE 0x00000002
#define HELP_CONTEXTPOPUP 0x0008
#define HELPINFO_WINDOW 0x0001

// l fills the low 16 bits and h the high 16: MAKEWPARAM(5, BN_CLICKED) is 0x00000005.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Coordinates are sign-extended through short: lParam 0xFFFF0005 gives x 5 and y -1.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Classes.
KW_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc);
KW_API ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
KW_API BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance);
KW_API BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* out);
KW_API int WINAPI GetClassNameW(HWND hwnd, LPWSTR out, int max);
KW_API ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index);

// Windows.
KW_API HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y, int w,
                                   int h, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// CreateWindowW is CreateWindowExW with no extended style.
#define CreateWindowW(c, n, s, x, y, w, h, p, m, i, a) CreateWindowExW(0, c, n, s, x, y, w, h, p, m, i, a)
KW_API BOOL WINAPI DestroyWindow(HWND hwnd);
KW_API BOOL WINAPI IsWindow(HWND hwnd);
KW_API BOOL WINAPI IsWindowVisible(HWND hwnd);
KW_API BOOL WINAPI IsWindowEnabled(HWND hwnd);
KW_API BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
KW_API BOOL WINAPI ShowWindow(HWND hwnd, int cmd);
KW_API BOOL WINAPI IsChild(HWND parent, HWND hwnd);
KW_API HWND WINAPI GetParent(HWND hwnd);
KW_API HWND WINAPI SetParent(HWND hwnd, HWND parent);
KW_API HWND WINAPI GetAncestor(HWND hwnd, UINT flags);
KW_API HWND WINAPI GetWindow(HWND hwnd, UINT cmd);
KW_API HWND WINAPI GetDlgItem(HWND dlg, int id);
KW_API int WINAPI GetDlgCtrlID(HWND hwnd);
KW_API BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
// SetWindowLongPtrW returns the previous value of the slot.
KW_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index);
KW_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
KW_API LONG WINAPI GetWindowLongW(HWND hwnd, int index);
KW_API LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value);
KW_API BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text);
KW_API int WINAPI GetWindowTextW(HWND hwnd, LPWSTR out, int max);
KW_API int WINAPI GetWindowTextLengthW(HWND hwnd);
KW_API BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rc);
KW_API BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rc);
KW_API BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint);
KW_API BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int w, int h, UINT flags);
KW_API BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt);
KW_API BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt);
KW_API int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count);
KW_API BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
KW_API HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name);
KW_API HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name);
KW_API HWND WINAPI GetDesktopWindow(void);

// Messages.
KW_API LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
KW_API BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
KW_API void WINAPI PostQuitMessage(int code);
// Returns FALSE when it takes WM_QUIT, which ends the usual message loop.
KW_API BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
KW_API BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove);
KW_API BOOL WINAPI TranslateMessage(const MSG* msg);
KW_API LRESULT WINAPI DispatchMessageW(const MSG* msg);
KW_API LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
KW_API LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
KW_API LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
// Returns the timer id; a window with a matching id replaces its timer.
KW_API UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
KW_API BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);

// Focus, activation, mouse capture.
KW_API HWND WINAPI SetFocus(HWND hwnd);
KW_API HWND WINAPI GetFocus(void);
KW_API HWND WINAPI GetActiveWindow(void);
KW_API HWND WINAPI SetActiveWindow(HWND hwnd);
KW_API HWND WINAPI SetCapture(HWND hwnd);
KW_API BOOL WINAPI ReleaseCapture(void);
KW_API HWND WINAPI GetCapture(void);
KW_API BOOL WINAPI TrackMouseEvent(TRACKMOUSEEVENT* tme);
KW_API HCURSOR WINAPI SetCursor(HCURSOR cursor);
KW_API HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
KW_API BOOL WINAPI GetCursorPos(LPPOINT pt);
KW_API BOOL WINAPI MessageBeep(UINT type);

// Painting.
KW_API HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
KW_API BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Each GetDC or GetWindowDC needs a matching ReleaseDC.
KW_API HDC WINAPI GetDC(HWND hwnd);
KW_API HDC WINAPI GetWindowDC(HWND hwnd);
KW_API int WINAPI ReleaseDC(HWND hwnd, HDC dc);
// A null rc invalidates the whole client area.
KW_API BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase);
KW_API BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rc);
KW_API BOOL WINAPI UpdateWindow(HWND hwnd);
KW_API BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags);
KW_API HWND WINAPI WindowFromDC(HDC dc);
KW_API DWORD WINAPI GetSysColor(int index);
KW_API HBRUSH WINAPI GetSysColorBrush(int index);
KW_API int WINAPI GetSystemMetrics(int index);
KW_API BOOL WINAPI DrawEdge(HDC dc, LPRECT rc, UINT edge, UINT flags);
KW_API BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rc);
KW_API int WINAPI DrawTextExW(HDC dc, LPWSTR text, int count, LPRECT rc, UINT format, void* params);
KW_API HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
KW_API HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
KW_API HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
KW_API BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                              UINT flags);
KW_API BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
KW_API BOOL WINAPI DestroyIcon(HICON icon);

// Rectangles.
KW_API BOOL WINAPI SetRect(LPRECT rc, int l, int t, int r, int b);
KW_API BOOL WINAPI SetRectEmpty(LPRECT rc);
KW_API BOOL WINAPI IsRectEmpty(const RECT* rc);
KW_API BOOL WINAPI InflateRect(LPRECT rc, int dx, int dy);
KW_API BOOL WINAPI OffsetRect(LPRECT rc, int dx, int dy);
KW_API BOOL WINAPI PtInRect(const RECT* rc, POINT pt);
// The result goes to out; FALSE when a and b do not overlap.
KW_API BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b);
KW_API BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b);
KW_API BOOL WINAPI CopyRect(LPRECT out, const RECT* in);
KW_API BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

// Dialogs.
KW_API HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
KW_API HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tpl, HWND parent, DLGPROC proc,
                                              LPARAM param);
KW_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
KW_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tpl, HWND parent, DLGPROC proc,
                                              LPARAM param);
// Sets the value the modal DialogBox* call returns.
KW_API BOOL WINAPI EndDialog(HWND dlg, INT_PTR result);
KW_API LRESULT WINAPI DefDlgProcW(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Handles dialog keyboard navigation for msg; a message loop should not translate or dispatch msg
// when this returns TRUE.
KW_API BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg);
KW_API BOOL WINAPI MapDialogRect(HWND dlg, LPRECT rc);
KW_API LONG WINAPI GetDialogBaseUnits(void);
KW_API BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text);
KW_API UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR out, int max);
KW_API BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
KW_API UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned);
KW_API BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check);
KW_API UINT WINAPI IsDlgButtonChecked(HWND dlg, int id);
// Checks the button with id check and clears the others in first..last.
KW_API BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check);
KW_API HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
KW_API HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
// Returns the IDOK..IDHELP id of the button chosen.
KW_API int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
KW_API BOOL WINAPI SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);
KW_API BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si);
KW_API int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
KW_API int WINAPI GetScrollPos(HWND hwnd, int bar);
KW_API BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
// With HELP_CONTEXTPOPUP, data is the context id of the popup topic.
KW_API BOOL WINAPI WinHelpW(HWND hwnd, LPCWSTR file, UINT cmd, ULONG_PTR data);

#if __has_include("win/commctrl.h")
#include "win/commctrl.h"
#endif
