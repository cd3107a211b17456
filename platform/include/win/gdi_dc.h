// The application side of GDI that windows and memory bitmaps use: device
// contexts, pens, brushes, fonts, bitmaps, regions and palettes, and the
// drawing calls. Window and memory DCs draw into 32-bit bitmaps (cairo
// underneath, no antialiasing); a display has true colour, so palette calls
// succeed and change nothing. Printer DCs are a separate kind of DC (see
// platform/gdi/dc.h) that a later step connects to the driver's hooks.
#pragma once
#include "win/base.h"
#include "win/logfont.h"

// RGB casts each argument to BYTE before packing, so red lands in the low byte, green in the next
// and blue in the third, with the top byte left zero. For example, RGB(0x12, 0x34, 0x56) is
// 0x00563412, and RGB(256, 0, 0) wraps to 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)((BYTE)(b))) << 16)))
// Keeps only the low byte; for 0x00563412 this gives 0x12.
#define GetRValue(c) ((BYTE)(c))
// Truncates to 16 bits before shifting, so only the second byte survives; 0x00563412 gives 0x34.
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
// The shift by 16 and the BYTE cast keep bits 16 to 23 only, so a set top byte is dropped;
// 0x00563412 gives 0x56.
#define GetBValue(c) ((BYTE)((c) >> 16))
// Has all 32 bits set, which RGB can never produce because RGB leaves the top byte zero, so it
// stays apart from every real colour.
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
// A handle with all bits set, which is not NULL; a returned handle may need checking against both.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Stock objects.
#define WHITE_BRUSH 0
// These are the indexes taken by GetStockObject. Indexes 9 to 12 and 14 to 16 have no name in this
// header.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
// Alias of NULL_BRUSH, so both names give the same stock object.
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Object kinds (GetObjectType).
#define OBJ_PEN 1
// These are the DWORD kinds from GetObjectType. Values 4 and 9 have no name here, so a switch over
// the result needs a default case.
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// Pen styles.
#define PS_SOLID 0
// Pen styles for CreatePen and LOGPEN.lopnStyle; values 3 and 4 have no name here.
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Brush styles.
#define BS_SOLID 0
// Used in LOGBRUSH.lbStyle for CreateBrushIndirect; BS_HOLLOW is the same value as BS_NULL.
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Binary raster operations (SetROP2).
#define R2_BLACK 1
// The sixteen binary codes run from 1 to 16 with no gaps, so any value outside that range is not
// one of them.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations that the layer carries out.
#define SRCCOPY 0x00CC0020u
// The ternary codes are the DWORD rop taken by PatBlt, BitBlt, StretchBlt and StretchDIBits;
// fourteen are named in this group.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define MERGECOPY 0x00C000CAu

// Fill modes.
#define ALTERNATE 1
// The fill mode used by SetPolyFillMode and by CreatePolygonRgn's fillMode.
#define WINDING 2

// Region results and combinations.
#define ERROR 0
// ERROR is 0, so a zero int result from these region calls reads as failure.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
// The mode argument of CombineRgn, numbered 1 to 5.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Text alignment.
#define TA_LEFT 0
// Horizontal and vertical flags are combined with OR; for example, TA_CENTER | TA_BASELINE is 6 |
// 24 = 30. TA_LEFT and TA_TOP are both 0, so they cannot be found by masking.
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
// These are ORed into ExtTextOutW's options and apply to its rc argument.
#define ETO_CLIPPED 0x0004

// DrawText formats.
#define DT_TOP 0x00000000
// DT_TOP and DT_LEFT are 0 and so are the defaults. For example, DT_CENTER | DT_VCENTER |
// DT_SINGLELINE gives 0x25.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

// Font weights, character sets and families.
#define FW_NORMAL 400
#define FW_BOLD 700
// DEFAULT_CHARSET is 1 while ANSI_CHARSET is 0, so a zero-filled LOGFONTW asks for ANSI and not
// the default set.
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define SHIFTJIS_CHARSET 128
// These are all 0, so zero-filled fields already hold them. Pitch and family share one byte; for
// example, DEFAULT_PITCH | FF_SWISS is 0x20.
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define FF_SWISS 0x20

// GetDeviceCaps indexes.
#define HORZRES 8
// These are GetDeviceCaps indexes and are not contiguous.
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define RASTERCAPS 38
#define SIZEPALETTE 104
// RC_PALETTE is a bit to test in the result of GetDeviceCaps(dc, RASTERCAPS); it is not an index.
#define RC_PALETTE 0x0100

// Bitmap headers.
#define BI_RGB 0
// BI_RGB goes in biCompression. DIB_RGB_COLORS and DIB_PAL_COLORS are the usage arguments, and
// CBM_INIT is CreateDIBitmap's init flag.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

// The byte order here is blue, green, red, which is the reverse of COLORREF; converting needs
// RGB(q.rgbRed, q.rgbGreen, q.rgbBlue).
typedef struct tagRGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD;
typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
// Pins the header to 40 bytes, with biBitCount at offset 14 and biClrUsed at 32, so headers built
// by callers or read from files match; changing a field type breaks the build.
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biBitCount) == 14 &&
                  offsetof(BITMAPINFOHEADER, biClrUsed) == 32,
              "BITMAPINFOHEADER layout");
