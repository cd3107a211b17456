// The language resource loader: finds the UI resource module for the user's
// language (one file per language, or one multilingual module) and answers
// the string, dialog and template lookups of the UI through it.
#pragma once
#include <string>
#include <vector>

#include "windows.h"

namespace kadu::ui {

// The registry key of the language settings (under HKEY_LOCAL_MACHINE).
inline constexpr const char16_t* kLanguageKey = u"SOFTWARE\\Halvorn\\TOVRIN\\0.0";
inline constexpr size_t kLanguageTableSize = 8;

// The ordered languages to try (without the terminator), built afresh.
std::vector<LANGID> LanguagePreferenceList();
// The built-in identifier offset of a language (exact identifier, then its
// primary language with sublanguage 1); -1 when the table has neither.
int BuiltinLanguageOffset(LANGID language);

// Loads a module: a path with "%s" is tried per language (abbreviation, then
// "LOC"); any other path is a multilingual module entered in the module table.
// Null on failure.
HMODULE LoadResourceModule(const std::u16string& path);
// Clears the module's table entry, then frees it.
void FreeResourceModule(HMODULE module);

// Characters copied (0: not found); the buffer is always terminated.
int LoadResString(HMODULE module, UINT id, WCHAR* buffer, int chars);
std::u16string ResString(HMODULE module, UINT id);
// The identifier under which template `id` exists in the module, or 0.
UINT FindResTemplate(HMODULE module, UINT id);
// The data of resource `id` of `type` as the module's language rules find it;
// null when it is missing.
const void* FindRes(HMODULE module, UINT id, LPCWSTR type, DWORD* size);
// A modal dialog from the module's template `id`; -1 when it is missing.
INT_PTR ResDialogBox(HMODULE module, UINT id, HWND parent, DLGPROC proc, LPARAM param);
// Rewrites `path` to the first existing file of the language rule; false
// when none exists.
bool ResolveLanguageFile(std::u16string* path);

// Whether a module is in the module table (for tests), and its mode and words.
bool ResourceModuleEntry(HMODULE module, int* mode, std::vector<int>* words);

}  // namespace kadu::ui
