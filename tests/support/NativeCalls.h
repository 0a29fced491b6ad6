#pragma once
// The native calls the programs open, make and rename files with below a held folder, at their
// import slots (platform/LateImports.cpp), and what a stand-in for them reads of their arguments.

#include <windows.h>

#include <string>

#include "platform/LateImports.h"

extern "C" void* g_ntCreateFileSlot __asm__("__imp__NtCreateFile@44");
extern "C" void* g_ntSetInformationFileSlot __asm__("__imp__NtSetInformationFile@20");

using NtCreateFileFn = LONG(WINAPI*)(HANDLE* file, ACCESS_MASK access, void* attributes, void* status,
                                     LARGE_INTEGER* allocation, ULONG fileAttributes, ULONG share,
                                     ULONG disposition, ULONG options, void* extended, ULONG extendedSize);
using NtSetInformationFileFn = LONG(WINAPI*)(HANDLE file, void* status, void* information, ULONG size,
                                             int informationClass);

// FILE_RENAME_INFORMATION as the rename gets it.
struct NtRename {
    BOOLEAN replace;
    HANDLE root;
    ULONG bytes;
    wchar_t name[1];
};

constexpr ULONG kNtCreate = 2;           // FILE_CREATE
constexpr ULONG_PTR kNtCreated = 2;      // FILE_CREATED
constexpr ULONG kNtDirectory = 0x1;      // FILE_DIRECTORY_FILE
constexpr int kNtRenameClass = 10;       // FileRenameInformation
constexpr LONG kStatusAccessDenied = static_cast<LONG>(0xC0000022);
constexpr LONG kStatusSharingViolation = static_cast<LONG>(0xC0000043);
constexpr LONG kStatusNameCollision = static_cast<LONG>(0xC0000035);
constexpr LONG kStatusDiskFull = static_cast<LONG>(0xC000007F);
constexpr LONG kStatusWriteProtected = static_cast<LONG>(0xC00000A2);

// The full ANSI path of the folder open at `folder` (drive-letter form), with the name a call
// gave relative to it: what the call opens or renames to.
inline std::string PathBelow(HANDLE folder, const wchar_t* name, std::size_t chars) {
    wchar_t wide[MAX_PATH * 2];
    const DWORD n = GetFinalPathNameByHandleW(folder, wide, MAX_PATH * 2, 0);
    if (n == 0 || n >= MAX_PATH * 2) return "?";
    std::wstring path(wide, n);
    if (path.compare(0, 4, L"\\\\?\\") == 0) path.erase(0, 4);
    path += L"\\" + std::wstring(name, chars);
    char ansi[MAX_PATH * 2];
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi;
}
inline std::string PathBelow(const NtObject& object) {
    return PathBelow(object.root, object.name->buffer, object.name->bytes / sizeof(wchar_t));
}
inline std::string PathBelow(const NtRename& rename) {
    return PathBelow(rename.root, rename.name, rename.bytes / sizeof(wchar_t));
}
