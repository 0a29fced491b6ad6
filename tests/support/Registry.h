#pragma once
// Writing the registry of the test prefix.

#include <windows.h>

#include <string>

// The key under HKCU where the user's shell folders (among them Programs) are named.
constexpr char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Sets `name` under `root\key`, making the key when it is missing; the system's status.
LONG WriteRegistryValue(HKEY root, const char* key, const char* name, DWORD type, const void* data, DWORD size);
LONG WriteRegistryString(HKEY root, const char* key, const char* name, const std::string& value);
// The same for a value the code page cannot write.
LONG WriteRegistryString(HKEY root, const char* key, const char* name, const std::wstring& value);
// Removes `name`; ERROR_FILE_NOT_FOUND when it was not there.
LONG DeleteRegistryValue(HKEY root, const char* key, const char* name);

// Takes every entry "Quenvik.*" off the list of installed programs (the 32-bit view, where the
// setup writes them).
void DeleteOurUninstallEntries();