// bmiColors declares only one entry, and the real table follows the header. An 8-bit DIB with 256
// colours needs 40 + 256 * 4 = 1064 bytes.
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;
// bmWidthBytes is the byte length of one row, and bmBits points at the pixel data.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP;
typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN;
// lbHatch is pointer-sized, so it can carry a handle as well as a number.
typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH;
typedef struct tagTEXTMETRICW {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth, tmWeight,
      tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  WCHAR tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;
// The order here is red, green, blue, unlike RGBQUAD.
typedef struct tagPALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
} PALETTEENTRY;
// Like bmiColors, palPalEntry declares one entry. Sixteen entries need 4 + 16 * 4 = 68 bytes.
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

KW_API HDC WINAPI CreateCompatibleDC(HDC dc);
KW_API BOOL WINAPI DeleteDC(HDC dc);
KW_API int WINAPI SaveDC(HDC dc);
KW_API BOOL WINAPI RestoreDC(HDC dc, int saved);
KW_API int WINAPI GetDeviceCaps(HDC dc, int index);
// Returns the object that was selected before.
KW_API HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ obj);
KW_API HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);
KW_API BOOL WINAPI DeleteObject(HGDIOBJ obj);
KW_API HGDIOBJ WINAPI GetStockObject(int index);
KW_API int WINAPI GetObjectW(HGDIOBJ obj, int size, LPVOID out);
KW_API DWORD WINAPI GetObjectType(HGDIOBJ obj);

KW_API HPEN WINAPI CreatePen(int style, int width, COLORREF colour);
KW_API HBRUSH WINAPI CreateSolidBrush(COLORREF colour);
KW_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
KW_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb);
KW_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf);
// The parameters follow the order of the LOGFONTW fields.
KW_API HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face);
KW_API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
KW_API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
KW_API HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                     const BITMAPINFO* info, UINT usage);
// The pixel memory comes back through bits.
KW_API HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                       DWORD offset);

KW_API COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour);
KW_API COLORREF WINAPI GetTextColor(HDC dc);
KW_API COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour);
KW_API COLORREF WINAPI GetBkColor(HDC dc);
KW_API int WINAPI SetBkMode(HDC dc, int mode);
KW_API int WINAPI SetROP2(HDC dc, int rop2);
KW_API UINT WINAPI SetTextAlign(HDC dc, UINT align);
KW_API int WINAPI SetPolyFillMode(HDC dc, int mode);
KW_API BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
KW_API BOOL WINAPI OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
KW_API BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);

KW_API BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old);
KW_API BOOL WINAPI LineTo(HDC dc, int x, int y);
KW_API BOOL WINAPI Polyline(HDC dc, const POINT* pts, int count);
KW_API BOOL WINAPI Polygon(HDC dc, const POINT* pts, int count);
KW_API BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
KW_API BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
KW_API int WINAPI FillRect(HDC dc, const RECT* rc, HBRUSH brush);
KW_API int WINAPI FrameRect(HDC dc, const RECT* rc, HBRUSH brush);
KW_API BOOL WINAPI InvertRect(HDC dc, const RECT* rc);
KW_API BOOL WINAPI PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
KW_API BOOL WINAPI BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
KW_API BOOL WINAPI StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
KW_API COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour);
KW_API COLORREF WINAPI GetPixel(HDC dc, int x, int y);
KW_API int WINAPI SetStretchBltMode(HDC dc, int mode);
KW_API int WINAPI StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                                const BITMAPINFO* info, UINT usage, DWORD rop);
KW_API int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                            UINT usage);

KW_API BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
KW_API BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                               const INT* dx);
// rc is writable, unlike the const RECT of FillRect.
KW_API int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rc, UINT format);
KW_API BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
KW_API BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW tm);

KW_API HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
KW_API HRGN WINAPI CreateRectRgnIndirect(const RECT* rc);
KW_API HRGN WINAPI CreateEllipticRgn(int left, int top, int right, int bottom);
KW_API HRGN WINAPI CreatePolygonRgn(const POINT* pts, int count, int fillMode);
KW_API int WINAPI CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
KW_API BOOL WINAPI PtInRegion(HRGN rgn, int x, int y);
KW_API int WINAPI GetRgnBox(HRGN rgn, LPRECT rc);
KW_API BOOL WINAPI OffsetRgn(HRGN rgn, int dx, int dy);
KW_API BOOL WINAPI FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
KW_API BOOL WINAPI FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int w, int h);
KW_API BOOL WINAPI PaintRgn(HDC dc, HRGN rgn);
KW_API int WINAPI SelectClipRgn(HDC dc, HRGN rgn);
KW_API int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
KW_API int WINAPI GetClipBox(HDC dc, LPRECT rc);

KW_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp);
KW_API HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE pal, BOOL background);
KW_API UINT WINAPI RealizePalette(HDC dc);
KW_API UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);
KW_API COLORREF WINAPI GetNearestColor(HDC dc, COLORREF colour);
