// File mappings backed by the paging file, named ones shared with the other
// processes of the world.
#pragma once
#include "win/base.h"

// PAGE_ values are CreateFileMapping's protect. FILE_MAP_ values are the access for
// OpenFileMapping and MapViewOfFile; FILE_MAP_ALL_ACCESS includes both bits 0x2 and 0x4.
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// The size is split into 32-bit halves, high << 32 | low; 1 MiB is high 0, low 0x100000.
KW_API HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                       DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCWSTR name);
KW_API HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                       DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
KW_API HANDLE WINAPI OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name);
KW_API HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
KW_API LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
KW_API BOOL WINAPI UnmapViewOfFile(LPCVOID view);
