// Drawing: device contexts on windows and on bitmaps in memory, bitmaps from
// the program's resources, pens, brushes and fonts. Coordinates are pixels.
#pragma once
#include <cstddef>
#include "winapi.h"

using HGDIOBJ = uint32_t;  // 0 is none
using HBITMAP = HGDIOBJ;
using HFONT = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int SYSTEM_FONT = 13;

// CreateFont values.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
};

HDC GetDC(HWND hwnd);        // the client area; the screen for hwnd 0
HDC GetWindowDC(HWND hwnd);  // same as GetDC: windows here have no frame to draw on
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // the object selected before, 0 on failure
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObject(HGDIOBJ object, int size, void* buffer);  // fills a BITMAP for bitmaps

// From the program's resources, by number or by name. 0 when missing.
HBITMAP LoadBitmap(int id);
HBITMAP LoadBitmap(const char* name);

// A bitmap from a device-independent bitmap held in memory: the block starts
// with the information header and colour table, and the pixels start at
// bitsOffset inside it. Every size is checked against blockSize; 0 when the
// block does not describe a bitmap that fits.
HBITMAP CreateDIBitmap(HDC dc, const void* block, size_t blockSize, size_t bitsOffset);

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
// The width and height TextOut would cover with the context's font.
BOOL GetTextExtentPoint32(HDC dc, const char* text, int count, SIZE* size);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, const char* face);

// Makes the fonts in a font file available by their face names. A bare name
// is one of the files that ship with the program (ResolveShippedFile).
// Returns the number of faces added.
int AddFontResource(const char* fileName);
BOOL RemoveFontResource(const char* fileName);
